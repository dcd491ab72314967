/*
 * Gives four kinds of checkbox their click behaviour over one shared drawing function. What is
 * drawn is the bound parameter; the classes differ in where the setting is kept and who hears of a
 * change. The store-backed ones write the key and bring the parameter into line through
 * StoreChecked, while the other two change the parameter and then save it. A process-wide counter
 * keeps several editors from reporting the same surface failure twice.
 */
#include "meter/controls/Checkboxes.h"

#include "WDL/IPlug/IParam.h"
#include "WDL/IPlug/IPlugBase.h"
#include "WDL/IPlug/graphics/IGraphics.h"
#include "common/SettingsStore.h"
#include "meter/controls/ControlDrawing.h"
#include "meter/controls/ToggleRule.h"
#include "meter/core/ParameterIndex.h"
#include "meter/core/SettingsStores.h"
#include "qgraphics/qg_backend.h"
#include "qgraphics/qg_context.h"

#include <atomic>

namespace
{
constexpr double kGreyedBrightness = 0.7;
constexpr int kSourceHost = 0;
constexpr const char* kInfoTitle = "Info";
constexpr const char* kErrorTitle = "Error";

// Shown at most once per process, whichever editor meets the failure first.
std::atomic<int> gSurfaceFailureReports{0};

// Null without a plug-in as well as when the plug-in returns no parameter for the index, so one
// test covers both cases for the callers.
IParam* BoundParam(const IControl& control)
{
  IPlugBase* plug = control.GetPlug();
  return plug != nullptr ? plug->GetParam(control.GetParamIdx()) : nullptr;
}

// The drawing every checkbox shares: greyed without colour, the check following the parameter.
void DrawCheckbox(IControl& control, MaterialCheckboxDesign& design, IGraphics& graphics)
{
  qg_context* ctx = graphics.GetContext();
  if (ctx == nullptr)
    return;
  const bool greyed = control.IsGrayed();
  if (greyed)
  {
    // The factors multiply what the context already holds, so an outer dimming is kept: a
    // brightness of 0.5 becomes 0.35. Saturation ends at 0 whatever it was. The look is ended
    // after the design has drawn.
    ctx->top().saturation *= 0.0;
    ctx->top().brightness *= kGreyedBrightness;
  }
  const IParam* param = BoundParam(control);
  // The design is told the state before it draws; a missing parameter shows as unchecked.
  design.FollowChecked(param != nullptr && param->Value() >= 0.5);
  design.Draw(control.GetPlug(), &control, *ctx, control.GetDrawRect());
  if (greyed)
    EndGreyedLook(*ctx);
}
} // namespace

// ---- ParameterCheckbox ----

ParameterCheckbox::ParameterCheckbox(IPlugBase* plug, const RectF& rect, int paramIdx, const AnimationClock& clock)
    : IControl(rect, paramIdx), MaterialCheckboxDesign(clock)
{
  mPlug = plug;
  SetDblAsSingleClick(true);
}

double ParameterCheckbox::ParamValue() const
{
  const IParam* param = BoundParam(*this);
  return param != nullptr ? param->Value() : 0.0;
}

void ParameterCheckbox::StoreChecked(bool checked)
{
  IParam* param = BoundParam(*this);
  if (param == nullptr)
    return;
  param->Set(param->Constrain(checked ? 1.0 : 0.0));
  // Keeps the control's own value equal to the parameter. SetDirty(true) sends that value on, so a
  // stale one would undo the change just made.
  mValue = param->GetNormalized();
}

void ParameterCheckbox::OnMouseDown(float, float, const MouseModifiers&)
{
  if (BoundParam(*this) == nullptr)
    return;
  // The new state comes from the parameter, not from the control's value, so a change made
  // elsewhere is toggled correctly. Saving comes last, when the new value is in place.
  StoreChecked(ParamValue() < 0.5);
  SetDirty(true);
  SaveGlobalParameter(mPlug, mParamIdx);
}

void ParameterCheckbox::OnMouseOver(float, float, const MouseModifiers&)
{
  HoverIn(*this);
}

void ParameterCheckbox::OnMouseOut()
{
  HoverOut(*this);
}

void ParameterCheckbox::Draw(IGraphics& graphics)
{
  DrawCheckbox(*this, *this, graphics);
}

// ---- ParameterCheckboxGlobal ----

ParameterCheckboxGlobal::ParameterCheckboxGlobal(IPlugBase* plug, SettingsStore* store, const RectF& rect,
                                                 int paramIdx, const std::string& key, const AnimationClock& clock)
    : ParameterCheckbox(plug, rect, paramIdx, clock), mStore(store), mKey(key)
{
}

// Without a store the parameter keeps its value.
void ParameterCheckboxGlobal::LoadFromSettings()
{
  if (mStore != nullptr)
    StoreChecked(mStore->GetBool(kSettingsSection, mKey, mDefault));
}

