// Opens an editor with a few live controls in an X11 window, to look at the X11 back end:
// a fader (drag or wheel), a toggle (click), a level bar that moves by itself, a text field
// (double-click, type, Enter) and a drop zone that lights up while files are dragged over it.
//
//   qv_editor_viewer                      opens the window until it is closed
//   qv_editor_viewer --screenshot a.png   saves the window after half a second and quits
//                    [--after MS]         ... after MS milliseconds instead
//   qv_editor_viewer --meter [--scale S] [--input FILE.wav] [...]
//                                         the meter's own complete editor at GUI scale S, fed in
//                                         real time from FILE (looped) or a generated programme
//                    [--page NAME]        ... with an in-editor window open on that page: export,
//                                         export-range, export-content or export-dolby-csv
//                    [--until-file-job]   ... quits when the first file job (a file dropped on
//                                         the editor) has ended, printing its state, error and
//                                         the integrated loudness the readouts show
//
// Without a desktop: xvfb-run -a -s "-screen 0 1600x900x24" qv_editor_viewer --screenshot a.png
// (the window is 1390 x 630 pixels at DPI scale 1; only what lies on the screen is saved).

#include <algorithm>
#include <cairo.h>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <optional>
#include <string>

#include "platform/x11/CrashHandler.h"
#include "WDL/IPlug/graphics/IControl.h"
#include "WDL/IPlug/graphics/IGraphicsWin.h"
#include "WDL/IPlug/IPlugCMD.h"
#include "WDL/IPlug/graphics/IGraphicsResize.h"
#include "WDL/IPlug/RecursiveSpinLock.h"
#include "meter/Quorvan_Meter.h"
#include "meter/editor/WindowPageNames.h"
#include "meter/analysis/DragAndDrop.h"
#include "meter/analysis/JobCodes.h"
#include "meter/editor/MeterEditorLinks.h"
#include "tools/editor_viewer/MeterFeed.h"
#include "platform/x11/X11Connection.h"
#include "platform/x11/X11EventLoop.h"
#include "platform/x11/X11Platform.h"

