/*
 * Draws the resize corner as a triangle filled with a linear gradient, whose opaque share follows
 * a hover animation. The hover events only set the animation's direction; DrawHandle reads its
 * current value, between 0.5 and 1.0, at each draw.
 */
#include "meter/editor/GUIResizeCustomized.h"

#include "WDL/IPlug/IPlugBase.h"
#include "WDL/IPlug/graphics/IGraphics.h"
#include "qgraphics/qg_context.h"
#include "qgraphics/qg_paint.h"

namespace
{
constexpr double kHoverSeconds = 0.3;
constexpr const char* kTooltip =
    "Resize the window. Hold CTRL + ALT key and click and drag to smoothly scale the GUI.";
} // namespace

GUIResizeCustomized::GUIResizeCustomized(IPlugBase* plug, IGraphics* graphics, const AnimationClock& clock)
    : IGraphicsResize(plug, graphics), mHover(clock)
{
  SetTooltip(kTooltip);
  mHover.SetRange(0.5, 1.0, 0);
  mHover.SetEasing(kEaseQuintOut);
  mHover.SetForwardDuration(kHoverSeconds);
  mHover.SetBackwardDuration(kHoverSeconds);
  mHover.Register(this, plug, false);
}

GUIResizeCustomized::~GUIResizeCustomized() = default;

void GUIResizeCustomized::OnHoverStart()
{
  // Covers a registration in the constructor that did not take.
  if (!mHover.IsRegistered())
    mHover.Register(this, GetPlug(), false);
  mHover.RunForward();
}

void GUIResizeCustomized::OnHoverEnd()
{
  mHover.RunBackward();
}

void GUIResizeCustomized::DrawHandle(IGraphics& graphics, const RectF& rect)
{
  qg_context* ctx = graphics.GetContext();
  if (ctx == nullptr || rect.IsAllZero())
    return;
  const IPlugBase* plug = GetPlug();
  const IParam* theme = plug != nullptr ? plug->GetParam(kThemeParam) : nullptr;
  // Names the handle's own colour, not the theme. A missing parameter counts as off.
  const bool light = (theme != nullptr && theme->Value() >= 0.5) || mTooltipBar;
  const double r = light ? 250 / 255.0 : 29 / 255.0;
  const double g = light ? 250 / 255.0 : 31 / 255.0;
  const double b = light ? 250 / 255.0 : 35 / 255.0;
  const double v = mHover.GetValue();

  // Runs from the bottom-right corner (0) to the rect's centre (1), which lies on the triangle's
  // long side. At rest v is 0.5: opaque for half the way, then fading to 0.25. At v = 1.0 no fade
  // is left.
  qg_paint gradient = qg_paint::create_linear(rect.right, rect.bottom, (rect.left + rect.right) / 2,
                                              (rect.top + rect.bottom) / 2);
  gradient.add_color_stop(v, r, g, b, 1.0);
  gradient.add_color_stop(1.0, r, g, b, 0.25);
  ctx->save();
  ctx->set_antialias(false);
  ctx->set_source(gradient);
  ctx->new_path();
  ctx->move_to(rect.left, rect.bottom);
  ctx->line_to(rect.right, rect.bottom);
  ctx->line_to(rect.right, rect.top);
  ctx->close_path();
  ctx->fill();
  ctx->new_path();
  ctx->restore();
}
