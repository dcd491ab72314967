/*
 * Gives a scrolling time graph its pointer handling, its geometry and its shared drawing parts.
 * Pointer input changes the view offset and window length in DisplayProperties, the tracking
 * parameter or the selection, then asks for a redraw. BeginDraw has to run first in a draw: it
 * turns that state into mGeometry, from which the data rectangle, live line and hover readings are
 * computed. Offsets count graph positions, 100 to a second, and a larger offset shows older data.
 */
#include "meter/displays/TimeGraphControl.h"

#include "WDL/IPlug/IParam.h"
#include "WDL/IPlug/IPlugBase.h"
#include "WDL/IPlug/graphics/IGraphics.h"
#include "common/Formatting.h"
#include "engine/LoudnessMeter.h"
#include "meter/core/ParameterIndex.h"
#include "meter/core/TransportTracker.h"
#include "meter/displays/DisplayProperties.h"
#include "meter/displays/GraphSelection.h"
#include "meter/displays/TimelineDraw.h"
#include "qgraphics/qg_context.h"

#include <algorithm>
#include <cmath>

namespace
{
constexpr int kSourceEditor = 2;
constexpr float kBoxWidth = 120.f;
// Returned by SampleAt where there is nothing to read; it lies below the -70 limit of
// TenthsWithUnit, so it prints as a dash.
constexpr double kNoValue = -120.0;
const ColorARGB kLiveOrange(255, 246, 182, 64);
const ColorARGB kLiveRed(255, 200, 25, 25);
const ColorARGB kSelectionFill(76, 120, 152, 203);
const ColorARGB kSelectionEdge(178, 120, 152, 203);
const ColorARGB kHoverLine(25, 255, 255, 255);
const ColorARGB kBoxFill(127, 54, 60, 69);
const ColorARGB kBoxEdge(191, 54, 60, 69);

void SetSource(qg_context& ctx, const ColorARGB& c)
{
  ctx.set_source_rgba(c.r / 255.0, c.g / 255.0, c.b / 255.0, c.a / 255.0);
}
} // namespace

const ColorARGB TimeGraphControl::kHoverWhite(255, 250, 250, 250);
const ColorARGB TimeGraphControl::kAlertRed(255, 255, 0, 0);
const ColorARGB TimeGraphControl::kAlertOrange(255, 255, 127, 0);

TimeGraphControl::TimeGraphControl(LoudnessMeter& engine, DisplayProperties& display, TransportTracker& transport,
                                   IPlugBase* plug, GraphSelection& selection, const RectF& rect,
                                   const Colors& colors)
    : IControl(rect, -1), GraphsDraw(plug), ScaleDraw(plug), mEngine(engine), mDisplay(display),
      mTransport(transport), mSelection(selection), mColors(colors)
{
  mPlug = plug;
  series = &display.Series();
  this->engine = &engine;
  selection.SetEngine(&engine);
  selection.SetPlug(plug);
}

double TimeGraphControl::ParamValue(int index) const
{
  const IParam* param = mPlug != nullptr ? mPlug->GetParam(index) : nullptr;
  return param != nullptr ? param->Value() : 0.0;
}

bool TimeGraphControl::TimeCodeMode() const
{
  return mTransport.Mode() == MeasurementMode::TimeCode;
}


void TimeGraphControl::SetTracking(bool on)
{
  IParam* tracking = mPlug != nullptr ? mPlug->GetParam(Param::GraphTracking) : nullptr;
  if (tracking == nullptr)
    return;
  const double stored = tracking->Set(on ? 1.0 : 0.0);
  if (mGraphics != nullptr)
    mGraphics->SetControlValueByParam(Param::GraphTracking, tracking->ToNormalized(stored));
}

void TimeGraphControl::SetFromEditor(int param, double value)
{
  IParam* p = mPlug != nullptr ? mPlug->GetParam(param) : nullptr;
  if (p == nullptr)
    return;
  // The parameter holds the constrained value before the host and the change handling are told, so
  // both get what was really stored.
  const double stored = p->Set(p->Constrain(value));
  mPlug->HostSetParamValue(param, p->ToNormalized(stored));
  mPlug->HandleParamChange(param, kSourceEditor);
}

void TimeGraphControl::RequestGraphRedraw()
{
  mDisplay.RequestGraphChange();
}

bool TimeGraphControl::IsDirty()
{
  return mDisplay.GraphsDirty();
}

void TimeGraphControl::OnScaleChanged(float)
{
  RequestGraphRedraw();
}

// ---- pointer

