#pragma once
// Tells a display whether any parameter changed since it last looked. The displays that read
// many parameters (zone colours, scales, fill settings) redraw on a change of any of them
// instead of at every redraw check; a look is one relaxed load per parameter, no allocation
// after the first.

#include <vector>

class IPlugBase;

class ParamWatch
{
public:
  // True on the first call and whenever a value differs from the last call's.
  bool Changed(const IPlugBase& plug);

private:
  std::vector<double> mValues;
  bool mSeen = false;
};
