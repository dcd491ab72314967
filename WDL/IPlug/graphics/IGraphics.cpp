/*
 * Runs the control list of an editor window: it passes parameter values between plug-in and
 * controls, works out what to repaint, and routes mouse and key events. Index 0 is the background,
 * which the dirty check, the area growth and the "Anywhere" broadcasts skip. List order is
 * stacking order, since drawing runs from first to last and hit tests from last to first. A frame
 * is IsDirty, which ticks everything and gathers the changed area, then Draw, which widens that
 * area and clears the dirty flags. Input comes in pixels and is divided by the combined scale;
 * mCaptureIdx ties a press to its drags and release.
 */
#include "WDL/IPlug/graphics/IGraphics.h"

#include <cmath>

#include "WDL/IPlug/graphics/IGraphicsResize.h"
#include "WDL/IPlug/IPlugBase.h"
#include "qgraphics/qg_backend.h"
#include "qgraphics/qg_context.h"

namespace
{
// The redraw growth's overlap test: rectangles that only touch on the right or bottom of `area`
// still count, so a neighbour sharing an edge is drawn whole.
bool GrowthOverlaps(const RectF& area, const RectF& d)
{
  // The test is lopsided: for an area spanning 0..100, a control starting at 100 counts as
  // overlapping, while one ending at 0 does not.
  return area.right >= d.left && area.left < d.right && area.bottom >= d.top && area.top < d.bottom;
}

RectF ScaleRect(const RectF& r, float s)
{
  return RectF(r.left * s, r.top * s, r.right * s, r.bottom * s);
}
} // namespace

IGraphics::IGraphics(IPlugBase* plug) : mPlug(plug)
{
  mText.owner = this;
  mRedrawRects.reserve(1);
}

IGraphics::~IGraphics()
{
  // The list owns its controls: a pointer given to AddControl is deleted here and must not be
  // deleted elsewhere.
  for (IControl* control : mControls)
    delete control;
  mControls.clear();
  DeleteLayoutContainers();
}

bool IGraphics::SetWindowSizeBase(int width, int height)
{
  // False means either that the size was already current or that ResizeEditor did not report
  // success; the new size is stored in both cases.
  bool resized = false;
  if ((width != mWindowWidth || height != mWindowHeight) && mPlug != nullptr)
    resized = mPlug->ResizeEditor(width, height);
  mWindowWidth = width;
  mWindowHeight = height;
  return resized;
}

// ---- Controls ----

IControl* IGraphics::AddControl(IControl* control)
{
  // The control is bound before it joins the list, and OnAttached runs once it is in. The whole
  // list is numbered last, so an OnAttached override cannot rely on its control index yet.
  control->SetPlug(mPlug);
  mControls.push_back(control);
  control->OnAttached();
  AddToOpenLayoutContainers(control);
  const int n = GetControlCount();
  for (int i = 0; i < n; ++i)
    mControls[static_cast<std::size_t>(i)]->SetControlIdx(i);
  return control;
}

void IGraphics::ForEachControl(std::function<void(IControl*)> function)
{
  // The function must not add controls: growing the vector would invalidate the iterators of this
  // loop.
  for (IControl* control : mControls)
    function(control);
  function = nullptr;
}

void IGraphics::AddAnimation(ControlAnimation* animation)
{
  mAnimations.push_back(animation);
}

bool IGraphics::RouteToCustomMessageBox(const char* message, const char* title, int kind,
                                        MessageBoxCallback& callback)
{
  // False leaves the callback untouched, so the caller can still put the question another way;
  // true means it has been handed over.
  if (!mUseCustomMessageBox || mMessageBoxControl == nullptr)
    return false;
  mMessageBoxControl->ShowMessage(title, message, kind, std::move(callback));
  // A moved-from std::function is valid but unspecified, so it is emptied explicitly and the
  // caller cannot hold a leftover copy.
  callback = nullptr;
  return true;
}

