/*
 * Runs a modal window as a bracket of two marker controls. On attaching, the end marker searches
 * down the control list for its start and hands it the index range. Each tick of the start reads
 * the bound parameter, runs the open animation towards it and passes the resulting closed state to
 * the controls in that range. In a draw the start changes transform, opacity and graphics state,
 * the members draw under those changes, and the end takes them back, with the start's mDrew flag
 * saying whether there is anything to take back. An end marker must therefore be attached after
 * its start and members.
 */
#include "meter/editor/QuorvanWindows.h"

#include "WDL/IPlug/IPlugBase.h"
#include "WDL/IPlug/graphics/IGraphics.h"
#include "meter/controls/ControlAnimationSteps.h"
#include "qgraphics/qg_context.h"
#include "qgraphics/qgraphics_shadow.h"

#include <cmath>
#include <utility>

namespace
{
constexpr int kCursorArrow = 0;
constexpr int kCursorHand = 11;
constexpr float kCloseBoxHeight = 30.f;
constexpr float kSlide = 30.f;

const ColorARGB kVeil(153, 26, 28, 32);
const ColorARGB kPanelOutline(51, 29, 31, 35);
const ColorARGB kCross(255, 250, 250, 250);

void SetSource(qg_context& ctx, const ColorARGB& c)
{
  ctx.set_source_rgba(c.r / 255.0, c.g / 255.0, c.b / 255.0, c.a / 255.0);
}

bool Inside(const RectF& r, float x, float y)
{
  // Half open: a point on the right or bottom edge is outside, so an empty rect holds no point.
  return !r.IsAllZero() && x >= r.left && x < r.right && y >= r.top && y < r.bottom;
}

// The editor in base units: the window's pixels over the DPI scale and the GUI scale.
RectF EditorRect(const IGraphics& graphics)
{
  // A scale of zero or less counts as 1, which keeps the divisions below defined.
  const float dpi = graphics.GetDpiScale() > 0 ? graphics.GetDpiScale() : 1.f;
  const float gui = graphics.GetGuiScale() > 0 ? graphics.GetGuiScale() : 1.f;
  // Cut to whole units after each division: 1501 pixels at a DPI scale of 2 and a GUI scale of 1.5
  // give 750, then 500.
  const int width = static_cast<int>(static_cast<int>(graphics.GetWindowPixelWidth() / dpi) / gui);
  const int height = static_cast<int>(static_cast<int>(graphics.GetWindowPixelHeight() / dpi) / gui);
  return RectF(0, 0, static_cast<float>(width), static_cast<float>(height));
}

void SetUpRun(ControlAnimation& animation)
{
  // Hover and theme share the window's 0 to 1 range and its two durations, so Draw can use all
  // three values directly as blend amounts.
  SetUpAnimation(animation, 0.0, 1.0, kEaseQuintOut, QuorvanWindowStart::kOpenSeconds,
                 QuorvanWindowStart::kCloseSeconds);
}
} // namespace

// Index -1 means no parameter: the tick and the close box then skip the parameter, and the window
// moves through Hide alone.
QuorvanWindowStart::QuorvanWindowStart(const RectF& rect, CloseCallback callback, const AnimationClock& clock)
    : QuorvanWindowStart(rect, -1, std::move(callback), clock)
{
}

QuorvanWindowStart::QuorvanWindowStart(const RectF& rect, int paramIdx, CloseCallback callback,
                                       const AnimationClock& clock)
    : IControl(rect, paramIdx), mCallback(std::move(callback)), mOpen(clock), mHover(clock), mTheme(clock)
{
  // A quick second click on the close box is a press, not a lost double click.
  SetDblAsSingleClick(true);
  SetUpRun(mOpen);
  SetUpRun(mHover);
  SetUpRun(mTheme);
  // Stays set until a tick after pairing finds the open amount above 0.
  mHidden = true;
}

QuorvanWindowStart::~QuorvanWindowStart() = default;

void QuorvanWindowStart::RegisterAnimations()
{
  // Pointers, so that the member animations themselves are registered and not copies.
  for (ControlAnimation* animation : {&mOpen, &mHover, &mTheme})
    RegisterOnce(*animation, this);
}

void QuorvanWindowStart::OnAttached()
{
  RegisterAnimations();
}

void QuorvanWindowStart::SetMemberRange(int startIndex, int endIndex)
{
  // Both ends are inclusive and are the markers' own indices, so the range covers the markers too.
  mStartIndex = startIndex;
  mEndIndex = endIndex;
}

void QuorvanWindowStart::Hide(bool hidden)
{
  // Only starts the run; the tick sets the members' and the marker's own hidden flags.
  if (hidden)
    mOpen.RunBackward();
  else
    mOpen.RunForward();
}

void QuorvanWindowStart::SetHiddenFlag(bool hidden)
{
  // Writes mHidden directly, since Hide on this class starts a run instead. A change redraws the
  // whole editor because the veil covers all of it.
  if (mHidden == hidden)
    return;
  mHidden = hidden;
  if (IGraphics* graphics = GetGUI())
    graphics->SetAllControlsDirty(false);
}

