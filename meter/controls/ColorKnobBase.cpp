#include "meter/controls/ColorKnobBase.h"

#include "WDL/IPlug/IPlugBase.h"

#include <algorithm>

ColorKnobBase::ColorKnobBase(IPlugBase* plug, const std::array<int, kZoneCount>& thresholdParams,
                             const std::array<int, kZoneCount>& enableParams)
    : mPlug(plug), mThresholdParams(thresholdParams), mEnableParams(enableParams)
{
}

void ColorKnobBase::SyncZonesFromParams()
{
  const IParam* first = mPlug ? mPlug->GetParam(mThresholdParams[0]) : nullptr;
  const double minValue = first ? first->GetMin() : 0.0;
  const double maxValue = first ? first->GetMax() : 0.0;
  std::array<double, kZoneCount> values{};
  for (int i = 0; i < kZoneCount; ++i)
  {
    const IParam* enable = mPlug ? mPlug->GetParam(mEnableParams[i]) : nullptr;
    const IParam* threshold = mPlug ? mPlug->GetParam(mThresholdParams[i]) : nullptr;
    mZones[i].enabled = enable != nullptr && enable->Bool();
    values[i] = threshold != nullptr ? threshold->Value() : minValue;
  }
  for (int i = 0; i < kZoneCount; ++i)
  {
    Zone& zone = mZones[i];
    zone.lowerLimit = minValue;
    zone.upperLimit = maxValue;
    for (int below = i - 1; below >= 0; --below)
      if (mZones[below].enabled)
      {
        zone.lowerLimit = values[below];
        break;
      }
    for (int above = i + 1; above < kZoneCount; ++above)
      if (mZones[above].enabled)
      {
        zone.upperLimit = values[above];
        break;
      }
    // Thresholds out of order are shown at the border they crossed.
    zone.threshold = zone.lowerLimit <= zone.upperLimit ? std::clamp(values[i], zone.lowerLimit, zone.upperLimit)
                                                        : zone.lowerLimit;
  }
  mDirty = true;
}

PLRColorKnob::PLRColorKnob(IPlugBase* plug)
    : ColorKnobBase(plug, {50, 51, 52, 53, 54, 55}, {62, 63, 64, 65, 66, 67})
{
}

LoudnessColorKnob::LoudnessColorKnob(IPlugBase* plug)
    : ColorKnobBase(plug, {11, 162, 10, 163, 164, 165}, {166, 167, 168, 169, 170, 171})
{
}
