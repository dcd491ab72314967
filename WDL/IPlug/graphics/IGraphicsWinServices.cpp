// The editor window's desktop services: message boxes, dialogs, the clipboard, links and
// downloads, folders and the screen rectangles, all through the platform's Desktop and Window.

#include <algorithm>
#include <sstream>

#include "platform/posix/AppDataFolder.h"
#include "WDL/IPlug/graphics/IGraphicsWin.h"

namespace
{
// Converts screen pixels to logical units on request: at a scale of 1.5, a right edge of 1920
// becomes 1280. A scale of zero or less leaves the pixels as they are, which avoids dividing by
// zero.
RectF ToRectF(const ScreenRect& r, bool divide, float dpiScale)
{
  const float d = divide && dpiScale > 0.f ? dpiScale : 1.f;
  return RectF(r.left / d, r.top / d, r.right / d, r.bottom / d);
}

std::string WithoutTrailingSeparator(std::string folder)
{
  // The size test keeps the root folder: "/home/a//" becomes "/home/a", but "/" stays "/".
  while (folder.size() > 1 && folder.back() == '/')
    folder.pop_back();
  return folder;
}

// This module's own address, for the folder of the library the editor was built into.
void ModuleAnchor()
{
}
} // namespace

void* IGraphicsWin::FindMainWindow()
{
  // Only a found handle is remembered. A call made before the window opens returns null and the
  // next one looks again.
  if (mMainWindow == nullptr && mWindow && mWindow->IsOpen())
    mMainWindow = mWindow->TopLevelHandle();
  return mMainWindow;
}

void IGraphicsWin::ShowMessageBox(const char* message, const char* title, int kind,
                                  MessageBoxCallback callback)
{
  // A custom box takes over the whole request, callback included, so nothing below may run after
  // it.
  if (RouteToCustomMessageBox(message, title, kind, callback))
    return;
  const std::string caption = std::string(kCaptionPrefix) + (title != nullptr ? title : "");
  // Mouse capture is dropped before the box opens, so no control is still being dragged while the
  // box waits for its answer.
  ResetMouseState();
  void* owner = FindMainWindow();
  const int answer =
      mServices.desktop != nullptr
          ? mServices.desktop->MessageBox(owner, message != nullptr ? message : "", caption, kind)
          : DesktopBox::DefaultAnswer(kind);
  // The callback also runs without a desktop, with the default answer for this kind, so callers
  // can rely on it for their next step.
  if (callback)
    callback(answer);
}

// Both strings are input and output: they give the dialog its starting file and folder and then
// receive the choice. A cancelled dialog empties file, keeps folder and still runs the callback.
void IGraphicsWin::PromptForFile(WDL_String& file, WDL_String& folder, int action, const char* extensions,
                                 FileDialogCallback callback)
{
  if (GetWindowHandle() == nullptr || mServices.desktop == nullptr)
  {
    // With no window or desktop, file is emptied, folder is kept and the callback does not run.
    file.Set("");
    return;
  }
  std::vector<std::string> words;
  if (extensions != nullptr)
  {
    std::istringstream list(extensions);
    std::string word;
    // Extraction splits on whitespace, so "wav  aif" yields two words and repeated blanks add no
    // empty ones.
    while (list >> word)
      words.push_back(word);
  }
  std::string chosen;
  if (mServices.desktop->ChooseFile(GetWindowHandle(), action == 1, file.Get(), folder.Get(), words, chosen))
  {
    file.Set(chosen.c_str());
    // The folder keeps its final slash while file holds the full path: "/a/b.wav" gives folder
    // "/a/". A choice without a slash leaves folder unchanged.
    const std::size_t slash = chosen.rfind('/');
    if (slash != std::string::npos)
      folder.Set(chosen.substr(0, slash + 1).c_str());
  }
  else
  {
    file.Set("");
  }
  if (callback)
    callback(file, folder);
  ResetMouseState();
}

void IGraphicsWin::PromptForFolder(WDL_String& folder, FileDialogCallback callback)
{
  std::string chosen;
  // An empty choice counts as a cancel, which also keeps back() below from being called on an
  // empty string.
  if (mServices.desktop != nullptr &&
      mServices.desktop->ChooseFolder(GetWindowHandle(), kFolderDialogTitle, chosen) && !chosen.empty())
  {
    if (chosen.back() != '/')
      chosen.push_back('/');
    folder.Set(chosen.c_str());
  }
  else
  {
    folder.Set("");
  }
  // The callback runs after a cancel too, and an empty folder is how it can tell.
  if (callback)
    callback(WDL_String(), folder);
  ResetMouseState();
}

