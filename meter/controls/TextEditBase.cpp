/*
 * Draws the pencil and highlight that mark a text field as editable, and opens the typing over it.
 * Init has to come first: it gives the animations their ranges and durations and stores the owner,
 * without which BeginTextEntry does nothing. Drawing only reads the animations' values.
 */
#include "meter/controls/TextEditBase.h"

#include <algorithm>

#include "WDL/IPlug/graphics/Easing.h"
#include "WDL/IPlug/graphics/IControl.h"
#include "WDL/IPlug/graphics/IGraphics.h"
#include "qgraphics/TextStyle.h"
#include "qgraphics/qg_context.h"

namespace
{
void Setup(ControlAnimation& animation, double from, double to, double forwardSeconds)
{
  animation.SetRange(from, to, 0);
  animation.SetEasing(kEaseQuintOut);
  animation.SetForwardDuration(forwardSeconds);
  animation.SetBackwardDuration(0.6);
}
} // namespace

void TextEditBase::Init(IPlugBase* plug, IControl* owner)
{
  mOwner = owner;
  Setup(mPencil, kPencilRestAngle, kPencilHoverAngle, 0.3);
  Setup(mHoverHighlight, 0.0, kHighlightOpacity, 0.3);
  Setup(mEditingHighlight, 0.0, kHighlightOpacity, 0.0);
  for (ControlAnimation* a : {&mPencil, &mHoverHighlight, &mEditingHighlight})
    a->Register(owner, plug, false);
}

void TextEditBase::DrawEditIndicator(qg_context& ctx, const RectF& rect, float widen)
{
  const double T = rect.top, B = rect.bottom;
  // The pencil is sized from the field's height: 30 units give s = 10, so a body 3 wide and 10
  // high, then a gap of 1.5 and a tip 2.5 high.
  const double s = (B - T) / 3.0;
  const double cy = (T + B) / 2.0;
  const double px = rect.right - 6.0;
  ctx.save();
  // Moving the origin to the pencil's middle, turning and moving back makes the tilt pivot there
  // and not on the canvas origin. The restore below ends the tilt before the highlight box is
  // drawn.
  ctx.translate(px + 1.5, cy);
  ctx.rotate(mPencil.GetValue());
  ctx.translate(-(px + 1.5), -cy);
  ctx.set_source_rgba(250 / 255.0, 250 / 255.0, 250 / 255.0, 1.0);
  ctx.new_path();
  ctx.rounded_rectangle(px, cy - s / 2.0, 3.0, s, 1.0, 1.0, 1.0, 1.0);
  ctx.fill();
  ctx.new_path();
  const double tipTop = cy + s / 2.0 + 1.5;
  ctx.move_to(px, tipTop);
  ctx.line_to(px + 1.5, tipTop + s / 4.0);
  ctx.line_to(px + 3.0, tipTop);
  ctx.close_path();
  ctx.fill();
  ctx.new_path();
  ctx.restore();

  // The stronger highlight is taken and not the sum, so hovering while typing does not double the
  // opacity to 0.2.
  const double alpha = std::max(mEditingHighlight.GetValue(), mHoverHighlight.GetValue());
  ctx.set_source_rgba(250 / 255.0, 250 / 255.0, 250 / 255.0, alpha);
  ctx.new_path();
  ctx.rounded_rectangle(rect.left - widen, T, rect.right - rect.left + 2.0 * widen, B - T, 2.0, 2.0, 2.0,
                        2.0);
  ctx.fill();
  ctx.new_path();
}

void TextEditBase::BeginTextEntry(float fontSize, const RectF& rect, const std::string& text)
{
  if (mOwner == nullptr)
    return;
  const TextStyle style("OpenSans-SemiBold", fontSize, ColorARGB(255, 29, 31, 35), TextStyle::kLeft,
                        TextStyle::kMiddle);
  mOwner->SetTextStyle(style);
  if (IGraphics* graphics = mOwner->GetGUI())
    graphics->CreateTextEntry(mOwner, style, rect, mOwner->GetTextEntryLength(), text.c_str());
  mOwner->SetDirty(false);
}