void QuorvanWindowStart::OnTick()
{
  IPlugBase* plug = GetPlug();
  if (const IParam* theme = plug != nullptr ? plug->GetParam(kThemeParam) : nullptr)
  {
    if (theme->Value() >= 0.5)
      mTheme.RunForward();
    else
      mTheme.RunBackward();
  }
  // Refreshed at each tick so the veil follows a resized or rescaled editor.
  if (IGraphics* graphics = GetGUI())
    mDrawRect = EditorRect(*graphics);
  // A bound parameter wins over Hide calls from elsewhere, which last until the next tick. A value
  // of 0.5 opens, 0.49 closes.
  if (GetParamIdx() >= 0 && plug != nullptr)
    if (const IParam* bound = plug->GetParam(GetParamIdx()))
      Hide(bound->Value() < 0.5);

  IGraphics* graphics = GetGUI();
  if (mStartIndex < 0 || graphics == nullptr)
    return;
  // Closed means exactly 0, so the members stay visible through the whole closing fade.
  const bool closed = mOpen.GetValue() == 0.0;
  for (int i = mStartIndex; i <= mEndIndex && i < graphics->GetControlCount(); ++i)
  {
    // A member that hides itself in an open window gets Hide(false) at the next tick. The end
    // marker is in the range as well but ignores Hide.
    IControl* control = graphics->GetControl(i);
    if (control == this)
      SetHiddenFlag(closed);
    else if (control->IsHidden() != closed)
      control->Hide(closed);
  }
}

bool QuorvanWindowStart::IsHit(float, float)
{
  // The position is ignored, so an open window is hit over the whole editor. The usual quint-out
  // curve, 1 - (1 - p)^5, passes 0.999 at about three quarters of the run.
  return mOpen.GetValue() > 0.999;
}

void QuorvanWindowStart::OnMouseDown(float x, float y, const MouseModifiers&)
{
  if (!Inside(mCloseBox, x, y))
    return; // swallowed: nothing under an open window reacts
  // Reset here because OnMouseOut does nothing once the closing run has brought the open amount to
  // 0.999 or less.
  mHover.RunBackward();
  if (IGraphics* graphics = GetGUI())
    graphics->SetCursorKind(kCursorArrow);
  // Straight into the parameter: closing a window is no edit the host hears of.
  if (IPlugBase* plug = GetPlug(); plug != nullptr && GetParamIdx() >= 0)
    if (IParam* bound = plug->GetParam(GetParamIdx()))
      bound->Set(0.0);
  // Runs after the parameter is set to 0. Without a bound parameter nothing here starts the
  // closing run, so that is left to the callback.
  if (mCallback)
    mCallback(this);
}

void QuorvanWindowStart::OnMouseOver(float x, float y, const MouseModifiers&)
{
  IGraphics* graphics = GetGUI();
  if (Inside(mCloseBox, x, y))
  {
    mHover.RunForward();
    if (graphics != nullptr)
      graphics->SetCursorKind(kCursorHand);
  }
  else if (mOpen.GetValue() > 0.999)
  {
    mHover.RunBackward();
    if (graphics != nullptr)
      graphics->SetCursorKind(kCursorArrow);
  }
}

void QuorvanWindowStart::OnMouseOut()
{
  if (mOpen.GetValue() <= 0.999)
    return;
  mHover.RunBackward();
  if (IGraphics* graphics = GetGUI())
    graphics->SetCursorKind(kCursorArrow);
}