bool IGraphicsWin::PromptForColor(ColorARGB& color, const char* caption, ColorDialogCallback callback)
{
  ResetMouseState();
  if (GetWindowHandle() == nullptr || mServices.desktop == nullptr)
    return false;
  RgbColor rgb;
  // Clamping comes before the narrowing cast, so 300 becomes 255 instead of wrapping to 44.
  rgb.red = static_cast<std::uint8_t>(std::clamp(color.r, 0, 255));
  rgb.green = static_cast<std::uint8_t>(std::clamp(color.g, 0, 255));
  rgb.blue = static_cast<std::uint8_t>(std::clamp(color.b, 0, 255));
  if (!mServices.desktop->ChooseColor(GetWindowHandle(), caption != nullptr ? caption : "", rgb))
    return false;
  // Reached only after a confirmed choice; a cancel leaves color untouched and skips the callback.
  // Just the three colour channels are written back.
  color.r = rgb.red;
  color.g = rgb.green;
  color.b = rgb.blue;
  if (callback)
    callback(color);
  return true;
}

// False covers a declined confirmation as well as a failed open, but only the failure shows
// errorMessage. A null confirmMessage skips the question.
bool IGraphicsWin::OpenURL(const char* url, const char* title, const char* confirmMessage,
                           const char* errorMessage)
{
  if (mServices.desktop == nullptr || url == nullptr)
    return false;
  const std::string plainTitle = title != nullptr ? title : "";
  // These boxes keep the plain title.
  if (confirmMessage != nullptr &&
      mServices.desktop->MessageBox(GetWindowHandle(), confirmMessage, plainTitle, DesktopBox::kKindYesNo) !=
          DesktopBox::kYes)
    return false;
  if (mServices.desktop->OpenUrl(url))
    return true;
  if (errorMessage != nullptr)
    mServices.desktop->MessageBox(GetWindowHandle(), errorMessage, plainTitle, DesktopBox::kKindOk);
  return false;
}

// Reads only the desktop service and its arguments, no window or editor state; keep it so, because
// this call may come from outside the GUI thread.
bool IGraphicsWin::DownloadURL(const char* url, const char* destinationPath)
{
  return mServices.desktop != nullptr && url != nullptr && destinationPath != nullptr &&
         mServices.desktop->DownloadUrl(url, destinationPath);
}

UrlDownloadOperation IGraphicsWin::GetDownloadOperation()
{
  return mServices.desktop != nullptr ? mServices.desktop->DownloadOperation() : nullptr;
}

bool IGraphicsWin::RevealFile(const char* path, bool select)
{
  if (path == nullptr || path[0] == '\0' || mServices.desktop == nullptr)
    return false;
  return mServices.desktop->RevealFile(path, select);
}

bool IGraphicsWin::GetTextFromClipboard(WDL_String& text)
{
  std::string content;
  if (mServices.desktop != nullptr && mServices.desktop->GetClipboardText(content))
  {
    text.Set(content.c_str());
    return true;
  }
  // Emptied on failure, so a caller that ignores the result does not go on with its old text.
  text.Set("");
  return false;
}

bool IGraphicsWin::SetTextToClipboard(const char* text)
{
  // Null is passed on as an empty string, so it replaces the clipboard's text rather than leaving
  // it alone.
  return mServices.desktop != nullptr && mServices.desktop->SetClipboardText(text != nullptr ? text : "");
}

void IGraphicsWin::GetProgramFolder(WDL_String& folder)
{
  folder.Set(mServices.desktop != nullptr ? mServices.desktop->ProgramFolder().c_str() : "");
}

void IGraphicsWin::GetModuleFolder(WDL_String& folder)
{
  // When no module was set, the address of a function compiled into this library stands in, which
  // leads to the library's folder rather than the host program's.
  const void* address =
      mModuleInstance != nullptr ? mModuleInstance : reinterpret_cast<const void*>(&ModuleAnchor);
  folder.Set(mServices.desktop != nullptr ? mServices.desktop->ModuleFolder(address).c_str() : "");
}

void IGraphicsWin::GetDesktopFolder(WDL_String& folder)
{
  folder.Set(mServices.desktop != nullptr
                 ? WithoutTrailingSeparator(mServices.desktop->DesktopFolder()).c_str()
                 : "");
}

void IGraphicsWin::GetDocumentsFolder(WDL_String& folder)
{
  folder.Set(mServices.desktop != nullptr
                 ? WithoutTrailingSeparator(mServices.desktop->DocumentsFolder()).c_str()
                 : "");
}

void IGraphicsWin::GetAppDataFolder(WDL_String& folder, bool allUsers)
{
  // The leading :: is required: inside the class, the plain name finds the member function of the
  // same name, which takes a WDL_String.
  folder.Set(WithoutTrailingSeparator(::GetUserAppDataFolder(allUsers)).c_str());
}

