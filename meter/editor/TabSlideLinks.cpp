/*
 * Maps four tab parameters to slots 0 to 3 and stores in a row's slot a function that asks that
 * row for its slide direction.
 */
#include "meter/editor/TabSlideLinks.h"

#include "meter/controls/MultiTabs.h"
#include "meter/core/ParameterIndex.h"
#include "meter/editor/MeterEditorLinks.h"

int TabSlideSlot(int paramIdx)
{
  switch (paramIdx)
  {
  case Param::TargetsTab:
    return 0;
  case Param::DolbyCsvTab:
    return 1;
  case Param::LoudnessSettingsTab:
    return 2;
  case Param::TruePeakSettingsTab:
    return 3;
  default:
    return -1;
  }
}

bool LinkTabSlideDirection(MeterEditorLinks& links, const MultiTabs& tabs)
{
  const int slot = TabSlideSlot(tabs.GetParamIdx());
  if (slot < 0)
    return false;
  // Captured as a pointer, so each call reads the row's current direction.
  const MultiTabs* row = &tabs;
  links.tabLastMove[static_cast<std::size_t>(slot)] = [row] { return row->SlideDirection(); };
  return true;
}