void IGraphics::ShareGlobalObject(void* global)
{
  // The cast goes sideways, from the control base to a second base of the same object; controls
  // without that base give null and are passed over. Only controls already in the list are
  // reached.
  for (int i = GetControlCount() - 1; i >= 0; --i)
    if (auto* shared = dynamic_cast<QuorvanIGraphicsGlobal*>(mControls[static_cast<std::size_t>(i)]))
      shared->SetGlobal(global);
}

// ---- Parameter plumbing ----

void IGraphics::SetControlFromParam(int paramIdx, double value, bool normalized)
{
  if (!normalized)
  {
    // A plain value is converted once, before the loop, as controls work with normalised values
    // only.
    IParam* param = mPlug != nullptr ? mPlug->GetParam(paramIdx) : nullptr;
    if (param == nullptr)
      return;
    value = param->ToNormalized(value);
  }
  for (IControl* control : mControls)
  {
    if (control->GetParamIdx() == paramIdx)
      control->SetValueFromParam(value);
    // Checked as well as the main binding, not instead of it, so a control that follows the
    // parameter both ways gets both calls.
    if (control->NAuxParams() > 0)
    {
      const int entry = control->FindAuxParam(paramIdx);
      if (entry >= 0)
        control->SetAuxValueFromPlug(entry, value);
    }
  }
}

void IGraphics::SetParamFromEditor(int paramIdx, double value, bool normalized)
{
  // The controls are updated first, by a path that does not send the value back to the plug-in.
  SetControlFromParam(paramIdx, value, normalized);
  if (mPlug == nullptr)
    return;
  if (normalized)
  {
    mPlug->SetParamFromEditor(paramIdx, value);
    return;
  }
  IParam* param = mPlug->GetParam(paramIdx);
  if (param == nullptr)
    return;
  // The host is told the value as stored, and before the plug-in reacts to the change.
  const double stored = param->Set(value);
  mPlug->HostSetParamValue(paramIdx, param->ToNormalized(stored));
  mPlug->HandleParamChange(paramIdx, kParamSourceEditor);
}

void IGraphics::SetControlValueByParam(int paramIdx, double normalized)
{
  for (IControl* control : mControls)
  {
    // Skipping equal controls also stops loops: the value is set before SetDirty(true) sends it,
    // so if that send leads back here with the same value, this control is left alone.
    if (control->GetParamIdx() != paramIdx || control->GetValue() == normalized)
      continue;
    control->SetValue(normalized);
    control->SetDirty(true);
  }
}

void IGraphics::SetParamAndSyncControls(int paramIdx, double normalized, int source)
{
  IParam* param = mPlug != nullptr ? mPlug->GetParam(paramIdx) : nullptr;
  if (param == nullptr)
    return;
  // The parameter is written first, then the plug-in reacts, and the controls follow last without
  // sending anything.
  const double stored = param->SetNormalized(normalized);
  mPlug->HandleParamChange(paramIdx, source);
  // The controls show what the parameter holds, also when the value given was off its step or range.
  SyncControlsToParam(paramIdx, param->ToNormalized(stored));
}

IGraphics* IGraphics::FromPlug(const IPlugBase* plug)
{
  return plug != nullptr ? dynamic_cast<IGraphics*>(plug->GetGraphics()) : nullptr;
}

void IGraphics::SyncControlsToParam(int paramIdx, double normalized)
{
  for (IControl* control : mControls)
  {
    if (control->GetParamIdx() != paramIdx || control->GetValue() == normalized)
      continue;
    control->SetValue(normalized);
    control->SetDirty(false);
  }
}

void IGraphics::SetControlValuesFromParams()
{
  const auto* resize = dynamic_cast<const IGraphicsResize*>(mPlug != nullptr ? mPlug->GetResizeControl() : nullptr);
  for (IControl* control : mControls)
  {
    // The resize control and its two handles keep their own values, which do not come from a
    // parameter.
    if (resize != nullptr && (control == static_cast<const IControl*>(resize) ||
                              control == static_cast<const IControl*>(resize->GetRightHandle()) ||
                              control == static_cast<const IControl*>(resize->GetBottomHandle())))
      continue;
    const IParam* param = mPlug != nullptr ? mPlug->GetParam(control->GetParamIdx()) : nullptr;
    // A control for which no parameter is found is set to 0, not left as it was.
    control->SetValue(param != nullptr ? param->GetNormalized() : 0.0);
    control->SetDirty(false);
  }
}

