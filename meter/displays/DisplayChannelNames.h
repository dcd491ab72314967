#pragma once
// The channel names the per-channel displays label, cached per layout: a display asks at every
// redraw check, and the names change only with the layout or the host's channel count.

#include <cstdint>
#include <string>
#include <vector>

class IPlugBase;

class DisplayChannelNames
{
public:
  // The names of parameter 20's layout, the automatic one resolved from the host's input
  // channel count as the channel menu resolves it (STEREO before the host told it).
  const std::vector<std::string>& Current(IPlugBase& plug);
  int Layout() const { return mLayout; }

private:
  int mLayout = -1;
  int mAnswer = -2;
  std::vector<std::string> mNames;
};
