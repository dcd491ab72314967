#pragma once
// The option menus of the measurement and display settings, each a table of entries on one
// parameter. The histogram-mode and GUI-scale menus have files of their own. GUI thread.

#include "meter/controls/OptionMenuRecipe.h"

// 57: the entries name the readouts that stand in each position (parameters 90 and 110).
class ReadoutFocusDropDownMenu : public OptionDropDownMenu
{
public:
  ReadoutFocusDropDownMenu(IPlugBase* plug, const RectF& rect);
  void UpdateStyle() override;
};

// 96: also writes the relative gate's switch (100) and size (14), by value only.
class LoudnessGateDownMenu : public OptionDropDownMenu
{
public:
  LoudnessGateDownMenu(IPlugBase* plug, const RectF& rect);
  bool OnSelect(int id) override;
};

#define QV_OPTION_MENU(Name)                                                                                           \
  class Name : public OptionDropDownMenu                                                                               \
  {                                                                                                                    \
  public:                                                                                                              \
    Name(IPlugBase* plug, const RectF& rect);                                                                         \
  };

QV_OPTION_MENU(DialGateDownMenu)                 // 98
QV_OPTION_MENU(GraphSavingDropDownMenu)          // 49
QV_OPTION_MENU(LoudnessScaleTypeDropDownMenu)    // 190
QV_OPTION_MENU(TruePeakScaleTypeDropDownMenu)    // 212
QV_OPTION_MENU(LoudnessMeterBarTypeDropDownMenu) // 89, 50 px wider than the button
QV_OPTION_MENU(AutoResizePeakMeterDropDown)      // 199
QV_OPTION_MENU(GUIRefreshRateDownMenu)           // 73
QV_OPTION_MENU(GraphSamplingTypeDropDownMenu)    // 187
QV_OPTION_MENU(TextSizeDropDownMenu)             // 70
#undef QV_OPTION_MENU

// 173 (loudness graph) or 176 (true-peak graph), chosen by the builder.
class GraphColorsDropDownMenu : public OptionDropDownMenu
{
public:
  GraphColorsDropDownMenu(IPlugBase* plug, const RectF& rect, int paramIdx);
};