void IGraphics::SetAllControlsDirty(bool invalidate)
{
  for (IControl* control : mControls)
    control->SetDirty(false);
  // The window is invalidated only while the flag is clear; after that, calls just mark the
  // controls dirty.
  if (invalidate && !mWindowInvalidatedOnce)
  {
    InvalidateWindow();
    mWindowInvalidatedOnce = true;
  }
}

// ---- Redraw ----

bool IGraphics::IsDirty(RectF& dirtyPixels)
{
  // The plug-in, the controls and the animations all tick before the flags are read, so whatever
  // they change is picked up by this same check.
  if (mPlug)
    mPlug->OnEditorTick();
  for (IControl* control : mControls)
    control->OnTick();
  UpdateAnimations();

  // Kept apart from the area, because a dirty control with an empty rectangle still makes the
  // result true while adding nothing to the union.
  bool dirty = false;
  RectF area;
  const int n = GetControlCount();
  for (int i = 1; i < n; ++i)
  {
    IControl* control = mControls[static_cast<std::size_t>(i)];
    RectF r;
    // A control hidden since the last check has its old area redrawn once, so that no ghost
    // of it stays on screen; a hidden control draws nothing else.
    if (control->IsHidden())
    {
      if (!control->TakeAreaLeftByHide(r))
        continue;
    }
    else
    {
      // Hidden and shown again: the old area too, in case it moved meanwhile.
      RectF left;
      if (control->TakeAreaLeftByHide(left) && (left.W() != 0.f || left.H() != 0.f))
        area = area.Union(left);
      if (!control->IsDirty())
        continue;
      r = control->GetDrawRect();
    }
    dirty = true;
    if (r.W() != 0.f || r.H() != 0.f)
      area = area.Union(r);
  }

  if (dirty)
  {
    mIdleCount = 0;
    // Without a resize control dirtyPixels keeps what the caller put in it, and only the return
    // value tells of the change.
    if (mPlug != nullptr && mPlug->GetResizeControl() != nullptr)
    {
      // Logical units become pixels: at DPI scale 1.5 and GUI scale 2 the factor is 3, so a left
      // edge of 10.2 becomes 31. The result is then held inside the window.
      const float s = mDpiScale * mGuiScale;
      dirtyPixels.left = std::max(0.f, std::round(area.left * s));
      dirtyPixels.top = std::max(0.f, std::round(area.top * s));
      dirtyPixels.right = std::min(static_cast<float>(mWindowWidth), std::round(area.right * s));
      dirtyPixels.bottom = std::min(static_cast<float>(mWindowHeight), std::round(area.bottom * s));
    }
    return true;
  }

  // Idle ticks come on check kIdleTicks + 1 of an unbroken clean run; one dirty check starts the
  // count again.
  if (++mIdleCount > kIdleTicks)
  {
    for (IControl* control : mControls)
      control->OnIdleTick();
    mIdleCount = 0;
  }
  return false;
}

