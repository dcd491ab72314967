/*
 * Fills a drop-down with an automatic entry and the grouped channel layouts, then keeps the
 * automatic entry's texts in step with the host's channel count. The constructor sets the style
 * and builds the whole list once. UpdateStyle renews the button colours on each call but rewrites
 * the automatic texts only when the count has changed. Names and channel lists come from the
 * layout functions, so the table here holds nothing but ids and headers.
 */
#include "meter/controls/ChannelDropDownMenu.h"

#include <initializer_list>
#include <string>
#include <vector>

#include "WDL/IPlug/IPlugBase.h"
#include "engine/ChannelLayouts.h"
#include "meter/core/ParameterIndex.h"

namespace
{
struct LayoutGroup
{
  const char* header;
  std::initializer_list<int> layouts;
};

// The numbers are layout ids and also serve as the menu's item ids. Each id from 0 to 96 stands in
// exactly one group; the order within a group decides only where the row appears, so moving a
// number does not change what it selects.
const LayoutGroup kGroups[] = {
    {"MONO-STEREO", {0, 1}},
    {"5.1 SURROUND", {2, 4, 3}},
    {"7.1 SURROUND", {7, 8, 5, 6, 51, 52, 55, 11, 9, 10, 56, 53, 54}},
    {"7.1.2 DOLBY ATMOS", {61, 59, 13, 14, 12, 60}},
    {"7.1.4 DOLBY ATMOS", {63, 64, 66, 65, 68, 67}},
    {"OTHER CHANNEL CONFIGURATIONS",
     {18, 16, 15, 17, 20, 19, 21, 22, 23, 24, 26, 25, 29, 27, 28, 30, 33, 34, 32, 31, 37, 36, 35, 38,
      39, 40, 41, 43, 42, 45, 44, 46, 48, 47, 49, 50, 57, 58, 62, 69, 70, 74, 75, 71, 73, 72, 77, 76,
      80, 79, 78, 81, 83, 86, 87, 82, 84, 85, 90, 88, 89, 91, 92, 93, 94, 95, 96}},
};

// L and R become "L,R"; an empty list gives an empty text.
std::string Joined(const std::vector<std::string>& names)
{
  std::string text;
  for (std::size_t i = 0; i < names.size(); ++i)
    text += (i > 0 ? "," : "") + names[i];
  return text;
}

// Asks the plug-in which layout belongs to the host's current channel count; without a plug-in the
// result is a default-built AutomaticLayout.
AutomaticLayout AutomaticOf(IPlugBase* plug)
{
  if (plug == nullptr)
    return AutomaticLayout{};
  return AutomaticLayout{plug->GetDefaultChannelLayout(static_cast<int>(plug->GetHostInputChannelValue()))};
}
} // namespace

void AddChannelLayoutItem(IPlugBase* plug, QuorvanDropDownMenuControlBase& menu, int layout)
{
  const AutomaticLayout automatic = AutomaticOf(plug);
  const std::string name = LayoutName(automatic, layout);
  menu.AddItemWithButtonText(layout, name + " - (" + Joined(ChannelNamesForLayout(automatic, layout)) + ")", name);
}

void AddChannelLayoutGroups(IPlugBase* plug, QuorvanDropDownMenuControlBase& menu)
{
  for (const LayoutGroup& group : kGroups)
  {
    menu.AddHeader(group.header);
    for (int layout : group.layouts)
      AddChannelLayoutItem(plug, menu, layout);
  }
}

ChannelDropDownMenu::ChannelDropDownMenu(IPlugBase* plug, const RectF& rect, int paramIdx, int lookKind)
    : QuorvanDropDownMenuControlBase(rect, paramIdx), mLookKind(lookKind)
{
  mPlug = plug;
  DropDownMenuStyle& style = Style();
  style.font = "OpenSans-SemiBold";
  style.headerFont = "OpenSans-ExtraBold";
  style.placeholder = "ERROR";
  style.buttonTextSize = 15.f;
  style.listTextSize = 13.f;
  style.widthMode = 2;
  style.extraWidth = 340.f;
  style.maximumWidth = 400.f;
  style.rowButtons = true;
  style.rowButtonWidths = {50.f};
  style.placement = 0;
  // A starting colour only: UpdateStyle replaces it.
  style.buttonFill = ColorARGB(38, 29, 31, 35);
  ClearItems();
  // The id 1000 lies outside the layout ids, so the automatic entry cannot collide with a layout.
  AddItem(kAutoId, "AUTO");
  AddChannelLayoutGroups(plug, *this);
  RefreshOpenPopup();
}

void ChannelDropDownMenu::UpdateStyle()
{
  const IParam* theme = mPlug != nullptr ? mPlug->GetParam(Param::PluginDarkTheme) : nullptr;
  const bool dark = theme != nullptr && theme->Value() >= 0.5;
  // Comes before the two button colours, so the values assigned below win over whatever the shared
  // theme colours set.
  ApplyThemeColours();
  DropDownMenuStyle& style = Style();
  // The condition reads as (dark or look 0): look 0 gets light colours in both themes, while the
  // other looks turn dark in the light theme.
  style.buttonFill = dark || mLookKind == 0 ? ColorARGB(38, 250, 250, 250) : ColorARGB(38, 29, 31, 35);
  style.buttonTextColor = dark || mLookKind == 0 ? ColorARGB(255, 250, 250, 250) : ColorARGB(255, 29, 31, 35);

  // Without a plug-in the count is -1, which still differs from the member's start value, so the
  // first call always writes the texts.
  const int64_t count = mPlug != nullptr ? mPlug->GetHostInputChannelValue() : -1;
  if (count == mLastChannelCount)
    return;
  mLastChannelCount = count;
  // An answer of -1 means no layout for this count. A count of 0 with that answer goes on to the
  // stereo texts marked AUTO; a count of 40 with it would get the DEFAULT texts and return.
  const int answer = mPlug != nullptr ? mPlug->GetDefaultChannelLayout(static_cast<int>(count)) : -1;
  // A count the host has not told yet resolves to STEREO, as the audio path resolves it; only a
  // known count without a layout shows the DEFAULT texts.
  if (answer == -1 && count >= 1)
  {
    SetItemTexts(kAutoId, "    DEFAULT: STEREO - (L,R)", "STEREO");
    return;
  }
  const AutomaticLayout automatic{answer == -1 ? kStereoChannelLayout : answer};
  const std::string name = LayoutName(automatic, kAutoId);
  SetItemTexts(kAutoId, "    AUTO:  " + name + " - (" + Joined(ChannelNamesForLayout(automatic, kAutoId)) + ")",
               "(A) " + name);
}