namespace
{
const ColorARGB kPanel(255, 32, 36, 44);
const ColorARGB kTrack(255, 60, 66, 80);
const ColorARGB kAccent(255, 64, 180, 255);
const ColorARGB kWarm(255, 255, 160, 48);

class Background : public IControl
{
public:
  explicit Background(const RectF& rect) : IControl(rect) {}
  void Draw(IGraphics& g) override { g.FillRect(kPanel, mDrawRect); }
};

// Drag up and down or turn the wheel; double-click restores the middle.
class Fader : public IControl
{
public:
  explicit Fader(const RectF& rect) : IControl(rect, 0)
  {
    SetDefaultValue(0.5);
    SetValue(0.5);
  }
  void Draw(IGraphics& g) override
  {
    g.FillRoundRect(kTrack, mDrawRect, 6.f);
    RectF filled = mDrawRect;
    filled.top = static_cast<float>(mDrawRect.bottom - (mDrawRect.bottom - mDrawRect.top) * GetValue());
    g.FillRoundRect(kAccent, filled, 6.f);
  }
  void OnMouseDrag(float, float, float, float dy, const MouseModifiers&) override { Nudge(-dy / 200.0); }
  void OnMouseWheel(float, float, const MouseModifiers&, float delta) override { Nudge(delta * 0.05); }

private:
  void Nudge(double by)
  {
    SetValue(std::clamp(GetValue() + by, 0.0, 1.0));
    SetDirty(true);
  }
};

class Toggle : public IControl
{
public:
  explicit Toggle(const RectF& rect) : IControl(rect, 1) {}
  void Draw(IGraphics& g) override
  {
    g.FillRoundRect(GetValue() > 0.5 ? kWarm : kTrack, mDrawRect, 10.f);
    const float r = (mDrawRect.bottom - mDrawRect.top) / 2.f - 4.f;
    const float cx = GetValue() > 0.5 ? mDrawRect.right - r - 4.f : mDrawRect.left + r + 4.f;
    g.FillCircle(ColorARGB(255, 240, 240, 240), cx, (mDrawRect.top + mDrawRect.bottom) / 2.f, r);
  }
  void OnMouseDown(float, float, const MouseModifiers&) override
  {
    SetValue(GetValue() > 0.5 ? 0.0 : 1.0);
    SetDirty(true);
  }
};

// Moves on every tick, as a meter does.
class LevelBar : public IControl
{
public:
  explicit LevelBar(const RectF& rect) : IControl(rect) {}
  void OnTick() override
  {
    mPhase += 0.02;
    SetValue(0.5 + 0.45 * std::sin(mPhase));
    SetDirty(false);
  }
  void Draw(IGraphics& g) override
  {
    g.FillRect(kTrack, mDrawRect);
    RectF level = mDrawRect;
    level.right = static_cast<float>(mDrawRect.left + (mDrawRect.right - mDrawRect.left) * GetValue());
    g.FillRect(GetValue() > 0.85 ? kWarm : kAccent, level);
  }

private:
  double mPhase = 0.0;
};

// Double-click opens the editor's text entry; the text's length shows as dots.
class TextField : public IControl
{
public:
  explicit TextField(const RectF& rect) : IControl(rect) { SetTextEntryLength(32); }
  void Draw(IGraphics& g) override
  {
    g.DrawRoundRect(kAccent, mDrawRect, 4.f, 2.f);
    for (std::size_t i = 0; i < mText.size() && i < 30; ++i)
      g.FillCircle(kAccent, mDrawRect.left + 12.f + 10.f * static_cast<float>(i), (mDrawRect.top + mDrawRect.bottom) / 2.f, 3.f);
  }
  void OnMouseDblClick(float, float, const MouseModifiers&) override
  {
    GetGUI()->CreateTextEntry(this, GetTextStyle(), mDrawRect, GetTextEntryLength(), mText.c_str());
  }
  void OnTextEntryDone(const char* text) override
  {
    mText = text;
    std::printf("text entry: %s\n", text);
    SetDirty(false);
  }

private:
  std::string mText;
};

class DropZone : public IControl
{
public:
  explicit DropZone(const RectF& rect) : IControl(rect) {}
  void Draw(IGraphics& g) override { g.FillRoundRect(mOver ? kWarm : kTrack, mDrawRect, 8.f); }
  void OnFilesDragOver(float x, float y) override { Highlight(Inside(x, y)); }
  void OnFilesDragLeave() override { Highlight(false); }
  void OnFilesDropped(float x, float y, const std::vector<std::string>& paths, const std::vector<bool>& folders) override
  {
    Highlight(false);
    if (!Inside(x, y))
      return;
    for (std::size_t i = 0; i < paths.size(); ++i)
      std::printf("dropped %s%s\n", paths[i].c_str(), i < folders.size() && folders[i] ? " (folder)" : "");
  }

private:
  bool Inside(float x, float y) const
  {
    return x >= mDrawRect.left && x < mDrawRect.right && y >= mDrawRect.top && y < mDrawRect.bottom;
  }
  void Highlight(bool on)
  {
    if (on != mOver)
    {
      mOver = on;
      SetDirty(false);
    }
  }
  bool mOver = false;
};

// The editor sizes its dirty areas through the resize control's values; the viewer has none.
class NoGuiSizeValues : public IPlugGuiSizeValues
{
public:
  int NGuiSizeValues() const override { return 0; }
  IParam* GetGuiSizeValue(int) override { return nullptr; }
};

class ViewerPlug : public IPlugCMD
{
public:
  ViewerPlug() : IPlugCMD(MakeConfig())
  {
    GetParam(0)->InitDouble("Level", 0.5, 0.0, 1.0, 0.01);
    GetParam(1)->InitBool(0.0);
  }

private:
  static IPlugConfig MakeConfig()
  {
    IPlugConfig config;
    config.apiKind = kApiStandalone;
    config.secondGroupParamCount = 2;
    return config;
  }
};

bool SaveWindowPng(Display* display, XWindow window, const char* path)
{
  XWindowAttributes attributes{};
  if (!XGetWindowAttributes(display, window, &attributes))
    return false;
  // Only the part on the screen can be read.
  int x = 0, y = 0;
  XWindow child = 0;
  XTranslateCoordinates(display, window, DefaultRootWindow(display), 0, 0, &x, &y, &child);
  attributes.width = std::min(attributes.width, DisplayWidth(display, DefaultScreen(display)) - x);
  attributes.height = std::min(attributes.height, DisplayHeight(display, DefaultScreen(display)) - y);
  if (attributes.width <= 0 || attributes.height <= 0)
    return false;
  XImage* image = XGetImage(display, window, 0, 0, static_cast<unsigned>(attributes.width),
                            static_cast<unsigned>(attributes.height), AllPlanes, ZPixmap);
  if (!image)
    return false;
  cairo_surface_t* png = cairo_image_surface_create(CAIRO_FORMAT_RGB24, attributes.width, attributes.height);
  unsigned char* data = cairo_image_surface_get_data(png);
  const int stride = cairo_image_surface_get_stride(png);
  for (int y = 0; y < attributes.height; ++y)
    for (int x = 0; x < attributes.width; ++x)
      reinterpret_cast<std::uint32_t*>(data + y * stride)[x] = static_cast<std::uint32_t>(XGetPixel(image, x, y));
  cairo_surface_mark_dirty(png);
  const bool ok = cairo_surface_write_to_png(png, path) == CAIRO_STATUS_SUCCESS;
  cairo_surface_destroy(png);
  XDestroyImage(image);
  return ok;
}

// The demo window's controls over a small plug-in of its own.
IGraphicsWin* MakeDemoEditor(IPlugBase& plug, X11Platform& platform)
{
  auto* editor = new IGraphicsWin(&plug, platform.Services());
  plug.SetGraphics(editor);
  const float w = static_cast<float>(IGraphics::kDefaultWindowWidth), h = static_cast<float>(IGraphics::kDefaultWindowHeight);
  editor->AddControl(new Background(RectF(0, 0, w, h)));
  editor->AddControl(new Fader(RectF(60, 60, 120, 560)));
  editor->AddControl(new Toggle(RectF(200, 60, 300, 110)));
  editor->AddControl(new LevelBar(RectF(200, 160, 1300, 200)));
  editor->AddControl(new TextField(RectF(200, 260, 700, 310)));
  editor->AddControl(new DropZone(RectF(800, 260, 1300, 560)));
  editor->SetAcceptDrops(true);
  return editor;
}
} // namespace