void IGraphics::Draw(const RectF& updatePixels)
{
  float s = mDpiScale * mGuiScale;
  if (s <= 0.f)
    s = 1.f;
  RectF area = ScaleRect(updatePixels, 1.f / s);

  // Grow the area until every visible control it touches lies wholly inside it, so that each
  // control, drawn whole, never paints over a neighbour that is not redrawn.
  const int n = GetControlCount();
  // Example along x: the area is 0..10, the first control spans 15..30 and the second 8..16. This
  // pass puts the first on the list and joins the second, giving 0..16; the sweep below then
  // reaches the first and ends at 0..30.
  mPendingGrowth.clear();
  for (int i = 1; i < n; ++i)
  {
    IControl* control = mControls[static_cast<std::size_t>(i)];
    if (control->IsHidden())
      continue;
    const RectF d = control->GetDrawRect();
    if (!area.IsAllZero() && !d.IsAllZero() && GrowthOverlaps(area, d))
      area = area.Union(d);
    else
      mPendingGrowth.push_back(i);
  }
  // The controls passed over join as soon as the area reaches them. A sweep goes on after each
  // join and the list is compacted in place; only a sweep that joined one is followed by another,
  // for a control it passed may touch the area only once a later one widened it. Joining never
  // shrinks the area, so the result is the same whatever the order of the joins.
  for (bool grew = !mPendingGrowth.empty(); grew;)
  {
    grew = false;
    // Writing into the list being read works because kept never passes the read position, and the
    // size changes only after the loop.
    std::size_t kept = 0;
    for (const int index : mPendingGrowth)
    {
      const RectF d = mControls[static_cast<std::size_t>(index)]->GetDrawRect();
      if (!area.IsAllZero() && !d.IsAllZero() && GrowthOverlaps(area, d))
      {
        area = area.Union(d);
        grew = true;
      }
      else
      {
        mPendingGrowth[kept++] = index;
      }
    }
    mPendingGrowth.resize(kept);
  }
  area.left = std::max(0.f, area.left);
  area.top = std::max(0.f, area.top);

  mLastRedrawRectScaled = ScaleRect(area, mGuiScale);
  // The background takes the redraw area as its own rectangle, so it repaints just what is needed.
  // Its draw rectangle therefore does not tell the window's size.
  if (n > 0)
    mControls[0]->SetDrawRect(area);
  mRedrawRects.resize(1);
  mRedrawRects[0] = area;

  if (qg_backend* backend = GetBackend())
  {
    // Both pointers are taken afresh for each draw. Fonts are loaded before the default one is
    // looked up by name, since the index comes from that lookup.
    mContext = backend->windowContext;
    mSurface = backend->windowSurface;
    if (mContext != nullptr)
    {
      LoadFontsOnce(*mContext);
      backend->defaultFontIndex = mContext->find_font(backend->defaultFontName);
    }
  }

  for (int i = 0; i < n; ++i)
  {
    IControl* control = mControls[static_cast<std::size_t>(i)];
    const RectF d = control->GetDrawRect();
    // A draw-always control is painted even when it fails this test, which includes being hidden.
    const bool inArea = !area.IsAllZero() && !d.IsAllZero() && GrowthOverlaps(area, d) && !control->IsHidden();
    if (!inArea && !control->IsDrawAlways())
      continue;
    // Cleared before drawing, so a control that marks itself dirty while it draws stays dirty for
    // the next check.
    control->SetClean();
    ClearPath();
    if (mContext != nullptr)
    {
      // The previous control's clip is dropped first, then drawing is confined to this control's
      // rectangle.
      mContext->reset_clip();
      mContext->clip_rect(d.left, d.top, d.W(), d.H());
    }
    mCurrentControlRect = d;
    control->PrepareContext();
    control->Draw(*this);
    if (control->clipToOwnRect && control->context != nullptr)
      control->context->reset_clip();
  }
}

// ---- Input ----

float IGraphics::DispatchScale() const
{
  // The same factor and fallback as in Draw, so hits match what is painted: at DPI scale 2 and GUI
  // scale 1.5, pixel 300 is logical 100.
  const float s = mDpiScale * mGuiScale;
  return s > 0.f ? s : 1.f;
}

int IGraphics::GetMouseControlIdx(float x, float y)
{
  // Searched from the top of the stack down. A hidden or grayed control lets the event fall
  // through to whatever lies beneath it.
  for (int i = GetControlCount() - 1; i >= 0; --i)
  {
    IControl* control = mControls[static_cast<std::size_t>(i)];
    if (!control->IsHidden() && !control->IsGrayed() && control->IsHit(x, y))
      return i;
  }
  return -1;
}

