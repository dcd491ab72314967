/*
 * Draws the whole measured history scaled to the width of the control, with a rectangle over the
 * part that the graphs show, and turns mouse input into scrolling and zooming. CurrentView
 * collects the lengths from the display, GraphWindowGeometry::Compute turns them into pixel
 * positions, and both Draw and the mouse handlers work from that result. The scroll offset counts
 * entries back from the live edge, so a larger offset means an older view. Hover tests rely on the
 * rectangle left by the last Draw. Handlers that scroll must switch tracking off before they set
 * the new offset.
 */
#include "meter/displays/LoggerDisplayControl.h"

#include "meter/displays/GraphSelection.h"

#include "WDL/IPlug/IPlugBase.h"
#include "WDL/IPlug/graphics/IGraphics.h"
#include "common/Formatting.h"
#include "engine/MeasurementMode.h"
#include "meter/core/ParameterIndex.h"
#include "meter/core/TransportTracker.h"
#include "meter/displays/DisplayProperties.h"
#include "meter/displays/GraphSelection.h"
#include "qgraphics/qg_context.h"

#include <algorithm>
#include <cmath>

namespace
{
constexpr int kOverviewSampling = 2; // column decimation
constexpr double kOverviewLineWidth = 1.0;
constexpr double kChevronWidth = 7.0;
constexpr double kBracketStub = 2.5;
const ColorARGB kSelectionFill(76, 120, 152, 203);
const ColorARGB kSelectionFrame(178, 120, 152, 203);

// Colours come in as 0..255 but alpha as 0..1, which is why callers divide their alpha by 255
// themselves.
void SetRgba(qg_context& ctx, int r, int g, int b, double alpha)
{
  ctx.set_source_rgba(r / 255.0, g / 255.0, b / 255.0, alpha);
}

// Clamped to 0..1 and rounded down to 1/255 steps.
double WindowAlpha(double alpha)
{
  // For example 0.3 * 255 = 76.5 becomes 76, an alpha of about 0.298.
  return std::floor(std::clamp(alpha, 0.0, 1.0) * 255.0) / 255.0;
}
} // namespace

// Maps history entries to pixels. With a control from 0 to 500, 1000 entries, the live edge at
// 1000, a window of 200 and an offset of 300, the window covers entries 500 to 700 and so pixels
// 250 to 350. The overview normally spans the control, and is shifted when the window reaches
// beyond the data.
GraphWindowGeometry GraphWindowGeometry::Compute(const RectF& control, const GraphWindowView& v)
{
  GraphWindowGeometry g;
  const double left = control.left;
  const double w = control.right - control.left;
  const double n = v.historyLength;
  const double end = static_cast<double>(v.liveEdge) - v.offset;
  const double begin = end - v.window;
  // Never 0: an empty history with an empty window divides by nothing.
  const double d = std::max({static_cast<double>(v.window), n, 1.0});
  g.hasHistory = v.historyLength > 0;
  const bool shorterThanWindow = v.historyLength < v.window;

  if (g.hasHistory)
  {
    g.windowLeft = left + w * begin / n;
    g.windowRight = left + w * end / n;
  }
  else
    g.windowLeft = g.windowRight = left;

  // Negative when the window starts before the first entry. With 100 entries, a window of 200 and
  // a width of 400, begin is -100 and the shift -200: the overview starts 200 pixels in and the
  // data fills the right half.
  double leftShift = (shorterThanWindow || begin < 0) ? w * begin / d : 0.0;
  // Entries between the end of the window and the end of the history. At either end of the history
  // the remainder is taken off as well, which moves the overview by a fraction of an entry.
  double past = static_cast<double>(v.offset) + (n - v.liveEdge);
  if (begin <= 0 || past <= 0)
    past -= v.remainder;
  double rightShift = (shorterThanWindow || past < 0) ? w * past / d : 0.0;
  g.remainderWidth = w * v.remainder / d;
  if (v.window < v.historyLength)
  {
    // When the history is longer than the window, both edges must move by the same amount, or the
    // overview would be stretched. With shifts of -50 and 0 they become -50 and 50, so the left
    // and right edges both move 50 pixels to the right. The old left value is kept because the
    // second line still needs it.
    const double l = leftShift;
    leftShift = l - rightShift;
    rightShift = rightShift - l;
  }
  g.leftShift = leftShift;
  g.rightShift = rightShift;

  // The window stays inside the control.
  const double width = std::min(w, g.windowRight - g.windowLeft);
  // The width was taken before this, so pushing the window back inside moves it without shrinking
  // it. As the width is at most that of the control, the correction at the right edge cannot push
  // it out at the left again.
  g.windowLeft = std::max(g.windowLeft, left);
  if (control.right - width < g.windowLeft)
    g.windowLeft = control.right - width;
  g.windowRight = g.windowLeft + width;

  // leftShift is subtracted and rightShift added, so a positive value widens the overview on its
  // side. The extra pixel on the right is not counted when the live edge is placed below, whereas
  // remainderWidth is added back there: at offset 0 with the live edge at the end of the history
  // it cancels the shift, and the edge sits exactly on control.right.
  g.overview = RectF(static_cast<float>(left - leftShift), control.top,
                     static_cast<float>(control.right + rightShift + 1.0), control.bottom);
  // Without history there is no live edge to place: it stays at the left.
  g.liveEdgeX = g.hasHistory ? g.overview.left + (control.right + rightShift + g.remainderWidth - g.overview.left) *
                                                     v.liveEdge / n
                             : left;
  return g;
}