void IGraphicsWin::GetUserAppDataFolder(WDL_String& folder)
{
  GetAppDataFolder(folder, false);
}

std::string IGraphicsWin::GetHostExeName()
{
  return mServices.desktop != nullptr ? mServices.desktop->HostExecutableName() : std::string();
}

RectF IGraphicsWin::GetWindowRect(bool divideByDpi)
{
  if (GetWindowHandle() == nullptr)
    return RectF();
  return ToRectF(mWindow->WindowRect(), divideByDpi, GetDpiScale());
}

RectF IGraphicsWin::GetMainWindowRect(bool divideByDpi)
{
  // Both checks are needed: FindMainWindow can answer from its cached handle, while the rectangle
  // itself comes from mWindow.
  if (FindMainWindow() == nullptr || GetWindowHandle() == nullptr)
    return RectF();
  return ToRectF(mWindow->TopLevelRect(), divideByDpi, GetDpiScale());
}

RectF IGraphicsWin::GetMonitorRect(bool divideByDpi)
{
  if (GetWindowHandle() == nullptr)
    return RectF();
  const std::vector<MonitorArea> monitors = mWindow->Monitors();
  // The first monitor in the platform's list is used, and an empty list gives an empty rectangle.
  return monitors.empty() ? RectF() : ToRectF(monitors.front().full, divideByDpi, GetDpiScale());
}

RectF IGraphicsWin::GetWorkAreaRect(bool divideByDpi)
{
  if (GetWindowHandle() == nullptr)
    return RectF();
  const std::vector<MonitorArea> monitors = mWindow->Monitors();
  return monitors.empty() ? RectF() : ToRectF(monitors.front().work, divideByDpi, GetDpiScale());
}

// Uses only the size of rect, not its position. In a work area of 0,0 to 1920,1040, a 400 by 300
// rectangle lands at 760,370 to 1160,670.
RectF IGraphicsWin::CenterRectInWorkArea(const RectF& rect, bool divideByDpi)
{
  const RectF work = GetWorkAreaRect(divideByDpi);
  const float cx = (work.left + work.right) / 2.f;
  const float cy = (work.top + work.bottom) / 2.f;
  return RectF(cx - rect.W() / 2.f, cy - rect.H() / 2.f, cx + rect.W() / 2.f, cy + rect.H() / 2.f);
}

// Moves rect without resizing it. Its coordinates must be in the units divideByDpi selects, since
// they are compared directly with the converted work areas.
RectF IGraphicsWin::FitRectToMonitors(const RectF& rect, float horizontalAllowancePercent,
                                      float bottomAllowancePercent, bool divideByDpi)
{
  if (GetWindowHandle() == nullptr)
    return rect;
  const std::vector<MonitorArea> monitors = mWindow->Monitors();
  if (monitors.empty())
    return rect;
  bool any = false;
  RectF bounds;
  for (const MonitorArea& monitor : monitors)
  {
    const RectF work = ToRectF(monitor.work, divideByDpi, GetDpiScale());
    if (!work.Intersects(rect))
      continue;
    // Grows the bounds to the box around every work area rect touches; monitors it does not touch
    // have no say.
    bounds = any ? RectF(std::min(bounds.left, work.left), std::min(bounds.top, work.top),
                         std::max(bounds.right, work.right), std::max(bounds.bottom, work.bottom))
                 : work;
    any = true;
  }
  if (!any)
    return CenterRectInWorkArea(rect, divideByDpi);
  // Allowances are percentages of the rectangle's own size: 10 percent of a width of 400 lets it
  // hang 40 units over the left or right bound.
  const float m = rect.W() * horizontalAllowancePercent / 100.f;
  const float b = rect.H() * bottomAllowancePercent / 100.f;
  RectF r = rect;
  auto moveBy = [&r](float dx, float dy)
  {
    r.left += dx;
    r.right += dx;
    r.top += dy;
    r.bottom += dy;
  };
  // Each test sees the result of the move before it, so the order counts. With bounds 0 to 1000
  // and no allowance, -100 to 1100 first moves to 0 to 1200, then to -200 to 1000.
  if (r.left < bounds.left - m)
    moveBy(bounds.left - m - r.left, 0.f);
  if (r.right > bounds.right + m)
    moveBy(bounds.right + m - r.right, 0.f);
  if (r.top < bounds.top)
    moveBy(0.f, bounds.top - r.top);
  if (r.bottom > bounds.bottom + b)
    moveBy(0.f, bounds.bottom + b - r.bottom);
  return r;
}
