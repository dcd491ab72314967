/*
 * Runs the editor inside a platform window: opens and closes it, paints through the backend,
 * passes input on to IGraphics and resizes the window along with its ancestors. Input arrives in
 * pixels and is divided by Scale here only for the text entry and for drops. While a text entry is
 * open it takes over the mouse and keys; the mouse handlers end it by setting mEntryState, which
 * the next timer tick acts on. The tick also turns dirty areas into invalidations, and OnExpose
 * does the painting through PaintRect. mWindow is null while no window is open.
 */
#include "WDL/IPlug/graphics/IGraphicsWin.h"

#include <algorithm>
#include <cmath>

#include "platform/NoWindowPlatform.h"
#include "WDL/IPlug/HostId.h"
#include "WDL/IPlug/IPlugBase.h"

IGraphicsWin::IGraphicsWin(IPlugBase* plug) : IGraphicsWin(plug, NoWindowPlatform::Shared().Services())
{
}

IGraphicsWin::IGraphicsWin(IPlugBase* plug, const PlatformServices& services)
    : IGraphics(plug), mServices(services)
{
  mBackend = std::make_unique<qg_backend>(this, qg_backend::kGpu);
}

IGraphicsWin::~IGraphicsWin()
{
  // CloseWindow uses mBackend to drop the surface, so the backend must go after it.
  CloseWindow();
  mBackend.reset();
}

float IGraphicsWin::Scale() const
{
  const float s = mDpiScale * mGuiScale;
  // With a DPI scale of 1.5 and a GUI scale of 1.2 this gives 1.8. A product of 0 or below becomes
  // 1, so the divisions by Scale elsewhere cannot divide by zero.
  return s > 0.f ? s : 1.f;
}

void IGraphicsWin::BroadcastFromIndex1(const std::function<void(IControl*)>& call)
{
  const int n = GetControlCount();
  for (int i = 1; i < n; ++i)
    call(GetControl(i));
}

// ---- Opening and closing ----

void* IGraphicsWin::OpenWindow(void* parent)
{
  int width = GetWindowPixelWidth();
  int height = GetWindowPixelHeight();
  if (mWindow && mWindow->IsOpen())
  {
    // Re-opening keeps the size the window had.
    width = mWindow->Width();
    height = mWindow->Height();
    CloseWindow();
  }
  mParent = parent;
  if (!mServices.makeWindow)
    return nullptr;
  mWindow = mServices.makeWindow(*this);
  if (!mWindow || !mWindow->Open(parent, 0, 0, width, height, mAcceptDrops))
  {
    // A window that failed to open is dropped, since other methods take a non-null mWindow as one
    // they can use.
    mWindow.reset();
    return nullptr;
  }
  // Never below 1: the editor does not shrink below its base size on low-DPI screens.
  SetDpiScale(static_cast<float>(std::clamp(mWindow->DpiScale(), 1.0, 8.0)));
  if (mServices.loop != nullptr)
    mTimerId = mServices.loop->StartTimer(kTimerPeriodMs, [this] { OnTimerTick(); });

  const int n = GetControlCount();
  for (int i = 0; i < n; ++i)
    GetControl(i)->OnWindowOpen();
  for (int i = 0; i < n; ++i)
    GetControl(i)->SetDirty(false);

  mBackend->create_surface(mWindow->GetPresenter());
  return mWindow->Handle();
}

// The order matters: the entry and the controls hear of the closing while the surface and window
// still exist, the surface goes before the window whose presenter it was made on, and the timer
// stops because its callback holds this object. A second call returns at once.
void IGraphicsWin::CloseWindow()
{
  if (!mWindow)
    return;
  if (IsTextEntryOpen())
    DestroyTextEntry(); // closing the window cancels the entry
  const int n = GetControlCount();
  for (int i = 0; i < n; ++i)
    GetControl(i)->OnWindowClose();
  mBackend->destroy_surface();
  if (mTimerId != 0 && mServices.loop != nullptr)
    mServices.loop->StopTimer(mTimerId);
  mTimerId = 0;
  mWindow->Close();
  mWindow.reset();
}

