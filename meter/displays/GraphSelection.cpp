/*
 * Converts a pointer drag over a graph into a pair of history positions and back into a rect to
 * draw. SetView has to supply the area and visible range before a drag can select anything;
 * BeginDrag sets the anchor, SetFromPointer stores the pair, and FinishDrag keeps or clears it.
 * The pair lives in the plug-in parameters, not in this object, so every query reads it from
 * there.
 */
#include "meter/displays/GraphSelection.h"

#include "WDL/IPlug/IParam.h"
#include "WDL/IPlug/IPlugBase.h"
#include "engine/LoudnessMeter.h"
#include "engine/QuorvanRecalculate.h"
#include "meter/core/ParameterIndex.h"

#include <algorithm>
#include <cmath>

namespace
{
// A release this close to the press is a click, not a selection.
constexpr float kClickPixels = 3.f;
} // namespace

double GraphSelection::Param(int index) const
{
  const IParam* param = mPlug != nullptr ? mPlug->GetParam(index) : nullptr;
  // A missing plug-in or parameter reads as -1, the same as no selection.
  return param != nullptr ? param->Value() : -1.0;
}

void GraphSelection::StoreQuietly(int index, double value)
{
  IParam* param = mPlug != nullptr ? mPlug->GetParam(index) : nullptr;
  if (param != nullptr)
    param->Set(param->Constrain(value));
}

void GraphSelection::StorePair(double first, double last)
{
  StoreQuietly(Param::SelectionStart, first);
  StoreQuietly(Param::SelectionEnd, last);
}

int GraphSelection::Start() const
{
  return static_cast<int>(std::trunc(Param(Param::SelectionStart)));
}

int GraphSelection::End() const
{
  return static_cast<int>(std::trunc(Param(Param::SelectionEnd)));
}

bool GraphSelection::Exists() const
{
  return Start() >= 0 || End() >= 0;
}

void GraphSelection::SetView(const RectF& area, int firstPosition, int count, int publishedLength)
{
  mArea = area;
  mFirst = firstPosition;
  mCount = count;
  mPublishedLength = publishedLength;
}

void GraphSelection::BeginDrag(float x, bool trackingOn)
{
  mAnchorX = mCurrentX = x;
  mTrackingWasOn = trackingOn;
}

void GraphSelection::ClearEnginePair()
{
  QuorvanRecalculate* r = mEngine != nullptr ? mEngine->Recalculation() : nullptr;
  if (r == nullptr)
    return;
  if (r->SelectionFirst() != -1 || r->SelectionLast() != -1)
    r->ClearSelection();
  else
    r->WaitUntilIdle();
}

void GraphSelection::SetFromPointer(float x)
{
  const float w = mArea.W();
  if (!(w > 0.f) || mCount <= 0)
  {
    StorePair(-1, -1);
    ClearEnginePair();
    return;
  }
  // BeginDrag sets mCurrentX to the press position, so a press without movement stores nothing.
  if (x == mCurrentX)
    return;
  mCurrentX = x;
  const float lo = std::min(x, mAnchorX), hi = std::max(x, mAnchorX);
  const double fl = std::clamp((lo - mArea.left) / w, 0.f, 1.f);
  const double fh = std::clamp((hi - mArea.left) / w, 0.f, 1.f);
  // With an empty history both ends clamp to 0, count as equal and store -1.
  const int last = std::max(mPublishedLength - 1, 0);
  // With 2000 positions from 1000 on, a drag from 25% to 75% of the width gives 1500 and 2500, in
  // that order for either drag direction.
  const int first = std::clamp(mFirst + static_cast<int>(std::trunc(fl * mCount)), 0, last);
  const int end = std::clamp(mFirst + static_cast<int>(std::trunc(fh * mCount)), 0, last);
  if (first == end)
    StorePair(-1, -1);
  else
    StorePair(first, end);
}

void GraphSelection::FinishDrag()
{
  const bool none = Param(Param::SelectionStart) < 0 && Param(Param::SelectionEnd) < 0;
  if (none || std::fabs(mCurrentX - mAnchorX) <= kClickPixels)
    Clear();
  else
    mTrackingWasOn = false;
}

void GraphSelection::Clear()
{
  // Without a stored pair the engine is left alone, so there is no wait for a running pass.
  if (Param(Param::SelectionStart) < 0 && Param(Param::SelectionEnd) < 0)
    return;
  mAnchorX = mCurrentX = 0.f;
  // An area without width makes SetFromPointer store no selection until a graph calls SetView
  // again.
  mArea = RectF();
  StorePair(-1, -1);
  ClearEnginePair();
}

RectF GraphSelection::SelectionRect(const RectF& area, int firstPosition, int count) const
{
  return SelectionRect(area, firstPosition, count, Start(), End());
}

RectF GraphSelection::SelectionRect(const RectF& area, int firstPosition, int count, int start, int end)
{
  const int a = std::min(start, end), b = std::max(start, end);
  if (count <= 0 || a == b)
    return RectF();
  const float width = area.right - area.left;
  // Not clamped to the area: a range that starts before firstPosition gives a left edge outside
  // it. Position 1500 in 2000 from 1000 across 500 px lies 125 px in.
  const float left = static_cast<float>(a - firstPosition) / static_cast<float>(count) * width + area.left;
  const float right = static_cast<float>(b - firstPosition) / static_cast<float>(count) * width + area.left;
  return RectF(left, area.top, right, area.bottom);
}
