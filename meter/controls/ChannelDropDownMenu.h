#pragma once
// The channel-layout menu (parameter 20 for the live meter, 157 for dropped files): "AUTO"
// (1000, named after the layout the host's channel count selects) and the 97 layouts in six
// groups, each listed with its channel names. GUI thread.

#include <cstdint>

#include "meter/controls/QuorvanDropDownMenuControlBase.h"

class IPlugBase;

class ChannelDropDownMenu : public QuorvanDropDownMenuControlBase
{
public:
  static constexpr int kAutoId = 1000;
  // -1 follows the dark theme (68); 0 keeps light text on a translucent white body.
  ChannelDropDownMenu(IPlugBase* plug, const RectF& rect, int paramIdx, int lookKind);

  void AfterSelect() override { SaveGlobalSetting(); }
  // Theme colours, and the "AUTO" texts whenever the host's channel count changed.
  void UpdateStyle() override;

private:
  int mLookKind = -1;
  // The count the "AUTO" texts were made for; no real count equals the start value.
  int64_t mLastChannelCount = -1000000000;
};

// The six groups with their layouts, in list order.
void AddChannelLayoutGroups(IPlugBase* plug, QuorvanDropDownMenuControlBase& menu);
// "NAME - (C1,C2,...)" in the list, the name on the button.
void AddChannelLayoutItem(IPlugBase* plug, QuorvanDropDownMenuControlBase& menu, int layout);