void TimeGraphControl::OnMouseDown(float x, float y, const MouseModifiers& mod)
{
  if (!mod.left)
    return;
  if (mod.control || mod.right)
  {
    // The tracking state goes to the selection before it is switched off, since OnMouseUp restores
    // it from there.
    mSelection.BeginDrag(x, ParamOn(Param::GraphTracking));
    SetTracking(false);
    return;
  }
  mPressed = true;
  mPressX = x;
  mPressY = y;
  BeginLevelDrag();
}

void TimeGraphControl::OnMouseUp(float, float, const MouseModifiers&)
{
  mPressed = mDirectionChosen = mHorizontalDrag = mVerticalDrag = false;
  mSelection.FinishDrag();
  if (mSelection.TrackingWasOn())
    SetTracking(true);
  if (mPlug != nullptr)
    mPlug->HostUpdateDisplay();
}

void TimeGraphControl::OnMouseDrag(float x, float y, float dx, float dy, const MouseModifiers& mod)
{
  mPointerX = x;
  mPointerY = y;
  if (mod.left)
  {
    if (mod.control || mod.right)
      mSelection.SetFromPointer(x);
    else
    {
      // The first movement of more than one pixel locks the drag to its larger direction until the
      // button is released: 3 across and 2 down scrolls in time. Equal distances leave it
      // undecided.
      if (!mDirectionChosen)
      {
        const float h = std::fabs(mPressX - x), v = mPressY - y;
        if (h > 1.f && h > std::fabs(v))
        {
          mDirectionChosen = mHorizontalDrag = true;
          mDisplay.SetLength(mDisplay.AnimatedLength() - 1);
        }
        else if (std::fabs(v) > 1.f && h < std::fabs(v))
          mDirectionChosen = mVerticalDrag = true;
      }
      const float width = mTargetRect.W();
      if (mHorizontalDrag && width > 0.f)
      {
        // Converts pixels to positions: with 6000 positions across 600 pixels, dx 3 adds trunc(10
        // * 3) = 30.
        const int offset =
            mDisplay.AnimatedLength() + static_cast<int>(std::trunc(mDisplay.Window() / static_cast<double>(width) * dx));
        // Tracking off first: its change handling puts the view back to the live edge.
        SetTracking(false);
        mDisplay.SetLength(offset);
      }
      else if (mVerticalDrag)
        LevelDrag(dy);
    }
  }
  RequestGraphRedraw();
}

void TimeGraphControl::OnMouseDblClick(float, float, const MouseModifiers& mod)
{
  mSelection.Clear();
  if (mod.left)
  {
    SetTracking(true);
    mDisplay.ResetGraphPosition();
  }
  RequestGraphRedraw();
}

void TimeGraphControl::OnMouseWheel(float x, float, const MouseModifiers& mod, float delta)
{
  const int window = mDisplay.Window();
  if (mod.control)
  {
    // One wheel unit scrolls a tenth of the window, 600 positions of 6000.
    const int offset = mDisplay.AnimatedLength() + static_cast<int>(std::trunc(window / 10.0 * delta));
    SetTracking(false); // before the offset, which its change handling would reset
    mDisplay.SetLength(offset);
  }
  else if (mPlug != nullptr)
  {
    const double d = ParamOn(Param::ReverseMouseWheel) ? delta : -delta;
    IParam* size = mPlug->GetParam(Param::GraphWindowSize);
    const double stored = size->Set(size->Constrain(std::trunc(size->Value()) + d));
    if (mGraphics != nullptr)
      mGraphics->SetControlValueByParam(Param::GraphWindowSize, size->ToNormalized(stored));
    const int next = GraphTimeSpan(static_cast<int>(stored), static_cast<int>(ParamValue(Param::CustomWindowLength)));
    const int offset = mDisplay.AnimatedLength();
    if (mTracking)
    {
      mDisplay.SetWindowLength(next);
      // A negative offset leaves room right of the live edge. Scaling it with the window keeps
      // that room equally wide in pixels, so -600 of 6000 becomes -300 of 3000.
      if (offset < 0 && window > 0)
        mDisplay.SetLength(static_cast<int>(std::trunc(static_cast<double>(offset) * next / window)));
    }
    else
    {
      const float left = mDrawRect.left, width = mDrawRect.W();
      const double f = (x - left > 0.f && width > 0.f) ? (x - left) / width : 0.0;
      // Keeps the position under the pointer in place. That position is offset + (1 - f) * window,
      // so going from 6000 to 3000 at f = 0.25 adds 2250 to the offset.
      mDisplay.SetLength(offset - static_cast<int>(std::trunc((next - window) * (1.0 - f))));
      mDisplay.SetWindowLength(next);
    }
  }
  RequestGraphRedraw();
}