void IGraphics::ClearCapture()
{
  mCaptureIdx = -1;
  mLastMouseX = -1.f;
  mLastMouseY = -1.f;
  // A press whose release a modal dialog swallowed ends its host edit here.
  EndHostEdit();
}

void IGraphics::EndHostEdit()
{
  // The index is taken and cleared before the host is called, so a nested call cannot end the same
  // edit twice.
  const int p = mHostEditParamIdx;
  mHostEditParamIdx = -1;
  if (p >= 0 && mPlug != nullptr)
    mPlug->HostEndParamEdit(p);
}

void IGraphics::OnMouseDown(float x, float y, const MouseModifiers& mod)
{
  const float s = DispatchScale();
  x /= s;
  y /= s;
  const int n = GetControlCount();
  for (int i = 1; i < n; ++i)
    mControls[static_cast<std::size_t>(i)]->OnMouseDownAnywhere(x, y, mod);
  // Ends an edit left open by an earlier press before a new one can begin.
  ClearCapture();
  const int hit = GetMouseControlIdx(x, y);
  if (hit < 0)
    return;
  // Capture is set before the control's handler runs and not touched after it, so a handler that
  // calls ClearCapture leaves it cleared.
  mLastMouseX = x;
  mLastMouseY = y;
  mCaptureIdx = hit;
  IControl* control = mControls[static_cast<std::size_t>(hit)];
  const int p = control->GetParamIdx();
  if (mPlug != nullptr)
  {
    // The VST3 host opens its own parameter menu on a right click.
    if (mPlug->GetApiKind() == kApiVst3 && mod.right && p >= 0)
    {
      // The press is let go, so later drags are not sent to a control whose click went to the
      // host.
      ClearCapture();
      mPlug->OnParamRightClick(p, x, y);
      return;
    }
    if (p >= 0 && p < mPlug->NParams())
    {
      // The index is remembered so that OnMouseUp or ClearCapture can close the edit opened here.
      mPlug->HostBeginParamEdit(p);
      mHostEditParamIdx = p;
    }
  }
  control->OnMouseDown(x, y, mod);
}

void IGraphics::OnMouseUp(float x, float y, const MouseModifiers& mod)
{
  const float s = DispatchScale();
  x /= s;
  y /= s;
  const int n = GetControlCount();
  for (int i = 1; i < n; ++i)
    mControls[static_cast<std::size_t>(i)]->OnMouseUpAnywhere(x, y, mod);
  // A captured control gets its release even when the pointer has left it.
  const int target = mCaptureIdx >= 0 ? mCaptureIdx : GetMouseControlIdx(x, y);
  // The edit the press began ends after the control's release, once.
  const int editParam = mHostEditParamIdx;
  // Cleared before ClearCapture, which would otherwise end the edit before the control has seen
  // the release.
  mHostEditParamIdx = -1;
  ClearCapture();
  if (target >= 0)
    mControls[static_cast<std::size_t>(target)]->OnMouseUp(x, y, mod);
  if (editParam >= 0 && mPlug != nullptr)
    mPlug->HostEndParamEdit(editParam);
}

bool IGraphics::OnMouseOver(float x, float y, const MouseModifiers& mod)
{
  const float s = DispatchScale();
  x /= s;
  y /= s;
  const int n = GetControlCount();
  for (int i = 1; i < n; ++i)
    mControls[static_cast<std::size_t>(i)]->OnMouseMoveAnywhere(x, y, mod);
  // The result says whether hover tracking is on, not whether a control was under the pointer.
  if (!mMouseOverTracking)
    return false;
  const int target = mCaptureIdx >= 0 ? mCaptureIdx : GetMouseControlIdx(x, y);
  if (target < 0)
    return true;
  mLastMouseX = x;
  mLastMouseY = y;
  // The old control lets go first, so its arrow cursor does not undo the new one's.
  if (mHoverIdx >= 0 && mHoverIdx != target && mHoverIdx < n)
    mControls[static_cast<std::size_t>(mHoverIdx)]->OnMouseOut();
  mControls[static_cast<std::size_t>(target)]->OnMouseOver(x, y, mod);
  mHoverIdx = target;
  return true;
}