// Keeps pointers and references to its arguments, so the display and its series must outlive the
// control. plug, transport and warmingUp may be null, and the methods below check for that. The
// index -1 means that the control is bound to no parameter of its own.
LoggerDisplayControl::LoggerDisplayControl(LoudnessMeter* engine, DisplayProperties& display,
                                           const TransportTracker* transport, IPlugBase* plug, const RectF& rect,
                                           const std::atomic<bool>* warmingUp, const AnimationClock& clock)
    : IControl(rect, -1), GraphsDraw(plug), mEngine(engine), mDisplay(display), mTransport(transport),
      mWarmingUp(warmingUp), mHighlight(clock)
{
  mPlug = plug;
  // Qualified because the constructor argument hides the inherited member of the same name.
  GraphsDraw::engine = engine;
  series = &display.Series();
  mHighlight.SetRange(0.0, 1.0, 0);
  mHighlight.SetEasing(kEaseQuintOut);
  mHighlight.SetForwardDuration(kHighlightInSeconds);
  mHighlight.SetBackwardDuration(kHighlightOutSeconds);
  mHighlight.Register(this, mPlug, false);
}

void LoggerDisplayControl::OnAttached()
{
  mHighlight.Register(this, mPlug, false);
}

// Without a plug every value reads 0.0, which makes DrawOverview choose the loudness view.
double LoggerDisplayControl::Param(int index) const
{
  return mPlug != nullptr ? mPlug->GetParam(index)->Value() : 0.0;
}

// The window length follows the parameters; without a plug it is whatever the display already
// holds.
int LoggerDisplayControl::WindowLength() const
{
  if (mPlug == nullptr)
    return mDisplay.Window();
  return GraphTimeSpan(static_cast<int>(Param(Param::GraphWindowSize)), static_cast<int>(Param(Param::CustomWindowLength)));
}

bool LoggerDisplayControl::TimeCodeMode() const
{
  return mTransport != nullptr && mTransport->Mode() == MeasurementMode::TimeCode;
}

// A copy of the current state, not a live view: after the offset has changed it has to be taken
// again.
GraphWindowView LoggerDisplayControl::CurrentView()
{
  GraphWindowView v;
  v.historyLength = mDisplay.Length();
  v.liveEdge = mDisplay.End();
  v.window = WindowLength();
  // Despite its name this is the scroll offset, the counterpart of the SetLength call in
  // SetOffset. Zero means that the window ends at the live edge.
  v.offset = mDisplay.AnimatedLength();
  v.remainder = mDisplay.Remainder();
  return v;
}

void LoggerDisplayControl::UpdateWindowGeometry()
{
  mGeometry = GraphWindowGeometry::Compute(mDrawRect, CurrentView());
}

// With the graphs, and while its own highlight moves (the graphs may be still then).
bool LoggerDisplayControl::IsDirty()
{
  return mDisplay.GraphsDirty() || mDirty;
}