void TimeGraphControl::OnMouseOver(float x, float y, const MouseModifiers&)
{
  mPointerX = x;
  mPointerY = y;
  const RectF& r = mTargetRect;
  mHovered = !r.IsAllZero() && x >= r.left && x < r.right && y >= r.top && y < r.bottom;
  RequestGraphRedraw();
}

void TimeGraphControl::OnMouseOut()
{
  mHovered = false;
}

// ---- geometry and the shared picture

void TimeGraphControl::BeginDraw(IGraphics& graphics)
{
  graphics.SetMouseOverTracking(true);
  if (qg_context* ctx = graphics.GetContext())
  {
    ctx->reset_clip();
    ctx->clip_rect(mDrawRect.left, mDrawRect.top, mDrawRect.W(), mDrawRect.H());
  }
  // Kept for OnMouseWheel, which picks its zoom anchor from the state last drawn.
  mTracking = ParamOn(Param::GraphTracking);

  const double L = mDrawRect.left, R = mDrawRect.right;
  // A window of fewer than two positions would divide by zero.
  const int window = std::max(mDisplay.Window(), 2);
  Geometry g;
  g.first = mDisplay.First();
  g.count = mDisplay.Count();
  g.offset = mDisplay.AnimatedLength();
  const int end = mDisplay.End();
  const int e = g.offset + g.count + g.first - end;
  // Positions sit on both edges, so a window of 601 has 600 gaps and a step of 1 pixel over 600.
  const double step = (R - L) / (window - 1);
  // e is the distance of the data end from the right edge, in positions. With e 0, left 0, that
  // window and 200 positions, the data runs from 401 to 600, or 199 steps; outside time-code mode
  // the end reaches three steps further.
  g.dataLeft = (window + e - g.count) * step + L;
  g.dataEnd = e * step + R + (TimeCodeMode() ? 0.0 : 3.0 * step);
  const double px = (R - L) / window;
  if (TimeCodeMode())
  {
    g.liveX = R + g.offset * px;
    g.clipRight = g.dataEnd;
  }
  else
  {
    // Outside time-code mode the live line follows the length measured since the history start,
    // held at 0 or more, and clipRight ends there too.
    const int measured = std::max(mDisplay.Length() - mDisplay.HistoryStart(), 0);
    g.liveX = R + (g.offset + end - measured) * px;
    g.clipRight = g.liveX;
  }
  mGeometry = g;
  // Has to follow the assignment of mGeometry, which DataRect reads, so that the selection works
  // with the geometry of this draw.
  mSelection.SetView(DataRect(), g.first, g.count + mDisplay.Remainder(), mDisplay.Length());
}

RectF TimeGraphControl::DataRect() const
{
  return RectF(static_cast<float>(mGeometry.dataLeft), mDrawRect.top, static_cast<float>(mGeometry.dataEnd),
               mDrawRect.bottom);
}

void TimeGraphControl::DrawLiveLine(IGraphics& graphics, bool warmUp)
{
  const Geometry& g = mGeometry;
  // At offset 0 the view sits at the live edge and needs no line; the second test leaves out a
  // line at or beyond the right border.
  if (g.offset == 0 || !(g.liveX < mDrawRect.right))
    return;
  const bool red = TimeCodeMode() && (!mTransport.Running() || warmUp);
  const float x = static_cast<float>(g.liveX);
  graphics.DrawLine(red ? kLiveRed : kLiveOrange, x, mDrawRect.bottom, x, mDrawRect.top, 2.f);
}

void TimeGraphControl::DrawSelectionAndHover(IGraphics& graphics, float boxHeight)
{
  const RectF r = mSelection.SelectionRect(mSelection.Area(), mSelection.FirstPosition(), mSelection.Count());
  if (!r.IsAllZero())
  {
    graphics.FillRect(kSelectionFill, r);
    graphics.DrawRect(kSelectionEdge, r, 1.f);
  }
  // A plain left press sets mPressed and a selection press does not, so the hover line hides while
  // scrolling but stays during a selection drag.
  if (!mHovered || mPressed)
    return;
  const float x = mPointerX;
  graphics.DrawLine(kHoverLine, x, mDrawRect.bottom, x, mDrawRect.top, 2.f);
  const float left = HoverBoxLeft(x, mDrawRect.left);
  DrawHoverBox(graphics, RectF(left, mDrawRect.top + 5.f, left + kBoxWidth, mDrawRect.top + 5.f + boxHeight));
}