int main(int argc, char** argv)
{
  const char* screenshot = nullptr;
  const char* input = nullptr;
  std::optional<WindowPage> page;
  bool meterMode = false;
  bool untilFileJob = false;
  float scale = 1.f;
  int afterMs = 500;
  for (int i = 1; i < argc; ++i)
  {
    const bool hasValue = i + 1 < argc;
    if (std::strcmp(argv[i], "--meter") == 0)
      meterMode = true;
    else if (std::strcmp(argv[i], "--until-file-job") == 0)
      untilFileJob = true;
    else if (hasValue && std::strcmp(argv[i], "--screenshot") == 0)
      screenshot = argv[++i];
    else if (hasValue && std::strcmp(argv[i], "--after") == 0)
      afterMs = std::max(0, std::atoi(argv[++i]));
    else if (hasValue && std::strcmp(argv[i], "--input") == 0)
      input = argv[++i];
    else if (hasValue && std::strcmp(argv[i], "--page") == 0)
    {
      page = FindWindowPage(argv[++i]);
      if (!page)
      {
        std::fprintf(stderr, "qv_editor_viewer: --page takes one of %s\n", NamedWindowPages().c_str());
        return 2;
      }
      meterMode = true;
    }
    else if (hasValue && std::strcmp(argv[i], "--scale") == 0)
    {
      scale = static_cast<float>(std::atof(argv[++i]));
      if (!(scale >= 0.5f && scale <= 4.f))
      {
        std::fprintf(stderr, "qv_editor_viewer: --scale takes a GUI scale from 0.5 to 4\n");
        return 2;
      }
    }
  }

  InitX11ThreadsForProgram();
  InstallCrashHandler();
  X11EventLoop loop;
  X11Platform platform(loop);
  if (!platform.HasDisplay())
  {
    std::fprintf(stderr, "qv_editor_viewer: no X display (set DISPLAY, or run it under xvfb-run -a)\n");
    return 1;
  }
  ViewerPlug plug;
  NoGuiSizeValues sizeValues;
  std::unique_ptr<Quorvan_Meter> meter;
  MeterFeed feed;
  IGraphicsWin* editor = nullptr;
  if (meterMode)
  {
    std::string error;
    if (input != nullptr && !feed.Load(input, error))
    {
      std::fprintf(stderr, "qv_editor_viewer: cannot read %s: %s\n", input, error.c_str());
      return 1;
    }
    meter = std::make_unique<Quorvan_Meter>(QuorvanInstanceInfo(), platform.Services());
    meter->SetInputChannelConnections(0, meter->NInChannels(), false);
    meter->SetInputChannelConnections(0, 2, true);
    meter->SetOutputChannelConnections(0, meter->NOutChannels(), false);
    meter->SetOutputChannelConnections(0, 2, true);
    meter->SetSampleRate(feed.SampleRate());
    meter->Reset();
    editor = dynamic_cast<IGraphicsWin*>(meter->GetEditorWindow());
  }
  else
  {
    plug.SetResizeControl(&sizeValues);
    editor = MakeDemoEditor(plug, platform);
  }
  if (editor == nullptr || !editor->OpenWindow(nullptr))
  {
    std::fprintf(stderr, "qv_editor_viewer: the window could not be opened\n");
    return 1;
  }
  if (meter != nullptr)
  {
    if (IGraphicsResize* resize = IGraphicsResize::FromPlug(meter.get()))
    {
      resize->SetGUIScale(scale);
      resize->StoreSize();
    }
    // As a state load would open it: at its place at once, fading in.
    if (page)
    {
      meter->SetParamValue(page->pageParam, page->page, kParamSourceStateLoad);
      meter->SetParamValue(page->windowParam, 1, kParamSourceStateLoad);
    }
    feed.Start(*meter);
  }
  int result = 0;
  if (screenshot)
  {
    const auto start = std::chrono::steady_clock::now();
    loop.RunUntil([&] { return std::chrono::steady_clock::now() - start > std::chrono::milliseconds(afterMs); });
    const bool saved = SaveWindowPng(platform.Connection()->GetDisplay(),
                                     static_cast<XWindow>(reinterpret_cast<std::uintptr_t>(editor->GetWindowHandle())), screenshot);
    result = saved ? 0 : 1;
  }
  else if (untilFileJob && meter != nullptr && meter->GetEditorLinks().dropZone != nullptr)
  {
    const DragAndDrop& dropZone = *meter->GetEditorLinks().dropZone;
    // A job that ended: a short one may start and end between two rounds of the loop.
    const auto ended = [&] {
      const int32_t state = dropZone.GetJobState();
      return dropZone.PendingJobs() == 0 && state >= JobState::kFinished && state <= JobState::kCancelled;
    };
    loop.RunUntil([&] { return !editor->HasWindow() || ended(); });
    const bool started = ended();
    double integrated = 0.0;
    {
      SpinLockGuard guard(meter->GetSpinLock());
      integrated = meter->GetEngine().GetReadout(kReadoutIntegratedLufs);
    }
    std::printf("file job: state %d, error %d, outputs %zu\n", dropZone.GetJobState(), dropZone.GetJobError(),
                dropZone.OutputPaths().size());
    std::printf("integrated: %.1f\n", integrated);
    for (const std::string& written : dropZone.OutputPaths())
      std::printf("written: %s\n", written.c_str());
    std::fflush(stdout);
    result = started ? 0 : 1;
  }
  else
    loop.RunUntil([&] { return !editor->HasWindow(); });
  feed.Stop();
  editor->CloseWindow();
  return result;
}
