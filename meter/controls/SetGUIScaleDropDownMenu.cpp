/*
 * Fills a menu with fixed GUI scales, applies the chosen one through the plug-in's resize object
 * and offers to go back. OnSelect records the old scale, and the answer callback returns to that
 * record when the user says no. UpdateStyle works the other way: when the editor's scale differs
 * from the last one seen, it moves the menu and its parameter to the matching item.
 */
#include "meter/controls/SetGUIScaleDropDownMenu.h"

#include <cmath>

#include "common/Formatting.h"
#include "WDL/IPlug/graphics/IGraphics.h"
#include "WDL/IPlug/graphics/IGraphicsResize.h"
#include "WDL/IPlug/IParam.h"
#include "WDL/IPlug/IPlugBase.h"
#include "meter/controls/OptionMenuRecipe.h"

namespace
{
// Index = item id.
constexpr double kScaleOfId[SetGUIScaleDropDownMenu::kNumScaleIds] = {0.5, 0.75, 1.0,  1.25, 1.5,  1.75, 2.0,
                                                                       2.5, 3.0,  3.5, 4.0,  0.65, 0.85};
// The list order: rising scale with 65 % and 85 % in their places.
constexpr int kListOrder[SetGUIScaleDropDownMenu::kNumScaleIds] = {0, 11, 1, 12, 2, 3, 4, 5, 6, 7, 8, 9, 10};
// A float scale such as 0.65f lies just below its percent.
constexpr double kPercentSlack = 1e-3;
} // namespace

SetGUIScaleDropDownMenu::SetGUIScaleDropDownMenu(IPlugBase* plug, const RectF& rect)
    : QuorvanDropDownMenuControlBase(rect, kParamIdx)
{
  mPlug = plug;
  ApplyOptionMenuRecipe(*this, kTitle, kSideLabel);
  Style().placeholder = kPlaceholder;
  // Ids index the scale table and are not row numbers: the second row is id 11, so the list reads
  // 50, 65, 75, 85, 100 % and on upwards.
  for (int id : kListOrder)
  {
    const std::string text = FormatInteger(ScalePercent(kScaleOfId[id])) + "%";
    AddItem(id, text, text);
  }
}

double SetGUIScaleDropDownMenu::ScaleOfId(int id)
{
  if (id < 0 || id >= kNumScaleIds)
    return -1.0;
  return kScaleOfId[id];
}

int SetGUIScaleDropDownMenu::IdOfScale(double scale)
{
  // The items lie at least 0.1 apart, so within the tolerance at most one can match and the search
  // order does not affect the result.
  for (int id = 0; id < kNumScaleIds; ++id)
    if (std::fabs(kScaleOfId[id] - scale) <= kScaleMatchTolerance)
      return id;
  return kCustomScaleId;
}

int SetGUIScaleDropDownMenu::ScalePercent(double scale)
{
  // 0.65f times 100 comes to about 64.999998, which floor alone would turn into 64; the slack
  // lifts it to 65.
  return static_cast<int>(std::floor(scale * 100.0 + kPercentSlack));
}

IGraphics* SetGUIScaleDropDownMenu::Editor() const
{
  return IGraphics::FromPlug(mPlug);
}

IGraphicsResize* SetGUIScaleDropDownMenu::Resize() const
{
  return IGraphicsResize::FromPlug(mPlug);
}

double SetGUIScaleDropDownMenu::CurrentScale() const
{
  if (const IGraphics* editor = Editor())
    return editor->GetGuiScale();
  if (const IGraphicsResize* resize = Resize())
    return resize->GetGUIScale();
  return 1.0;
}

bool SetGUIScaleDropDownMenu::OnSelect(int id)
{
  // Has to be read before SetGUIScale, or a no answer would return to the scale just chosen.
  mPreviousScale = CurrentScale();
  IGraphicsResize* resize = Resize();
  if (resize != nullptr)
  {
    const double scale = ScaleOfId(id);
    if (scale > 0.0)
      resize->SetGUIScale(static_cast<float>(scale));
    resize->SetStorePending();
  }
  if (CurrentScale() != 1.0)
    AskKeepScale();
  return true;
}

void SetGUIScaleDropDownMenu::AskKeepScale()
{
  IGraphics* editor = Editor();
  if (editor == nullptr)
    return;
  const std::string message =
      "Would you like to keep the GUI scaling of " + FormatInteger(ScalePercent(CurrentScale())) + "% ?";
  editor->ShowMessageBox(message.c_str(), "WARNING", kBoxYesNo, MakeKeepScaleAnswer());
}

MessageBoxCallback SetGUIScaleDropDownMenu::MakeKeepScaleAnswer()
{
  return AnswerWhileAlive([this](int answer) {
    if (answer != kAnswerNo)
      return;
    if (IGraphicsResize* resize = Resize())
    {
      resize->SetGUIScale(static_cast<float>(mPreviousScale));
      resize->SetStorePending();
    }
  });
}

void SetGUIScaleDropDownMenu::UpdateStyle()
{
  ApplyThemeColours();
  const double scale = CurrentScale();
  if (scale == mLastSeenScale)
    return;
  const int id = IdOfScale(scale);
  if (id == kCustomScaleId)
    Style().placeholder = FormatInteger(ScalePercent(scale)) + "%";
  if (IParam* param = mPlug != nullptr ? mPlug->GetParam(kParamIdx) : nullptr)
  {
    param->Set(id);
    SetValue(param->GetNormalized());
  }
  SetDirty();
  mLastSeenScale = scale;
}
