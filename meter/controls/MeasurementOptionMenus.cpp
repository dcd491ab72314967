/*
 * Defines the option menus of the meter's settings, most of them just a table of ids and texts
 * passed to OptionDropDownMenu with a parameter, captions and a select mode. Three go further: the
 * readout focus menu renames its items to suit the dialogue settings, the integrated gate menu
 * turns a choice into two gate parameters, and the peak meter menu adds its channel counts in a
 * loop. Ids identify the choices, and table order is separate from them, so entries can be moved
 * but not renumbered without changing the code that uses their ids.
 */
#include "meter/controls/MeasurementOptionMenus.h"

#include <string>
#include <vector>

#include "common/Formatting.h"
#include "WDL/IPlug/IPlugBase.h"
#include "meter/core/ParameterIndex.h"

namespace
{
using K = OptionSelect;

// The texts of ids 1, 2 and 4 are starting values that UpdateStyle replaces to suit the current
// settings.
constexpr OptionMenuEntry kReadoutFocus[] = {{0, "DISABLED"},       {1, "SHORT TERM"},
                                             {2, "INTEGRATED"},     {3, "LOUDNESS RANGE"},
                                             {4, "REALTIME DYNAMICS"}, {5, "AVERAGE DYNAMICS (PLR)"}};
// LoudnessGateDownMenu::OnSelect switches on these ids, so the two must change together.
constexpr OptionMenuEntry kLoudnessGate[] = {{0, "DISABLED"}, {1, "8 LU"}, {2, "10 LU"}};
// The third member, where present, is a shorter form of the item's text.
constexpr OptionMenuEntry kDialGate[] = {{0, "DIAL ONLY"}, {1, "DIAL-RELATIVE", "DIAL-REL"}};
constexpr OptionMenuEntry kGraphSaving[] = {{2, "AUTO"}, {1, "ENABLE"}, {0, "DISABLE"}};
constexpr OptionMenuEntry kGraphColors[] = {{0, "MONOCHROME"}, {1, "HORIZONTAL"}, {2, "VERTICAL"}};
constexpr OptionMenuEntry kLoudnessScale[] = {{1, "RELAXED"}, {2, "RELAXED STREAMING"}, {0, "COMPACT"}};
constexpr OptionMenuEntry kTruePeakScale[] = {{0, "4 dB"}, {1, "5 dB"}, {2, "6 dB"}, {3, "7 dB"}};
constexpr OptionMenuEntry kMeterBar[] = {{3, "MOMENTARY"},
                                         {4, "SHORT TERM"},
                                         {0, "MOMENTARY, SHORT TERM (TRIANGLE)", "M, S (TRIANGLE)"},
                                         {2, "MOMENTARY, SHORT TERM", "M, S"},
                                         {1, "MOMENTARY, DYNAMICS, SHORT TERM", "M, D, S"}};
// Only the automatic entry stands here; the constructor appends the fixed channel counts.
constexpr OptionMenuEntry kAutoResize[] = {{0, "AUTO RESIZE"}};
constexpr OptionMenuEntry kRefreshRate[] = {{0, "EXTREMELY LOW"}, {1, "VERY LOW"},  {2, "LOW"}, {3, "NORMAL"},
                                            {4, "HIGH"},          {5, "VERY HIGH"}, {6, "MAX"}};
// The ids have a gap: there is no entry for 2.
constexpr OptionMenuEntry kSampling[] = {{0, "MAX & SILENCE"}, {1, "MAX"}, {3, "NEAREST"}};
constexpr OptionMenuEntry kTextSize[] = {{0, "100%"}, {1, "105%"}, {2, "110%"},
                                         {3, "115%"}, {4, "120%"}, {5, "125%"}};

// A missing plug-in or parameter reads as off.
bool On(const IPlugBase* plug, int paramIdx)
{
  const IParam* param = plug != nullptr ? plug->GetParam(paramIdx) : nullptr;
  return param != nullptr && param->Value() >= 0.5;
}

// Sets the parameter object directly and does nothing when the plug-in or parameter is missing.
// Nothing here notifies the host.
void StoreValue(IPlugBase* plug, int paramIdx, double value)
{
  if (IParam* param = plug != nullptr ? plug->GetParam(paramIdx) : nullptr)
    param->Set(value);
}
} // namespace

ReadoutFocusDropDownMenu::ReadoutFocusDropDownMenu(IPlugBase* plug, const RectF& rect)
    : OptionDropDownMenu(plug, rect, {Param::ReadoutFocus, "READOUT FOCUS", kReadoutFocus, "FOCUS", K::kMarkDirty})
{
}

void ReadoutFocusDropDownMenu::UpdateStyle()
{
  // With dialogue readouts off, ids 1, 2 and 4 read SHORT TERM, INTEGRATED and DYNAMICS (PSR).
  // With them on, ids 2 and 4 become INTEGRATED DIAL and LOUDNESS RANGE DIAL, and id 1 becomes
  // INTEGRATED only if the persistent integrated readout is on as well.
  const bool dial = On(mPlug, Param::DialogReadouts);
  const bool integratedAlways = On(mPlug, Param::PersistentIntegratedReadout);
  const char* first = dial && integratedAlways ? "INTEGRATED" : "SHORT TERM";
  const char* second = dial ? "INTEGRATED DIAL" : "INTEGRATED";
  const char* fourth = dial ? "LOUDNESS RANGE DIAL" : "DYNAMICS (PSR)";
  const std::pair<int, const char*> texts[] = {{1, first}, {2, second}, {4, fourth}};
  for (const auto& [id, text] : texts)
    if (const Item* item = FindItem(id); item != nullptr && item->listText != text)
      SetItemText(id, text);
  ApplyThemeColours();
}