void* IGraphicsWin::GetWindowHandle()
{
  return mWindow && mWindow->IsOpen() ? mWindow->Handle() : nullptr;
}

void IGraphicsWin::InvalidateWindow()
{
  if (mWindow)
    mWindow->Invalidate(0, 0, mWindow->Width(), mWindow->Height());
}

// ---- Timer and paint ----

void IGraphicsWin::OnTimerTick()
{
  // The mouse handlers only ask for an end through mEntryState; destroying the entry here, on the
  // tick, keeps it alive until the handler that asked has finished.
  if (IsTextEntryOpen() && (mEntryState == kEntryCancel || mEntryState == kEntryCommit))
  {
    if (mEntryState == kEntryCancel)
    {
      DestroyTextEntry();
      return;
    }
    const std::string text = mEntry.CommittedText();
    IControl* control = mEntryControl;
    // The entry is gone before the control hears of it, so the control may open a new one.
    DestroyTextEntry();
    control->OnTextEntryDone(text.c_str());
    return;
  }
  if (IsTextEntryOpen() && mEntryState == kEntryRefocused)
  {
    // The editor is frozen; only the entry itself still shows what is typed.
    if (mWindow)
      mWindow->Flush();
    return;
  }
  RectF dirty;
  if (IsDirty(dirty) && mWindow)
  {
    const int left = static_cast<int>(dirty.left);
    const int top = static_cast<int>(dirty.top);
    mWindow->Invalidate(left, top, static_cast<int>(dirty.right) - left,
                        static_cast<int>(dirty.bottom) - top);
  }
  if (mWindow)
    mWindow->Flush();
}

void IGraphicsWin::OnExpose(int x, int y, int width, int height)
{
  PaintRect(x, y, width, height, IsTextEntryOpen() && mEntryState == kEntryRefocused);
}

void IGraphicsWin::PaintRect(int x, int y, int width, int height, bool entryOnly)
{
  const bool ready = mBackend->is_ready();
  const int n = GetControlCount();
  for (int i = 0; i < n; ++i)
    GetControl(i)->OnSurfaceReady(ready);
  // The painting flag stops a nested expose from starting a second frame inside the first.
  if (!ready || mBackend->painting)
    return;
  mBackend->check_resize();
  if (!mBackend->is_ready())
    return;
  mBackend->painting = true;
  mBackend->begin_frame(mBackend->windowContext);
  if (n > 0 && width > 0 && height > 0)
  {
    const RectF update(static_cast<float>(x), static_cast<float>(y), static_cast<float>(x + width),
                       static_cast<float>(y + height));
    if (!entryOnly)
    {
      SetPaintRect(update);
      Draw(update);
      ClearWindowInvalidatedOnce();
    }
    else if (qg_context* context = mBackend->windowContext)
    {
      // Outside Draw the editor's drawing target must be set here.
      SetDrawingTarget(context, mBackend->windowSurface);
      LoadFontsOnce(*context);
    }
    // Drawn after the controls so that the entry lies on top of them.
    DrawTextEntry();
  }
  // Reached even for an empty rectangle or an editor without controls, because begin_frame has
  // already run and the painting flag must be cleared again.
  mBackend->present(mBackend->windowContext, x, y, width, height);
  mBackend->painting = false;
}

void IGraphicsWin::OnResized(int width, int height)
{
  InvalidateWindow();
}

// ---- Mouse ----

MouseModifiers IGraphicsWin::ModifiersOf(const WindowModifiers& modifiers)
{
  return MouseModifiers(modifiers.left, modifiers.right, modifiers.shift, modifiers.control, modifiers.alt);
}

