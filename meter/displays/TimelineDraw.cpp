/*
 * Turns the visible graph window into a row of time labels and paints them. The window length
 * picks the label step, the mode and the invert parameter pick the form, and the form gives a
 * reference position; from these three PlaceLabels works out where labels go and what they say.
 * ComputeLabels runs that chain for the current view and DrawTimeline draws the result. The step
 * must be fetched before the placement, because LabelStepSeconds also writes the window length
 * that is then read back from the shared display properties.
 */
#include "meter/displays/TimelineDraw.h"

#include "WDL/IPlug/IPlugBase.h"
#include "WDL/IPlug/graphics/IGraphics.h"
#include "common/Formatting.h"
#include "meter/controls/ControlDrawing.h"
#include "meter/core/ParameterIndex.h"
#include "meter/core/TransportTracker.h"
#include "meter/displays/DisplayProperties.h"
#include "qgraphics/qg_context.h"

#include <cmath>
#include <cstdlib>

namespace
{
const ColorARGB kLabelColor(255, 250, 250, 250);
// More labels than any step of the table puts on a window; only a caller's odd window reaches it.
constexpr int kMaxLabels = 1000;

// A missing plug or parameter reads as 0, which here means list index 0, no custom length and a
// count that is not inverted.
double ParamOf(const IPlugBase* plug, int index)
{
  const IParam* param = plug != nullptr ? plug->GetParam(index) : nullptr;
  return param != nullptr ? param->Value() : 0.0;
}
} // namespace

TimelineDraw::TimelineDraw(DisplayProperties& display, const TransportTracker& transport, IPlugBase* plug)
    : mDisplay(display), mTransport(transport), mTimelinePlug(plug)
{
}

// The first row whose limit lies above the window wins, so the rows must stay in rising order. A
// 10 s window is 1000 positions: not below 600, but below 1100, so it gets a label every 2 s. From
// 8640100 positions up the step is 18000 s, five hours.
int TimelineDraw::StepSecondsForWindow(int64_t windowSteps)
{
  struct Row
  {
    int64_t below;
    int seconds;
  };
  static constexpr Row kRows[] = {
      {600, 1},       {1100, 2},      {3100, 5},      {6100, 15},      {12100, 30},
      {54100, 60},    {60100, 120},   {270100, 300},  {360100, 600},   {720100, 900},
      {1440100, 1800}, {4320100, 3600}, {8640100, 7200},
  };
  for (const Row& row : kRows)
    if (windowSteps < row.below)
      return row.seconds;
  return 18000;
}

int TimelineDraw::LabelStepSeconds()
{
  const int window = GraphTimeSpan(static_cast<int>(ParamOf(mTimelinePlug, Param::GraphWindowSize)),
                                   static_cast<int>(ParamOf(mTimelinePlug, Param::CustomWindowLength)));
  mDisplay.SetWindowLength(window);
  return StepSecondsForWindow(window);
}

TimelineDraw::Form TimelineDraw::FormOf(MeasurementMode mode, bool inverted)
{
  switch (mode)
  {
  case MeasurementMode::TimeCode: return Form::TimeCode;
  case MeasurementMode::SystemTime: return Form::TimeOfDay;
  default: return inverted ? Form::ElapsedInverted : Form::Elapsed;
  }
}

TimelineDraw::Form TimelineDraw::CurrentForm() const
{
  return FormOf(mTransport.Mode(), ParamOf(mTimelinePlug, Param::InvertTimeCount) >= 0.5);
}

// The result is the label value, times 100, that would sit exactly on the right edge. The forms
// that subtract can go below zero, which is why LabelText flips the sign back for them.
int64_t TimelineDraw::Reference(Form form) const
{
  const int64_t offset = mDisplay.AnimatedLength();
  switch (form)
  {
  case Form::ElapsedInverted: return offset - mDisplay.Length();
  case Form::TimeCode: return offset - mDisplay.End();
  case Form::TimeOfDay: return offset - (mDisplay.End() + int64_t{100} * mTransport.StartTimeOfDay());
  default: return offset;
  }
}