void QuorvanWindowStart::Draw(IGraphics& graphics)
{
  qg_context* ctx = graphics.GetContext();
  if (ctx == nullptr)
    return;
  const double v = mOpen.GetValue();
  const double t = mTheme.GetValue();
  const double h = mHover.GetValue();
  ColorAdjustStack* stack = GetColorAdjustStack();
  const auto colour = [this](const ColorARGB& c) { return ThroughColorStack(c); };

  graphics.PushTransform();
  ctx->save();
  // Stays false after the early return above, so the end marker then has nothing to undo.
  mDrew = true;
  if (stack != nullptr)
  {
    stack->Push();
    // Multiplied, not set: half open inside a stack entry at 0.8 gives 0.4.
    stack->Top().opacity *= static_cast<float>(v);
  }
  ctx->top().opacity *= v;

  // The panel is the target rect less 40 units a side: 0 to 800 becomes 40 to 760.
  mPanel = RectF(mTargetRect.left + kInset, mTargetRect.top + kInset, mTargetRect.right - kInset,
                 mTargetRect.bottom - kInset);
  // With a clip in force the veil could be cut short of the editor's edges.
  ctx->reset_clip();
  const RectF editor = EditorRect(graphics);
  SetSource(*ctx, colour(kVeil));
  ctx->new_path();
  ctx->rectangle(editor.left, editor.top, editor.W(), editor.H());
  ctx->fill();

  ShadowStyle shadow;
  // The shadow takes its fade from the stack entry changed above: 0.5 there gives 0.15.
  shadow.opacity = (stack != nullptr ? stack->Top().opacity : 1.f) * 0.3f;
  shadow.size = 40.f;
  shadow.distance = 0.f;
  shadow.angle = 90.f;
  shadow.DrawRectShadow(graphics, mPanel, 5.f);

  // Blends from (97, 109, 116) at theme 0 to (75, 78, 81) at 1. The casts drop fractions: at 0.5
  // it is (86, 94, 99).
  const ColorARGB panel(255, 97 - static_cast<int>(22 * t), 109 - static_cast<int>(31 * t),
                        116 - static_cast<int>(35 * t));
  SetSource(*ctx, colour(panel));
  ctx->new_path();
  ctx->rounded_rectangle(mPanel.left, mPanel.top, mPanel.W(), mPanel.H(), 5, 5, 5, 5);
  ctx->fill();
  SetSource(*ctx, colour(kPanelOutline));
  ctx->set_line_width(1.0);
  ctx->new_path();
  ctx->rounded_rectangle(mPanel.left, mPanel.top, mPanel.W(), mPanel.H(), 5, 5, 5, 5);
  ctx->stroke();

  // 45 by 30 units in the panel's top right corner. The mouse handlers test this stored rect, so
  // they follow the geometry last drawn.
  mCloseBox = RectF(mPanel.right - 1.5f * kCloseBoxHeight, mPanel.top, mPanel.right, mPanel.top + kCloseBoxHeight);
  const ColorARGB box(255, 201 + static_cast<int>(54 * h), 120 + static_cast<int>(58 * h),
                      120 + static_cast<int>(58 * h));
  SetSource(*ctx, colour(box));
  ctx->new_path();
  // Only the corner shared with the panel is rounded.
  ctx->rounded_rectangle(mCloseBox.left, mCloseBox.top, mCloseBox.W(), mCloseBox.H(), 0, 5, 0, 0);
  ctx->fill();
  const double cx = (mCloseBox.left + mCloseBox.right) / 2;
  SetSource(*ctx, colour(kCross));
  ctx->set_line_width(2.0);
  ctx->set_miter_limit(10.0);
  ctx->new_path();
  ctx->move_to(cx - 5, mCloseBox.top + 10);
  ctx->line_to(cx + 5, mCloseBox.bottom - 10);
  ctx->move_to(cx + 5, mCloseBox.top + 10);
  ctx->line_to(cx - 5, mCloseBox.bottom - 10);
  ctx->stroke();

  // The members slide down into place while the window opens; the panel stays.
  AffineMatrix transform = graphics.GetTransform();
  // The offset is -30 at v = 0, -15 at 0.5 and 0 when open. It must come after the panel's
  // drawing, or the panel would slide too.
  transform.Multiply(AffineMatrix::Translation(0.0, kSlide * v - kSlide));
  graphics.SetTransform(transform);
}

QuorvanWindowEnd::QuorvanWindowEnd(const RectF& rect) : IControl(rect) {}

QuorvanWindowEnd::~QuorvanWindowEnd() = default;

void QuorvanWindowEnd::OnAttached()
{
  // Cleared first, so a repeated attach that finds no start keeps no old pairing.
  mStartIndex = -1;
  mOwnIndex = -1;
  mStart = nullptr;
  IGraphics* graphics = GetGUI();
  if (graphics == nullptr)
    return;
  // The nearest start marker below this one: a later window pairs with its own start.
  for (int i = graphics->GetControlCount() - 1; i >= 1; --i)
  {
    // Controls above this one are passed over until it finds itself; the first start below then
    // wins. Windows must not be nested, or an outer end would pair with the inner start.
    IControl* control = graphics->GetControl(i);
    if (mOwnIndex < 0)
    {
      if (control == this)
        mOwnIndex = i;
      continue;
    }
    if (auto* start = dynamic_cast<QuorvanWindowStart*>(control))
    {
      mStartIndex = i;
      // Not owned: the start must live as long as this marker ticks and draws.
      mStart = start;
      start->SetMemberRange(mStartIndex, mOwnIndex);
      return;
    }
  }
}

void QuorvanWindowEnd::OnTick()
{
  mTargetRect = RectF();
  // Drawn whenever its start is: both cover the whole editor, so no redraw region can take the
  // start without the end that undoes its fade and slide.
  if (mStart != nullptr)
    mDrawRect = mStart->GetDrawRect();
}

void QuorvanWindowEnd::Hide(bool)
{
  // Never hidden: it must always close what its start opened.
}

void QuorvanWindowEnd::Draw(IGraphics& graphics)
{
  if (mStart == nullptr || !mStart->Drew())
    return;
  if (ColorAdjustStack* stack = GetColorAdjustStack())
    stack->Pop();
  if (qg_context* ctx = graphics.GetContext())
    ctx->top().opacity = 1.0;
  graphics.PopState();
  // Cleared so that a later pass in which the start did not draw takes nothing back twice.
  mStart->ClearDrew();
}

QuorvanTransparentWindow::QuorvanTransparentWindow(const RectF& rect) : IControl(rect) {}

void QuorvanTransparentWindow::Draw(IGraphics&)
{
  // Takes no mouse once drawn; its draw rect widens every redraw that touches it.
  mTargetRect = RectF();
}