// Changes the parameter first and then passes the value it actually stored, normalized, to the
// editor, so that controls showing it follow. With no editor open the parameter still changes.
void LoggerDisplayControl::TrackingOff()
{
  if (mPlug == nullptr)
    return;
  IParam* tracking = mPlug->GetParam(Param::GraphTracking);
  const double stored = tracking->Set(tracking->Constrain(0.0));
  if (IGraphics* editor = IGraphics::FromPlug(mPlug))
    editor->SetControlValueByParam(Param::GraphTracking, tracking->ToNormalized(stored));
}

// Applies no limits of its own; the value reaches the display as the caller computed it.
void LoggerDisplayControl::SetOffset(int offset)
{
  mDisplay.SetLength(offset);
}

// A press on the window, widened by a hundredth of the control width on each side, only starts a
// drag. The geometry is refreshed first because the view may have moved since the last Draw.
void LoggerDisplayControl::OnMouseDown(float x, float /*y*/, const MouseModifiers& mod)
{
  if (!mod.left)
    return;
  UpdateWindowGeometry();
  mHitMargin = mDrawRect.W() / 100.f;
  if (x >= mGeometry.windowLeft - mHitMargin && x < mGeometry.windowRight + mHitMargin)
  {
    mWindowDrag = true;
    return;
  }
  // A click beside the window centres it there.
  const GraphWindowView v = CurrentView();
  const double w = mDrawRect.W();
  // The history entry under the pointer; adding leftShift undoes the displacement of the overview.
  const int shift = w > 0.0 ? static_cast<int>(v.historyLength / w * (x - mDrawRect.left + mGeometry.leftShift)) : 0;
  TrackingOff();
  // Half a window is taken off so that the clicked entry lands in the middle. With 1000 entries
  // over 500 pixels, the live edge at 1000 and a window of 200, a click at pixel 100 is entry 200;
  // the offset becomes 700 and the window covers 100 to 300.
  SetOffset(v.liveEdge - v.window / 2 - shift);
}

void LoggerDisplayControl::OnMouseDrag(float /*x*/, float /*y*/, float dx, float /*dy*/, const MouseModifiers& /*mod*/)
{
  if (mWindowDrag)
  {
    // Read before tracking goes off, so the drag continues from the offset on screen and not from
    // the live edge.
    const GraphWindowView v = CurrentView();
    const double w = mDrawRect.W();
    // The same scale as in Compute: the longer of window and history fills the control. With 1000
    // entries over 500 pixels, 3 pixels to the right are 6 entries, and the offset falls by 6
    // because the view moves towards newer data.
    const double span = std::max(v.window, v.historyLength);
    const int moved = w > 0.0 ? static_cast<int>(span / w * dx) : 0;
    // Tracking off first: its change handling puts the view back to the live edge.
    TrackingOff();
    SetOffset(v.offset - moved);
  }
  UpdateWindowGeometry();
  mDisplay.RequestGraphChange();
}

void LoggerDisplayControl::OnMouseUp(float /*x*/, float /*y*/, const MouseModifiers& /*mod*/)
{
  mWindowDrag = false;
  // Lets the host pick up the parameter changes made during the gesture; this also runs after a
  // plain click.
  if (mPlug != nullptr)
    mPlug->HostUpdateDisplay();
}

void LoggerDisplayControl::OnMouseWheel(float /*x*/, float /*y*/, const MouseModifiers& mod, float delta)
{
  if (mod.control)
  {
    // One notch scrolls a tenth of the window back in time.
    const int offset = mDisplay.AnimatedLength() + static_cast<int>(WindowLength() / 10.0 * delta);
    TrackingOff(); // before the offset, which its change handling would reset
    SetOffset(offset);
  }
  else if (mPlug != nullptr)
  {
    // Zoom: a positive notch picks a shorter window, unless the wheel is reversed.
    IParam* zoom = mPlug->GetParam(Param::GraphWindowSize);
    // Works in whole steps: from 3, a delta of 1 leads to 2, or to 4 with the wheel reversed.
    // Constrain then holds the result within the range of the parameter. Unlike scrolling, zooming
    // leaves tracking alone.
    const double current = std::trunc(zoom->Value());
    const double wanted = ParamOn(Param::ReverseMouseWheel) ? current + delta : current - delta;
    const double stored = zoom->Set(zoom->Constrain(wanted));
    if (IGraphics* editor = IGraphics::FromPlug(mPlug))
      editor->SetControlValueByParam(Param::GraphWindowSize, zoom->ToNormalized(stored));
  }
  mDisplay.RequestGraphChange();
}