void IGraphicsWin::OnMouseDown(int x, int y, MouseButton button, const WindowModifiers& modifiers)
{
  if (IsTextEntryOpen())
  {
    const float s = Scale();
    if (mEntryState == kEntryRefocused)
    {
      if (button != MouseButton::Middle)
        mEntryState = kEntryCancel;
      return;
    }
    if (button == MouseButton::Left && EntryHit(x / s, y / s))
    {
      EntryMouseDown(x / s, y / s, modifiers.shift);
      return;
    }
    // A press outside the entry, or a right or middle press inside it, commits the text and goes
    // no further; the control under the pointer needs another press.
    mEntryState = kEntryCommit;
    return;
  }
  MouseModifiers mod = ModifiersOf(modifiers);
  // The pressed button counts as down, as the press's own key state reports it.
  if (button == MouseButton::Left)
    mod.left = 1;
  else if (button == MouseButton::Right)
    mod.right = 1;
  if (mWindow)
  {
    // Capture is taken before the control sees the press, since OnMouseMove forwards drags only
    // while the window holds it.
    mWindow->Focus();
    mWindow->SetCapture();
  }
  IGraphics::OnMouseDown(static_cast<float>(x), static_cast<float>(y), mod);
}

void IGraphicsWin::OnMouseUp(int x, int y, MouseButton button, const WindowModifiers& modifiers)
{
  if (IsTextEntryOpen() && mEntryState == kEntryRefocused)
    return;
  if (mWindow)
    mWindow->ReleaseCapture();
  // This release ends a text selection in the entry; the controls never got its press, so they do
  // not get the release either.
  if (mEntrySelecting)
  {
    mEntrySelecting = false;
    return;
  }
  MouseModifiers mod = ModifiersOf(modifiers);
  if (button == MouseButton::Left)
    mod.left = 0;
  else if (button == MouseButton::Right)
    mod.right = 0;
  IGraphics::OnMouseUp(static_cast<float>(x), static_cast<float>(y), mod);
}

void IGraphicsWin::OnMouseDoubleClick(int x, int y, const WindowModifiers& modifiers)
{
  if (IsTextEntryOpen())
  {
    const float s = Scale();
    if (mEntryState == kEntryRefocused)
      mEntryState = kEntryCancel;
    else if (EntryHit(x / s, y / s))
    {
      mEntry.SelectAll();
      InvalidateEntry();
    }
    else
      mEntryState = kEntryCommit;
    return;
  }
  MouseModifiers mod = ModifiersOf(modifiers);
  mod.left = 1;
  // Only a double click that IGraphics answers with true takes the capture; without capture the
  // moves that follow are not sent as drags.
  if (IGraphics::OnMouseDblClick(static_cast<float>(x), static_cast<float>(y), mod) && mWindow)
    mWindow->SetCapture();
}

void IGraphicsWin::OnMouseMove(int x, int y, const WindowModifiers& modifiers)
{
  if (IsTextEntryOpen())
  {
    if (mEntryState == kEntryRefocused || !mWindow)
      return;
    const float s = Scale();
    const float cx = x / s;
    const float cy = y / s;
    if (mEntrySelecting && modifiers.left)
    {
      mEntry.SetCaret(EntryCaretAt(cx), true);
      InvalidateEntry();
    }
    const RectF& target = mEntryControl->GetTargetRect();
    // Three cases: I-beam over the entry, arrow outside the control's target, and beside the entry
    // but inside the target the cursor stays as it was. The target's right and bottom edges count
    // as outside.
    if (EntryHit(cx, cy))
      mWindow->SetCursorKind(kCursorIBeam);
    else if (target.IsAllZero() ||
             !(cx >= target.left && cx < target.right && cy >= target.top && cy < target.bottom))
      mWindow->SetCursorKind(kCursorArrow);
    return;
  }
  if (mWindow)
    mWindow->SetCursorKind(mCursorKind);
  const MouseModifiers mod = ModifiersOf(modifiers);
  if (!modifiers.left && !modifiers.right)
  {
    IGraphics::OnMouseOver(static_cast<float>(x), static_cast<float>(y), mod);
    return;
  }
  // A move with a button held but no capture is dropped, for example when the press began
  // elsewhere.
  if (mWindow && mWindow->HasCapture())
    IGraphics::OnMouseDrag(static_cast<float>(x), static_cast<float>(y), mod);
}

