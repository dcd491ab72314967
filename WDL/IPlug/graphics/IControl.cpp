/*
 * Holds the state a control shares with the plug-in and the window: two rectangles, a normalised
 * value with its default, and the dirty and hidden flags. A value goes out through SetDirty(true),
 * which clamps it and sends it to the bound parameter, and comes in through SetValueFromParam,
 * which at most asks for a repaint, so the two directions do not feed each other. SetPlug has to
 * run first: until then the plug-in and editor pointers are null and the calls that need them do
 * nothing.
 */
#include "WDL/IPlug/graphics/IControl.h"

#include <algorithm>
#include <cstring>

#include "WDL/IPlug/graphics/IGraphics.h"
#include "WDL/IPlug/IPlugBase.h"

IControl::IControl(const RectF& rect, int paramIdx) : mDrawRect(rect), mTargetRect(rect), mParamIdx(paramIdx)
{
  // Qualified: a subclass is not constructed yet, only the base's own hook can run.
  IControl::OnRectChanged();
}

IControl::~IControl() = default;

void IControl::OnMouseDblClick(float x, float y, const MouseModifiers& mod)
{
  if (mDefaultValue < 0.0)
    return;
  mValue = mDefaultValue;
  SetDirty(true);
}

bool IControl::IsHit(float x, float y)
{
  if (mTargetRect.IsAllZero())
    return false;
  // Half-open edges keep neighbours apart: with targets 0..10 and 10..20, x = 10 hits only the
  // second.
  return x >= mTargetRect.left && x < mTargetRect.right && y >= mTargetRect.top && y < mTargetRect.bottom;
}

void IControl::SetDrawRect(const RectF& rect)
{
  mDrawRect = rect;
  OnRectChanged();
}

void IControl::SetTargetRect(const RectF& rect)
{
  mTargetRect = rect;
}

void IControl::SetRects(const RectF& rect)
{
  mDrawRect = rect;
  mTargetRect = rect;
  OnRectChanged();
}

void IControl::MoveTo(float x, float y)
{
  x = std::max(0.f, x);
  y = std::max(0.f, y);
  // Both rectangles are copied first, because SetDrawRect overwrites the one the target's offset
  // is measured from. With draw left 10 and target left 12, moving to x = 50 puts the target at
  // 52.
  const RectF d = mDrawRect;
  const RectF t = mTargetRect;
  SetDrawRect(RectF(x, y, x + d.W(), y + d.H()));
  const float targetLeft = t.left - d.left + x;
  const float targetTop = t.top - d.top + y;
  SetTargetRect(RectF(targetLeft, targetTop, targetLeft + t.W(), targetTop + t.H()));
}

void IControl::Resize(float width, float height)
{
  const float left = mDrawRect.left;
  const float top = mDrawRect.top;
  // Unlike MoveTo, this makes the target equal to the draw rectangle, so a target set apart from
  // it is lost.
  SetRects(RectF(left, top, left + std::max(0.f, width), top + std::max(0.f, height)));
}

void IControl::SetDirty(bool pushParamToPlug)
{
  mDirty = true;
  mValue = std::min(1.0, std::max(0.0, mValue));
  if (pushParamToPlug && mPlug != nullptr && mParamIdx >= 0)
    mPlug->SetParamFromEditor(mParamIdx, mValue);
}

void IControl::GrayOut(bool grayed)
{
  mGrayed = grayed;
  SetDirty(false);
}

void IControl::Hide(bool hidden)
{
  // Only the step from visible to hidden records the rectangle; a repeated hide after a move would
  // otherwise replace the area whose pixels are still on screen.
  if (hidden && !mHidden)
  {
    mHiddenSinceCheck = true;
    mRectWhenHidden = mDrawRect;
  }
  mHidden = hidden;
  SetDirty(false);
}

bool IControl::TakeAreaLeftByHide(RectF& area)
{
  if (!mHiddenSinceCheck)
    return false;
  mHiddenSinceCheck = false;
  area = mRectWhenHidden;
  return true;
}