// Acts only on a change of direction. OnMouseOver calls this for every mouse move, and without the
// check each move would start the animation again.
void LoggerDisplayControl::RunHighlight(bool forward)
{
  if (forward == mHighlightForward)
    return;
  mHighlightForward = forward;
  if (forward)
    mHighlight.StartForward();
  else
    mHighlight.StartBackward();
}

void LoggerDisplayControl::OnMouseOver(float x, float y, const MouseModifiers& /*mod*/)
{
  if (IGraphics* editor = IGraphics::FromPlug(mPlug))
    editor->SetCursorKind(kCursorHand);
  const RectF& r = mHoverRect;
  // The hit margin would otherwise turn an empty rectangle into a small area that reacts to the
  // mouse. DrawWindow leaves such a rectangle when there is no history.
  const bool empty = r.right <= r.left || r.bottom <= r.top;
  const float m = mHitMargin;
  RunHighlight(!empty && x >= r.left - m && x < r.right + m && y >= r.top - m && y < r.bottom + m);
}

void LoggerDisplayControl::OnMouseOut()
{
  if (IGraphics* editor = IGraphics::FromPlug(mPlug))
    editor->SetCursorKind(0);
  RunHighlight(false);
}

// Paints the view chosen by HistogramView: 1 is dynamics, 2 true peak, anything else loudness.
// Coloured backgrounds use the full control and appear even without data, while the curves follow
// the shifted overview and need at least one entry. Later calls paint over earlier ones.
void LoggerDisplayControl::DrawOverview(qg_context& ctx)
{
  const int n = mGeometry.hasHistory ? mDisplay.Length() : 0;
  const RectF& ov = mGeometry.overview;
  const int view = static_cast<int>(Param(Param::HistogramView));
  if (view == 1)
  {
    if (n > 0)
      DrawDynamicsGraph(ctx, 0, n, ov, ov.W(), kOverviewLineWidth, kOverviewSampling);
    return;
  }
  if (view == 2)
  {
    if (ParamOn(Param::TruePeakColoredBackground))
      DrawTruePeakColoredBackground(ctx, mDrawRect);
    if (n > 0)
      DrawTruePeakGraph(ctx, 0, n, ov, kOverviewLineWidth, kOverviewSampling, ParamOn(Param::TruePeakAlerts), true,
                        false);
    return;
  }
  if (ParamOn(Param::LoudnessColoredBackground))
    DrawLoudnessColoredBackground(ctx, mDrawRect);
  if (n <= 0)
    return;
  // The curve with priority is the coloured graph; the other one, when both show, a plain line.
  struct Curve
  {
    bool shown;
    void (GraphsDraw::*graph)(qg_context&, int, int, const RectF&, double, int);
    void (GraphsDraw::*line)(qg_context&, int, int, const RectF&, double, int, bool);
  };
  // Pairing each curve with its two drawing methods lets the priority swap them without repeating
  // the calls below.
  const Curve shortTerm{ParamOn(Param::ShowShortTermGraph), &GraphsDraw::DrawShortTermGraph,
                        &GraphsDraw::DrawShortTermLine};
  const Curve momentary{ParamOn(Param::ShowMomentaryPlot), &GraphsDraw::DrawMomentaryGraph,
                        &GraphsDraw::DrawMomentaryLine};
  const bool momentaryFirst = ParamOn(Param::LoudnessGraphMomentaryPriority);
  const Curve& first = momentaryFirst ? momentary : shortTerm;
  const Curve& second = momentaryFirst ? shortTerm : momentary;
  if (first.shown)
    (this->*first.graph)(ctx, 0, n, ov, kOverviewLineWidth, kOverviewSampling);
  // The second curve is a plain line only beside the first. If momentary has priority but is
  // hidden, short-term still gets the full coloured graph.
  if (second.shown && first.shown)
    (this->*second.line)(ctx, 0, n, ov, kOverviewLineWidth, kOverviewSampling, false);
  else if (second.shown)
    (this->*second.graph)(ctx, 0, n, ov, kOverviewLineWidth, kOverviewSampling);
  if (ParamOn(Param::ShowTruePeakClipping))
    DrawTruePeakGraph(ctx, 0, n, ov, kOverviewLineWidth, kOverviewSampling, true, false, false);
  if (ParamOn(Param::ShowDialogueIndication))
  {
    // A copy, so that nothing done to the bar can alter mGeometry.overview, which ov refers to and
    // the gate line still uses.
    RectF bar = ov;
    DrawDialogueBar(ctx, 0, n, bar, kOverviewSampling, 0);
  }
  if (ParamOn(Param::ShowRelativeGateBar))
    DrawRelativeGateLine(ctx, ov, kOverviewLineWidth);
}