float TimeGraphControl::HoverBoxLeft(float x, float left)
{
  // The box goes 5 pixels left of the pointer while that keeps it clear of the first 45 pixels,
  // otherwise right of it. With left 0, x 300 gives 175, x 100 gives 105 and x 20 is held at 45.
  if (x - 125.f > left + 45.f)
    return x - 125.f;
  return x < left + 40.f ? left + 45.f : x + 5.f;
}

void TimeGraphControl::DrawBoxFrame(qg_context& ctx, const RectF& box)
{
  ctx.new_path();
  ctx.rounded_rectangle(box.left, box.top, box.W(), box.H(), 2.0, 2.0, 2.0, 2.0);
  SetSource(ctx, kBoxFill);
  ctx.fill_preserve();
  SetSource(ctx, kBoxEdge);
  ctx.set_line_width(1.0);
  ctx.stroke();
}

void TimeGraphControl::DrawBoxText(IGraphics& graphics, const std::string& text, const RectF& rect,
                                   const ColorARGB& color, bool rightAligned)
{
  const TextStyle style("OpenSans-Regular", 13.f, color, rightAligned ? TextStyle::kRight : TextStyle::kLeft,
                        TextStyle::kMiddle);
  graphics.DrawText(style, text.c_str(), rect);
}

double TimeGraphControl::SampleAt(const std::vector<float>* values, double keep, bool keepBeyondSeries)
{
  const Geometry& g = mGeometry;
  const double span = g.dataEnd - g.dataLeft;
  // A pointer left of the data reads the first column; one past the end gives f above 1 and no
  // value.
  const double f = (g.dataLeft < mPointerX && g.dataLeft < g.dataEnd) ? (mPointerX - g.dataLeft) / span : 0.0;
  if (!(f >= 0.0 && f <= 1.0) || g.count == 0 || values == nullptr)
    return kNoValue;
  const int column = static_cast<int>(std::trunc((g.count - 1) * f));
  // Ratio converts graph positions to series entries: halfway across 201 columns, with first 1000
  // and ratio 0.5, the entry is trunc(1100 * 0.5) = 550.
  const double index = std::trunc((column + g.first) * mDisplay.Ratio());
  if (index < 0.0 || index >= static_cast<double>(values->size()))
    return keepBeyondSeries ? keep : kNoValue;
  return std::round((*values)[static_cast<std::size_t>(index)] * 10.0) / 10.0;
}

int TimeGraphControl::HoverSeconds(float x) const
{
  const double L = mDrawRect.left, R = mDrawRect.right;
  const int window = mDisplay.Window();
  const int offset = mGeometry.offset;
  const int end = mDisplay.End();
  // p counts positions back from the end. With 6000 positions over 600 pixels and offset 0, a
  // pointer 150 pixels from the right gives 1500; with end 12000 the time-code form then yields
  // 105 seconds.
  const int p = R > L ? static_cast<int>(std::trunc(offset + (R - L - (x - L)) * window / (R - L))) : offset;
  const MeasurementMode mode = mTransport.Mode();
  const bool inverted = ParamOn(Param::InvertTimeCount);
  if (mode != MeasurementMode::TimeCode && mode != MeasurementMode::SystemTime && mode != MeasurementMode::Elapsed &&
      mode != MeasurementMode::Continuous)
    return inverted ? -(p / 100) : p / 100;
  // Counted as the time axis counts its labels in the same form.
  switch (TimelineDraw::FormOf(mode, inverted))
  {
  case TimelineDraw::Form::TimeCode: return (end - p) / 100;
  case TimelineDraw::Form::TimeOfDay: return static_cast<int>((end + 100LL * mTransport.StartTimeOfDay() - p) / 100);
  case TimelineDraw::Form::ElapsedInverted: return (end - p) / 100;
  case TimelineDraw::Form::Elapsed: break;
  }
  // Elapsed counts back from the newest measurement: when end equals the measured length this is
  // just p / 100.
  return (p + end - std::max(mDisplay.Length() - mDisplay.HistoryStart(), 0)) / 100;
}

std::string TimeGraphControl::TenthsWithUnit(double value, const char* unit, bool unitOnDash)
{
  if (value <= -70.0)
    return unitOnDash ? std::string("-") + unit : std::string("-");
  return FormatFixed(value, 1) + unit;
}

std::string TimeGraphControl::HoverPositionText(float x) const
{
  // HoverSeconds counts differently per transport mode, so the text has to be formed for that same
  // mode.
  return TimelineDraw::PositionText(mTransport.Mode(), HoverSeconds(x));
}
