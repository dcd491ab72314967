/*
 * Builds an editor that a test drives by hand. Controls made with Add write their events as
 * "name:event" strings into one shared log, Open shows the window on the headless platform, and
 * Tick moves the platform's clock so that timers run. A test then reads the log through TakeLog,
 * which empties it, or LogOf, which leaves it as it is.
 */
#pragma once
// An IGraphicsWin on a recording plug-in over the headless platform, with controls that also
// record text-entry results and drops.

#include <memory>
#include <string>
#include <vector>

#include "tests/support/HeadlessPlatform.h"
#include "WDL/IPlug/graphics/IGraphicsWin.h"
#include "tests/WDL/IPlug/graphics/support_editor.h"

class WinControl : public RecordingControl
{
public:
  // The base is initialised before the members, so it gets name while the text is still there; the
  // move comes after.
  WinControl(EventLog* log, std::string name, const RectF& rect)
      : RecordingControl(log, name, rect), mWinLog(log), mWinName(std::move(name))
  {
  }

  void OnTextEntryDone(const char* text) override
  {
    // Sampled during the callback, so a test can tell whether the entry had already closed by
    // then. The member starts as true, so false shows that the callback ran.
    entryOpenAtDone = GetGUI() != nullptr && static_cast<IGraphicsWin*>(GetGUI())->IsTextEntryOpen();
    mWinLog->push_back(mWinName + ":done(" + text + ")");
    if (onDone)
      onDone(text);
  }
  void OnFilesDragOver(float x, float y) override { mWinLog->push_back(mWinName + ":dragover"); }
  void OnFilesDragLeave() override { mWinLog->push_back(mWinName + ":dragleave"); }
  void OnFilesDropped(float x, float y, const std::vector<std::string>& p,
                      const std::vector<bool>& f) override
  {
    mWinLog->push_back(mWinName + ":drop");
    paths = p;
    folders = f;
    dropX = x;
    dropY = y;
  }

  bool entryOpenAtDone = true;
  std::function<void(const std::string&)> onDone;
  std::vector<std::string> paths;
  std::vector<bool> folders;
  float dropX = -1.f, dropY = -1.f;

private:
  EventLog* mWinLog;
  std::string mWinName;
};

class WinEditorFixture
{
public:
  explicit WinEditorFixture(ApiKind api = kApiStandalone) : plug(std::make_unique<SpyPlug>(api))
  {
    editor = new IGraphicsWin(plug.get(), platform.Services());
    plug->SetGraphics(editor);
    plug->SetResizeControl(&sizeValues);
    background = Add("bg", RectF(0, 0, 1390, 630));
    // Drops whatever adding the background logged, so a test starts from an empty log.
    log.clear();
  }
  virtual ~WinEditorFixture() = default;

  WinControl* Add(const std::string& name, const RectF& rect)
  {
    auto* control = new WinControl(&log, name, rect);
    editor->AddControl(control);
    return control;
  }
  HeadlessWindow* Open()
  {
    editor->OpenWindow(nullptr);
    return platform.LastWindow();
  }
  void Tick(int ticks = 1) { platform.loop.AdvanceMs(IGraphicsWin::kTimerPeriodMs * ticks); }
  EventLog TakeLog()
  {
    EventLog taken;
    taken.swap(log);
    return taken;
  }
  // Only the entries of one control.
  EventLog LogOf(const std::string& name) const
  {
    EventLog out;
    // The prefix includes the colon, so asking for "bg" does not pick up entries of a control
    // named "bg2".
    for (const std::string& entry : log)
      if (entry.rfind(name + ":", 0) == 0)
        out.push_back(entry);
    return out;
  }

  HeadlessPlatform platform; // outlives the plug-in and its editor
  // Controls keep a raw pointer to this log. Members are destroyed in reverse order, so declaring
  // it before plug keeps it alive while the plug-in and its editor go.
  EventLog log;
  NoGuiSizeValues sizeValues;
  std::unique_ptr<SpyPlug> plug;
  IGraphicsWin* editor = nullptr; // owned by the plug-in
  WinControl* background = nullptr;
};