void LoggerDisplayControl::DrawChevrons(qg_context& ctx)
{
  const RectF& r = mDrawRect;
  const double h = r.H();
  const double top = r.top + h / 3.0;
  const double bottom = r.bottom - h / 3.0;
  const double mid = (r.top + r.bottom) / 2.0;
  // tip is the point of the arrow; direction 1 points right and -1 points left, with the arms
  // trailing behind. It only adds to the path, so all arrows share the single stroke at the end.
  const auto chevron = [&](double tip, double direction) {
    ctx.move_to(tip - direction * kChevronWidth, top);
    ctx.line_to(tip, mid);
    ctx.line_to(tip - direction * kChevronWidth, bottom);
  };
  const bool left = mGeometry.AllDataLeft(r);
  const bool right = mGeometry.AllDataRight(r);
  if (!left && !right)
    return;
  ctx.save();
  ctx.new_path();
  if (left)
  {
    chevron(r.left + 5.0, -1.0);
    chevron(r.left + 12.0, -1.0);
  }
  if (right)
  {
    // The right pair moves inwards by one chevron width when the left pair shows too: with the
    // right edge at 500 the tips are at 495 and 488 alone, and at 488 and 481 together.
    const double s = left ? 12.0 : 5.0;
    chevron(r.right - s, 1.0);
    chevron(r.right - s - kChevronWidth, 1.0);
  }
  SetRgba(ctx, 250, 250, 250, 150 / 255.0);
  ctx.set_line_width(2.0);
  ctx.stroke();
  ctx.restore();
}

void LoggerDisplayControl::DrawEndBrackets(qg_context& ctx)
{
  // The stroke is 2 wide and centred on the path, so an inset of 1 keeps all of it inside the
  // clip.
  const double l = mDrawRect.left + 1.0, t = mDrawRect.top + 1.0;
  const double r = mDrawRect.right - 1.0, b = mDrawRect.bottom - 1.0;
  ctx.save();
  ctx.new_path();
  ctx.move_to(l + kBracketStub, t);
  ctx.line_to(l, t);
  ctx.line_to(l, b);
  ctx.line_to(l + kBracketStub, b);
  ctx.move_to(r - kBracketStub, t);
  ctx.line_to(r, t);
  ctx.line_to(r, b);
  ctx.line_to(r - kBracketStub, b);
  SetRgba(ctx, 250, 250, 250, 40 / 255.0);
  ctx.set_line_width(2.0);
  ctx.stroke();
  ctx.restore();
}