bool IGraphics::OnMouseDblClick(float x, float y, const MouseModifiers& mod)
{
  const float s = DispatchScale();
  x /= s;
  y /= s;
  const int n = GetControlCount();
  for (int i = 1; i < n; ++i)
  {
    IControl* control = mControls[static_cast<std::size_t>(i)];
    if (control->GetDblAsSingleClick())
      control->OnMouseDownAnywhere(x, y, mod);
    else
      control->OnMouseDblClickAnywhere(x, y, mod);
  }
  ClearCapture();
  const int hit = GetMouseControlIdx(x, y);
  if (hit < 0)
    return false;
  IControl* control = mControls[static_cast<std::size_t>(hit)];
  // Such a control treats the second click as a press, so it is captured and can be dragged; true
  // reports that.
  if (control->GetDblAsSingleClick())
  {
    mLastMouseX = x;
    mLastMouseY = y;
    mCaptureIdx = hit;
    control->OnMouseDown(x, y, mod);
    return true;
  }
  control->OnMouseDblClick(x, y, mod);
  return false;
}

void IGraphics::OnMouseDrag(float x, float y, const MouseModifiers& mod)
{
  const float s = DispatchScale();
  x /= s;
  y /= s;
  // Movement is measured in logical units since the last handled position: at scale 2, going from
  // pixel 40 to 46 gives 3.
  const float dx = x - mLastMouseX;
  const float dy = y - mLastMouseY;
  const int n = GetControlCount();
  for (int i = 1; i < n; ++i)
    mControls[static_cast<std::size_t>(i)]->OnMouseDragAnywhere(x, y, dx, dy, mod);
  // A drag event without movement reaches the broadcast above but not the captured control.
  if (mCaptureIdx < 0 || mCaptureIdx >= n || (dx == 0.f && dy == 0.f))
    return;
  mLastMouseX = x;
  mLastMouseY = y;
  mControls[static_cast<std::size_t>(mCaptureIdx)]->OnMouseDrag(x, y, dx, dy, mod);
}

void IGraphics::OnMouseWheel(float x, float y, const MouseModifiers& mod, float deltaNotches)
{
  const float s = DispatchScale();
  x /= s;
  y /= s;
  const int n = GetControlCount();
  for (int i = 1; i < n; ++i)
    mControls[static_cast<std::size_t>(i)]->OnMouseWheelAnywhere(x, y, mod, deltaNotches);
  const int target = mCaptureIdx >= 0 ? mCaptureIdx : GetMouseControlIdx(x, y);
  if (target < 0 || target >= n)
    return;
  mControls[static_cast<std::size_t>(target)]->OnMouseWheel(x, y, mod, deltaNotches);
}

bool IGraphics::OnKeyDown(float x, float y, int keyCode)
{
  const float s = DispatchScale();
  x /= s;
  y /= s;
  const int n = GetControlCount();
  for (int i = 1; i < n; ++i)
    mControls[static_cast<std::size_t>(i)]->OnKeyDownAnywhere(x, y, keyCode);
  const int target = mCaptureIdx >= 0 ? mCaptureIdx : GetMouseControlIdx(x, y);
  // Index 0 is refused too, so the background never takes a key here, though it can take the
  // wheel. The answers of the broadcast are not used.
  if (target <= 0 || target >= n)
    return false;
  return mControls[static_cast<std::size_t>(target)]->OnKeyDown(x, y, keyCode);
}

void IGraphics::OnMouseLeaveWindow()
{
  const int n = GetControlCount();
  for (int i = 1; i < n; ++i)
    mControls[static_cast<std::size_t>(i)]->OnMouseLeaveWindow();
  // Unlike the loop before it, this one includes the background. The capture is kept, so a drag
  // can go on outside the window.
  for (IControl* control : mControls)
    control->OnMouseOut();
  mHoverIdx = -1;
}