void IGraphicsWin::OnMouseWheel(int x, int y, const WindowModifiers& modifiers, float deltaNotches)
{
  if (IsTextEntryOpen())
  {
    if (mEntryState != kEntryRefocused)
      mEntryState = kEntryCancel;
    return;
  }
  IGraphics::OnMouseWheel(static_cast<float>(x), static_cast<float>(y), ModifiersOf(modifiers), deltaNotches);
}

void IGraphicsWin::OnMouseLeave()
{
  if (IsTextEntryOpen() && mEntryState == kEntryRefocused)
    return;
  IGraphics::OnMouseLeaveWindow();
}

void IGraphicsWin::HideCursor()
{
  // A second hide would overwrite the stored pointer position and unbalance the window's hide and
  // show calls.
  if (IsCursorHidden())
    return;
  int x = -1, y = -1;
  if (mWindow)
  {
    mWindow->PointerPosition(x, y);
    mWindow->HideCursor();
  }
  SetCursorHiddenState(true, x, y);
}

void IGraphicsWin::ShowCursor()
{
  if (!IsCursorHidden())
    return;
  if (mWindow)
    mWindow->ShowCursor();
  int x = -1, y = -1;
  GetHiddenCursorPosition(x, y);
  SetCursorHiddenState(false, x, y);
}

// ---- Keys ----

int IGraphicsWin::KeyCodeOfVirtualKey(int virtualKey)
{
  switch (virtualKey)
  {
  case 32:
    return kKeySpace;
  case 38:
    return kKeyUp;
  case 40:
    return kKeyDown;
  case 37:
    return kKeyLeft;
  case 39:
    return kKeyRight;
  default:
    break;
  }
  // Digits map to 5 through 14: '0' is 48, and 48 - 43 = 5.
  if (virtualKey >= '0' && virtualKey <= '9')
    return virtualKey - 43;
  // Letters continue from there: 'A' is 65, and 65 - 50 = 15, up to 40 for 'Z'.
  if (virtualKey >= 'A' && virtualKey <= 'Z')
    return virtualKey - 50;
  return -1;
}

bool IGraphicsWin::OnKeyDown(int virtualKey, const WindowModifiers& modifiers)
{
  if (IsTextEntryOpen())
    return EntryKeyDown(virtualKey, modifiers);
  const int code = KeyCodeOfVirtualKey(virtualKey);
  if (code < 0)
    return false;
  int x = -1, y = -1;
  if (mWindow)
    mWindow->PointerPosition(x, y);
  return IGraphics::OnKeyDown(static_cast<float>(x), static_cast<float>(y), code);
}

// ---- Drops ----

void IGraphicsWin::DropPosition(int x, int y, float& cx, float& cy) const
{
  const float s = Scale();
  cx = x / s;
  cy = y / s;
}

void IGraphicsWin::OnDragOver(int x, int y)
{
  float cx, cy;
  DropPosition(x, y, cx, cy);
  BroadcastFromIndex1([&](IControl* control) { control->OnFilesDragOver(cx, cy); });
}

void IGraphicsWin::OnDragLeave()
{
  BroadcastFromIndex1([](IControl* control) { control->OnFilesDragLeave(); });
}