// Draws the window rectangle and records it for the hover test, so the highlight reacts to what is
// on screen. Draw calls it last to keep the window above the curves and the selection.
void LoggerDisplayControl::DrawWindow(qg_context& ctx)
{
  const float left = std::max(static_cast<float>(mGeometry.windowLeft), mDrawRect.left + 1.f);
  const float right = std::min(static_cast<float>(mGeometry.windowRight), mDrawRect.right - 1.f);
  const float top = mDrawRect.top, bottom = mDrawRect.bottom;
  // Stored before the minimum width is applied, so the hover area follows the true window and not
  // the widened one.
  mHoverRect = RectF(left, top, right, bottom);
  const float cx = (left + right) / 2.f, cy = (top + bottom) / 2.f;
  // Never narrower than 4 pixels.
  mInnerRect = RectF(std::min(left + 1.f, cx - 2.f), std::min(top + 1.f, cy), std::max(right - 1.f, cx + 2.f),
                     std::max(bottom - 1.f, cy));
  const double a = mHighlight.GetValue();
  const RectF& in = mInnerRect;
  ctx.save();
  ctx.new_path();
  ctx.rounded_rectangle(in.left, in.top, in.W(), in.H(), 1.0, 1.0, 1.0, 1.0);
  // The highlight runs from 0 to 1 and raises the fill from 0.2 to 0.4 and the frame from 0.4 to
  // 0.6. The fill preserves the path because the stroke uses it again.
  SetRgba(ctx, 250, 250, 250, WindowAlpha(0.2 + 0.2 * a));
  ctx.fill_preserve();
  SetRgba(ctx, 250, 250, 250, WindowAlpha(0.4 + 0.2 * a));
  ctx.set_line_width(2.0);
  ctx.stroke();
  ctx.restore();
}

void LoggerDisplayControl::Draw(IGraphics& graphics)
{
  qg_context* ctx = graphics.GetContext();
  if (ctx == nullptr)
    return;
  const RectF& r = mDrawRect;
  ctx->reset_clip();
  ctx->clip_rect(r.left, r.top, r.W(), r.H());
  mHitMargin = r.W() / 100.f;
  const int window = WindowLength();
  // The display must know the window length before UpdateWindowGeometry reads the offset and
  // lengths back from it.
  mDisplay.SetWindowLength(window);
  UpdateWindowGeometry();
  const bool timeCode = TimeCodeMode();
  const int n = mGeometry.hasHistory ? mDisplay.Length() : 0;

  // The curve ends at the live edge, except in TIME CODE mode.
  ctx->save();
  // In TIME CODE mode entries to the right of the live edge stay visible. Otherwise the clamp
  // keeps the clip width from going negative when the edge lies outside the control. The clip is
  // restored right after the curves, so the shading that follows is not cut there.
  const double clipRight = timeCode ? r.right : std::clamp(mGeometry.liveEdgeX, static_cast<double>(r.left),
                                                           static_cast<double>(r.right));
  ctx->clip_rect(r.left, r.top, clipRight - r.left, r.H());
  DrawOverview(*ctx);
  ctx->restore();
  if (n > 0)
  {
    DrawStateShading(*ctx, 0, n, mGeometry.overview, kOverviewSampling, false);
    if (timeCode)
      DrawWarmUpShading(*ctx, 0, n, mGeometry.overview, kOverviewSampling);
  }

  // The live edge while the window is away from it.
  mLiveEdgeDrawn = n > 0 && mDisplay.AnimatedLength() != 0 && mGeometry.liveEdgeX + 0.75 < r.right;
  mLiveEdgeRed = false;
  if (mLiveEdgeDrawn)
  {
    const bool stopped = mTransport != nullptr && !mTransport->Running();
    // Relaxed order is enough here: the flag only selects a colour, and no other data is read on
    // the strength of it.
    const bool warming = mWarmingUp != nullptr && mWarmingUp->load(std::memory_order_relaxed);
    mLiveEdgeRed = timeCode && (stopped || warming);
    ctx->save();
    ctx->new_path();
    ctx->move_to(mGeometry.liveEdgeX, r.bottom);
    ctx->line_to(mGeometry.liveEdgeX, r.top);
    if (mLiveEdgeRed)
      SetRgba(*ctx, 200, 25, 25, 1.0);
    else
      SetRgba(*ctx, 246, 182, 64, 1.0);
    ctx->set_line_width(1.5);
    ctx->stroke();
    ctx->restore();
  }

  DrawChevrons(*ctx);
  DrawEndBrackets(*ctx);

  const RectF selection =
      GraphSelection::SelectionRect(mGeometry.overview, 0, n, static_cast<int>(std::trunc(Param(Param::SelectionStart))),
                                    static_cast<int>(std::trunc(Param(Param::SelectionEnd))));
  // An all-zero rectangle stands for no selection, and then neither fill nor frame is drawn.
  if (!selection.IsAllZero())
  {
    graphics.FillRect(kSelectionFill, selection);
    graphics.DrawRect(kSelectionFrame, selection, 1.f);
  }
  DrawWindow(*ctx);
}