LoudnessGateDownMenu::LoudnessGateDownMenu(IPlugBase* plug, const RectF& rect)
    : OptionDropDownMenu(plug, rect,
                         {Param::LoudnessGateMenu, "INTEGRATED GATE", kLoudnessGate, "INTEGRATED GATE", K::kAccept})
{
}

// Splits one choice into an on/off flag and an offset. DISABLED and 10 LU both store -10 and
// differ only in the flag, so readers must check the flag before using the offset. An unknown id
// changes neither parameter but still goes on to the redraw.
bool LoudnessGateDownMenu::OnSelect(int id)
{
  switch (id)
  {
  case 0:
    StoreValue(mPlug, Param::RelativeGateDisabled, 1.0);
    StoreValue(mPlug, Param::RelativeGate, -10.0);
    break;
  case 1:
    StoreValue(mPlug, Param::RelativeGateDisabled, 0.0);
    StoreValue(mPlug, Param::RelativeGate, -8.0);
    break;
  case 2:
    StoreValue(mPlug, Param::RelativeGateDisabled, 0.0);
    StoreValue(mPlug, Param::RelativeGate, -10.0);
    break;
  default:
    break;
  }
  return RedrawAllControls(id);
}

DialGateDownMenu::DialGateDownMenu(IPlugBase* plug, const RectF& rect)
    : OptionDropDownMenu(plug, rect,
                         {Param::DialGateMode, "INTEGRATED DIAL GATE", kDialGate, "INTEGRATED DIAL GATE", K::kAccept})
{
}

GraphSavingDropDownMenu::GraphSavingDropDownMenu(IPlugBase* plug, const RectF& rect)
    : OptionDropDownMenu(plug, rect, {Param::SaveGraphs, "GRAPH SAVING", kGraphSaving, "GRAPH SAVING", K::kRedrawAll})
{
}

// The parameter comes from the caller here, while the other menus fix their own.
GraphColorsDropDownMenu::GraphColorsDropDownMenu(IPlugBase* plug, const RectF& rect, int paramIdx)
    : OptionDropDownMenu(plug, rect, {paramIdx, "GRAPH COLORS", kGraphColors, "GRAPH COLORS", K::kRedrawAll})
{
}

LoudnessScaleTypeDropDownMenu::LoudnessScaleTypeDropDownMenu(IPlugBase* plug, const RectF& rect)
    : OptionDropDownMenu(plug, rect,
                         {Param::LoudnessScaleType, "LOUDNESS SCALE TYPE", kLoudnessScale, "SCALE TYPE", K::kRedrawAll})
{
}

TruePeakScaleTypeDropDownMenu::TruePeakScaleTypeDropDownMenu(IPlugBase* plug, const RectF& rect)
    : OptionDropDownMenu(plug, rect,
                         {Param::TruePeakScaleType, "PEAK METER SCALE TYPE", kTruePeakScale, "SCALE TYPE", K::kRedrawAll})
{
}

LoudnessMeterBarTypeDropDownMenu::LoudnessMeterBarTypeDropDownMenu(IPlugBase* plug, const RectF& rect)
    : OptionDropDownMenu(plug, rect, {Param::MeterBarType, "METER BAR TYPE", kMeterBar, "METER BAR TYPE", K::kRedrawAll})
{
  // This menu has the longest item text of all the tables above, and asks for extra width.
  Style().extraWidth = 50.f;
}

AutoResizePeakMeterDropDown::AutoResizePeakMeterDropDown(IPlugBase* plug, const RectF& rect)
    : OptionDropDownMenu(plug, rect,
                         {Param::PeakMeterChannels, "PEAK METER CHANNELS", kAutoResize, "PEAK METER", K::kRedrawAll})
{
  // Passes 1 to 16 use n itself and the 17th stands for 24 channels. The id equals the channel
  // count, which leaves 0 free for the AUTO RESIZE entry from the table.
  for (int n = 1; n <= 17; ++n)
  {
    const int channels = n <= 16 ? n : 24;
    const std::string text = FormatInteger(channels) + (channels == 1 ? " CHANNEL" : " CHANNELS");
    AddItem(channels, text);
  }
}

GUIRefreshRateDownMenu::GUIRefreshRateDownMenu(IPlugBase* plug, const RectF& rect)
    : OptionDropDownMenu(plug, rect,
                         {Param::GuiRefreshRate, "GRAPHS REFRESH RATE", kRefreshRate, "REFRESH RATE", K::kRedrawAll})
{
}

GraphSamplingTypeDropDownMenu::GraphSamplingTypeDropDownMenu(IPlugBase* plug, const RectF& rect)
    : OptionDropDownMenu(plug, rect,
                         {Param::GraphSamplingType, "GRAPH SAMPLING", kSampling, "GRAPH SAMPLING", K::kRedrawAll})
{
}

TextSizeDropDownMenu::TextSizeDropDownMenu(IPlugBase* plug, const RectF& rect)
    : OptionDropDownMenu(plug, rect, {Param::TextScaling, "TEXT SCALING", kTextSize, "TEXT SCALING", K::kRedrawAll})
{
}