bool IGraphicsWin::OnDrop(int x, int y, const DropPayload& payload)
{
  std::vector<std::string> paths;
  std::vector<bool> folders;
  if (payload.hasFiles)
  {
    paths = payload.paths;
    // Flags start as false and are copied as far as both lists reach: three paths with one flag
    // give that flag and two false, so the handlers get two vectors of equal length.
    folders.resize(paths.size(), false);
    for (std::size_t i = 0; i < paths.size() && i < payload.isFolder.size(); ++i)
      folders[i] = payload.isFolder[i];
  }
  else if (payload.hasText)
  {
    // Dragged text (a path copied from an address bar) counts as one file.
    paths.push_back(payload.text);
    folders.push_back(false);
  }
  else
  {
    // Nothing usable was dropped, but the controls still hear that the drag is over, so they can
    // undo what they did in OnFilesDragOver.
    OnDragLeave();
    return false;
  }
  float cx, cy;
  DropPosition(x, y, cx, cy);
  // Every control gets its own copy: a handler may not change what the next one sees.
  BroadcastFromIndex1(
      [&](IControl* control)
      {
        const std::vector<std::string> p = paths;
        const std::vector<bool> f = folders;
        control->OnFilesDropped(cx, cy, p, f);
      });
  return true;
}

// ---- Resizing ----

bool IGraphicsWin::ResizeWindow(int width, int height)
{
  if (width == GetWindowPixelWidth() && height == GetWindowPixelHeight())
    return false;
  const bool hostResized = mPlug != nullptr && mPlug->ResizeEditor(width, height);
  // Stored even without an open window, because OpenWindow takes its starting size from these
  // values.
  SetWindowPixelSize(width, height);
  if (!mWindow || !mWindow->IsOpen())
    return true;

  // Read before the Resize below, as the ancestors change by the difference between old and new
  // size.
  const int oldWidth = mWindow->Width();
  const int oldHeight = mWindow->Height();
  int parentWidth = 0, parentHeight = 0, grandWidth = 0, grandHeight = 0;
  const int ancestors = mWindow->ResizableAncestorCount();
  const bool hasParent = ancestors >= 1 && mWindow->AncestorSize(1, parentWidth, parentHeight);
  const bool hasGrandparent =
      hasParent && ancestors >= 2 && mWindow->AncestorSize(2, grandWidth, grandHeight);

  const int api = mPlug != nullptr ? mPlug->GetApiKind() : kApiStandalone;
  const int hostId = mPlug != nullptr ? mPlug->GetHostId() : kHostUnknown;
  // The AAX host sizes the view itself: the window keeps its size.
  if (api == kApiAax)
    mWindow->Resize(oldWidth, oldHeight);
  else
    mWindow->Resize(width, height);

  if (api != kApiVst3 || hostId == kHostVMix)
  {
    // The ancestors get the change, not the new size, so a border around the window is kept: when
    // the window goes from 1000 to 1200 wide, a parent of 1020 becomes 1220.
    const int dx = width - oldWidth;
    const int dy = height - oldHeight;
    // When ResizeEditor returned true the ancestors are left alone, so that the change is not
    // applied twice; vMix is the exception and has them resized anyway.
    const bool hold = hostResized && hostId != kHostVMix;
    if (hasParent && !hold)
    {
      const bool parentDiffers = parentWidth != width || parentHeight != height;
      if (!hasGrandparent)
      {
        if (parentDiffers)
          mWindow->ResizeAncestor(1, parentWidth + dx, parentHeight + dy);
      }
      else
      {
        if (parentDiffers && hostId != kHostOBS)
          mWindow->ResizeAncestor(1, parentWidth + dx, parentHeight + dy);
        // The grandparent is resized whether or not the parent already matched. For OBS the parent
        // keeps its size and only moves to the origin.
        mWindow->ResizeAncestor(2, grandWidth + dx, grandHeight + dy);
        if (hostId == kHostOBS)
          mWindow->MoveAncestorToOrigin(1);
      }
    }
  }
  mBackend->check_resize();
  InvalidateWindow();
  return true;
}
