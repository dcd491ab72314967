/*
 * Helpers for controls that choose one entry of a list held in a plug-in parameter: reading the
 * index, writing a chosen one back, and the animation, cursor, hit-test and drawing steps around
 * that. They keep no state of their own and act on what the caller passes in.
 */
#include "meter/controls/SelectionControlSupport.h"

#include "WDL/IPlug/IParam.h"
#include "WDL/IPlug/IPlugBase.h"
#include "WDL/IPlug/graphics/IControl.h"
#include "WDL/IPlug/graphics/IGraphics.h"
#include "meter/core/ListIndex.h"
#include "qgraphics/qg_context.h"

#include <numbers>

namespace selection
{
namespace
{
constexpr int kSourceEditor = 2;
}

void SetUp(ControlAnimation& animation, double forwardSeconds, double backwardSeconds, int easing,
           bool restAtOne)
{
  animation.SetRange(0.0, 1.0, restAtOne ? 1 : 0);
  animation.SetEasing(easing);
  animation.SetForwardDuration(forwardSeconds);
  animation.SetBackwardDuration(backwardSeconds);
}

void Register(ControlAnimation& animation, IControl* owner, bool settle)
{
  if (!animation.IsRegistered())
    animation.Register(owner, nullptr, settle);
}

void ShowPointer(IControl& control, bool over)
{
  if (IGraphics* editor = control.GetGUI())
    editor->SetCursorKind(over ? kCursorHand : kCursorArrow);
}

void SetToZero(ControlAnimation& animation)
{
  animation.StartBackward();
  AnimationRun& run = animation.GetBackwardRun();
  run.remainingDelayMs = 0.0;
  // With no delay left and the elapsed time equal to the full duration, the run is already at its
  // end, so the update below lands the value there instead of starting a fade.
  run.elapsedMs = run.durationMs;
  animation.Update(false);
}

int SelectedIndex(const IPlugBase& plug, int paramIdx, int count)
{
  const IParam* param = plug.GetParam(paramIdx);
  return param == nullptr ? 0 : ListIndex(param->Value(), count);
}

void Commit(IPlugBase& plug, int paramIdx, int index)
{
  IParam* param = plug.GetParam(paramIdx);
  if (param == nullptr)
    return;
  const double stored = param->Set(param->Constrain(static_cast<double>(index)));
  // The host gets the value that Set returned, normalised, and not the raw index, so it hears the
  // constrained choice.
  plug.HostSetParamValue(paramIdx, param->ToNormalized(stored));
  plug.HandleParamChange(paramIdx, kSourceEditor);
}

bool Hits(const RectF& rect, float x, float y)
{
  return !rect.IsAllZero() && rect.left <= x && x < rect.right && rect.top <= y && y < rect.bottom;
}

void SetColor(qg_context& ctx, const ColorARGB& color, double alpha)
{
  ctx.set_source_rgba(color.r / 255.0, color.g / 255.0, color.b / 255.0, alpha);
}

void FillDisc(qg_context& ctx, double cx, double cy, double radius)
{
  ctx.new_path();
  ctx.arc(cx, cy, radius, 0.0, 2.0 * std::numbers::pi);
  ctx.fill();
}
} // namespace selection