void ParameterCheckboxGlobal::OnMouseDown(float, float, const MouseModifiers&)
{
  if (mStore == nullptr || BoundParam(*this) == nullptr)
    return;
  // The reload matters when the key was changed elsewhere: with the key on and the parameter still
  // at 0, the parameter first becomes 1 and the click then stores off. Without it the click would
  // store on again and change nothing.
  LoadFromSettings();
  const bool checked = ParamValue() < 0.5;
  StoreChecked(checked);
  mStore->SetBool(kSettingsSection, mKey, checked);
  // Only redrawn: the store is the setting, nothing is reported.
  SetDirty(false);
}

// ---- GUIHardwareAccerelation ----

GUIHardwareAccerelation::GUIHardwareAccerelation(SettingsStore* store, IPlugBase* plug, const RectF& rect,
                                                 const AnimationClock& clock)
    : ParameterCheckbox(plug, rect, Param::GpuRendering, clock), mStore(store)
{
}

void GUIHardwareAccerelation::LoadFromSettings()
{
  // The default of on has to match the other reads of this key. A store without the key then
  // counts as on everywhere, and the first click stores off.
  if (mStore != nullptr)
    StoreChecked(mStore->GetBool(kSettingsSection, kKey, true));
}

void GUIHardwareAccerelation::OnMouseDown(float, float, const MouseModifiers&)
{
  if (mStore == nullptr)
    return;
  // Toggles the key itself and only then mirrors it, so the store decides even when the parameter
  // differs or is missing.
  mStore->SetBool(kSettingsSection, kKey, !mStore->GetBool(kSettingsSection, kKey, true));
  LoadFromSettings();
  SetDirty(false);
  if (mGraphics != nullptr)
    mGraphics->ShowMessageBox(kReloadMessage, kInfoTitle, kBoxOk, nullptr);
}

void GUIHardwareAccerelation::OnAttached()
{
  qg_backend* backend = mGraphics != nullptr ? mGraphics->GetBackend() : nullptr;
  if (backend == nullptr || mStore == nullptr)
    return;
  // The key is turned into a back end kind only on attaching. A click in an open editor therefore
  // leaves the kind as it is, which is why the click asks for a reload.
  backend->kind = mStore->GetBool(kSettingsSection, kKey, true) ? qg_backend::kGpu : qg_backend::kImageSection;
}

void GUIHardwareAccerelation::OnSurfaceReady(bool ready)
{
  // Silent when the surface works, when there is no editor to show a box, or when the parameter is
  // off and the GPU is not in question.
  if (ready || mGraphics == nullptr || ParamValue() < 0.5)
    return;
  int none = 0;
  // Only the caller that changes the counter from 0 to 1 goes on; the exchange is atomic, so two
  // editors failing together still give one box. A later failure returns here and leaves the key
  // as it is.
  if (!gSurfaceFailureReports.compare_exchange_strong(none, 1))
    return;
  // The system box: the in-window one may be what cannot be drawn.
  const bool inWindow = mGraphics->IsCustomMessageBoxEnabled();
  mGraphics->EnableCustomMessageBox(false);
  mGraphics->ShowMessageBox(kFailureMessage, kErrorTitle, kBoxOk, nullptr);
  // Switched off in the store first, so that the reload below carries the off state into the
  // parameter. Without a store both steps do nothing.
  if (mStore != nullptr)
    mStore->SetBool(kSettingsSection, kKey, false);
  LoadFromSettings();
  // Gives the editor back the kind of box it had before the switch above.
  mGraphics->EnableCustomMessageBox(inWindow);
}

// Either 0 or 1, since nothing else changes the counter.
int GUIHardwareAccerelation::FailureReports()
{
  return gSurfaceFailureReports.load();
}

// ---- TooltipsParameterCheckbox ----

TooltipsParameterCheckbox::TooltipsParameterCheckbox(IPlugBase* plug, const RectF& rect, const AnimationClock& clock)
    : IControl(rect, Param::EnableTooltips), MaterialCheckboxDesign(clock)
{
  mPlug = plug;
  SetDblAsSingleClick(true);
}

void TooltipsParameterCheckbox::OnMouseDown(float, float, const MouseModifiers&)
{
  IParam* param = BoundParam(*this);
  if (param == nullptr)
    return;
  // Stored before the handler runs, because the handler lays the editor out for the new value.
  // This control is still used after that call, so the new layout must not destroy it.
  param->Set(param->Constrain(param->Value() >= 0.5 ? 0.0 : 1.0));
  mPlug->HandleParamChange(mParamIdx, kSourceHost);
  // The new layout can concern the whole editor, so every control is redrawn. False keeps the
  // controls from sending their values to the plug-in.
  if (mGraphics != nullptr)
    mGraphics->ForEachControl([](IControl* control) { control->SetDirty(false); });
  // Covers the case without an editor, where the loop above does not run.
  SetDirty(false);
  SaveGlobalParameter(mPlug, mParamIdx);
}

void TooltipsParameterCheckbox::OnMouseOver(float, float, const MouseModifiers&)
{
  HoverIn(*this);
}

void TooltipsParameterCheckbox::OnMouseOut()
{
  HoverOut(*this);
}

void TooltipsParameterCheckbox::Draw(IGraphics& graphics)
{
  DrawCheckbox(*this, *this, graphics);
}