std::string TimelineDraw::LabelText(Form form, int64_t v)
{
  switch (form)
  {
  case Form::Elapsed: return FormatDuration(static_cast<double>(v));
  case Form::ElapsedInverted: return FormatDuration(static_cast<double>(-v));
  // The values count back from the reference: a label of value v names the position -v.
  default: return FormatClockTime(-v);
  }
}

// Inversion is passed as false because the seconds are already a position: they are printed as
// given, without the sign change LabelText makes.
std::string TimelineDraw::PositionText(MeasurementMode mode, int64_t seconds)
{
  const Form form = FormOf(mode, false);
  if (form == Form::TimeCode || form == Form::TimeOfDay)
    return FormatClockTime(seconds);
  return FormatDuration(static_cast<double>(seconds));
}

// A label of value v lands at right + (reference - 100v) x e. With left 0, right 500, 1000
// positions, step 2 and reference 250, e is 0.5, q is 1 and r is 25: value 2 goes to x 525, 4 to
// 425, and so on down to 14 at -75.
void TimelineDraw::PlaceLabels(Form form, int64_t reference, int stepSeconds, double windowSteps, float left,
                               float right, std::vector<TimelineLabel>& out)
{
  out.clear();
  // Written as negated comparisons so that a NaN is rejected too; a step of 0 would divide by zero
  // below.
  if (!(windowSteps > 0.0) || !(right > left) || stepSeconds <= 0)
    return;
  const int64_t a = int64_t{100} * stepSeconds;
  const double e = (right - left) / windowSteps; // pixels per position
  const int64_t q = reference / a;
  // Division truncates towards zero, so the remainder carries the reference's sign. At reference
  // -250 and step 1, q is -2 and the first label sits 50 positions inside the right edge instead
  // of beyond it.
  const double r = static_cast<double>(std::llabs(reference % a)) * e;
  const double x0 = reference >= 0 ? right + r : right - r;
  const double spacing = static_cast<double>(a) * e;
  for (int k = 0; k < kMaxLabels; ++k)
  {
    const double x = x0 - std::trunc(k * spacing);
    // The label just left of the edge is kept, since its text runs rightwards and may reach into
    // view.
    if (x < left - spacing)
      break;
    out.push_back({static_cast<float>(x), LabelText(form, (q + k) * stepSeconds)});
  }
}

void TimelineDraw::ComputeLabels(float left, float right, std::vector<TimelineLabel>& out)
{
  const int step = LabelStepSeconds();
  const Form form = CurrentForm();
  PlaceLabels(form, Reference(form), step, mDisplay.WindowLength(), left, right, out);
}

void TimelineDraw::DrawTimeline(IGraphics& graphics, const RectF& rect)
{
  qg_context* ctx = graphics.GetContext();
  if (ctx == nullptr)
    return;
  ctx->save();
  graphics.ClipToRect(rect);
  ComputeLabels(rect.left, rect.right, mLabels);
  const float size =
      static_cast<float>(kTextSize * TextSizeFactor(static_cast<int>(ParamOf(mTimelinePlug, Param::TextScaling))));
  const TextStyle style(DefaultLabelFont(graphics), size, kLabelColor, TextStyle::kLeft, TextStyle::kMiddle);
  for (const TimelineLabel& label : mLabels)
    graphics.DrawText(style, label.text.c_str(), RectF(label.x, rect.top, label.x + rect.right, rect.bottom));
  ctx->restore();
}

LoggerText::LoggerText(DisplayProperties& display, const TransportTracker& transport, IPlugBase* plug,
                       const RectF& rect)
    : IControl(rect), TimelineDraw(display, transport, plug)
{
  // The IControl base is given only the rect, so its plug pointer is set here; TimelineDraw holds
  // its own copy.
  mPlug = plug;
}

bool LoggerText::IsDirty()
{
  return mDisplay.GraphsDirty();
}

void LoggerText::Draw(IGraphics& graphics)
{
  DrawTimeline(graphics, mDrawRect);
}