void IControl::SetTooltip(const char* text)
{
  mTooltip.Set(text != nullptr ? text : "");
}

const char* IControl::GetTooltip()
{
  return mTooltip.GetLength() > 0 ? mTooltip.Get() : "";
}

void IControl::ShowMessage(const char* title, const char* text, int kind, MessageBoxCallback callback)
{
  // Released unanswered: only the in-editor message box answers.
  callback = nullptr;
}

void IControl::SetPlug(IPlugBase* plug)
{
  mPlug = plug;
  mGraphics = plug != nullptr ? dynamic_cast<IGraphics*>(plug->GetGraphics()) : nullptr;
  // The editor pointer is set before this call and the hooks come last, so overrides find the
  // control fully bound.
  qgraphics_control::AttachEditor(mGraphics, this);
  OnPlugAttached();
  OnRectChanged();
  OnLayoutRefresh();
}

void IControl::SetValueFromParam(double normalized)
{
  if (mDefaultValue < 0.0)
  {
    // No repaint is requested here; a new control already starts dirty.
    mValue = mDefaultValue = normalized;
    return;
  }
  if (mValue != normalized)
  {
    mValue = normalized;
    SetDirty(false);
  }
}

void IControl::SetBoundParamValue(double value)
{
  IParam* param = mPlug != nullptr && mParamIdx >= 0 ? mPlug->GetParam(mParamIdx) : nullptr;
  if (param == nullptr)
    return;
  // The controls are given what Set reports as stored, which can differ from the value asked for.
  const double stored = param->Set(param->Constrain(value));
  if (mGraphics != nullptr)
    mGraphics->SetControlValueByParam(mParamIdx, param->ToNormalized(stored));
}

void IControl::ResetBoundParam()
{
  SetBoundParamValue(0.0);
}

void IControl::SetBoundParamToElapsedTime()
{
  const IParam* elapsed = mPlug != nullptr ? mPlug->GetParam(kElapsedTimeParamIdx) : nullptr;
  if (elapsed != nullptr)
    SetBoundParamValue(elapsed->Value());
}

void IControl::SetAuxValueFromPlug(int entry, double normalized)
{
  AuxParam* aux = GetAuxParam(entry);
  if (aux == nullptr || aux->lastValue == normalized)
    return;
  aux->lastValue = normalized;
  SetDirty(false);
}

int IControl::NAuxParams() const
{
  // The byte size is the only record of the count: with 16-byte entries, 48 bytes mean 3.
  return mAuxParams.GetSize() / static_cast<int>(sizeof(AuxParam));
}

AuxParam* IControl::GetAuxParam(int entry)
{
  if (entry < 0 || entry >= NAuxParams())
    return nullptr;
  return static_cast<AuxParam*>(mAuxParams.Get()) + entry;
}

int IControl::AddAuxParam(int paramIdx)
{
  const int n = NAuxParams();
  const int bytes = (n + 1) * static_cast<int>(sizeof(AuxParam));
  mAuxParams.Resize(bytes, false);
  if (mAuxParams.GetSize() != bytes)
    return -1; // out of memory: the list stays as it was
  AuxParam* entry = static_cast<AuxParam*>(mAuxParams.Get()) + n;
  entry->lastValue = -1.0;
  entry->paramIdx = paramIdx;
  return n;
}

int IControl::FindAuxParam(int paramIdx) const
{
  const int n = NAuxParams();
  const AuxParam* entries = static_cast<const AuxParam*>(mAuxParams.Get());
  for (int i = 0; i < n; ++i)
    if (entries[i].paramIdx == paramIdx)
      return i;
  return -1;
}

void IControl::SetTextEntryCharacters(const char* characters, bool refuse)
{
  mTextEntryCharacters = characters != nullptr ? characters : "";
  mTextEntryRefuse = refuse;
}
