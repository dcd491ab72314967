/*
 * Serves channel names from a cache keyed by the layout parameter and the host-derived answer; a
 * later rebuild changes the list behind the returned reference.
 */
#include "meter/displays/DisplayChannelNames.h"

#include "WDL/IPlug/IParam.h"
#include "WDL/IPlug/IPlugBase.h"
#include "engine/ChannelLayouts.h"
#include "meter/core/ParameterIndex.h"

const std::vector<std::string>& DisplayChannelNames::Current(IPlugBase& plug)
{
  const int layout = plug.GetParam(Param::ChannelConfiguration)->Int();
  // A fixed layout stores -1, so host channel changes cannot cause a rebuild.
  const int answer = layout == kAutomaticChannelLayout
                         ? plug.GetDefaultChannelLayout(static_cast<int>(plug.GetHostInputChannelValue()))
                         : -1;
  if (layout != mLayout || answer != mAnswer)
  {
    mLayout = layout;
    mAnswer = answer;
    mNames = ChannelNamesForLayout(AutomaticLayout{answer == -1 ? kStereoChannelLayout : answer}, layout);
  }
  return mNames;
}
