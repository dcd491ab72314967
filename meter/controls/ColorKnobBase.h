#pragma once

#include <array>

class IPlugBase;

// The colour-zone bar of the loudness and the dynamics graphs: six zones in rising order,
// each with a threshold parameter and an enable parameter. The part the meter core uses:
// the zones' borders recomputed from the parameters. GUI thread.
class ColorKnobBase
{
public:
  static constexpr int kZoneCount = 6;
  struct Zone
  {
    bool enabled = false;
    // The threshold as shown, clamped between its limits.
    double threshold = 0.0;
    // From the thresholds of the nearest enabled zones below and above (the ends of the
    // threshold parameters' range where there is none).
    double lowerLimit = 0.0;
    double upperLimit = 0.0;
  };

  ColorKnobBase(IPlugBase* plug, const std::array<int, kZoneCount>& thresholdParams,
                const std::array<int, kZoneCount>& enableParams);

  // Recomputes every zone from the parameters and marks the knob dirty.
  void SyncZonesFromParams();
  const Zone& GetZone(int index) const { return mZones[static_cast<std::size_t>(index)]; }
  bool IsDirty() const { return mDirty; }
  void SetClean() { mDirty = false; }

private:
  IPlugBase* mPlug = nullptr;
  std::array<int, kZoneCount> mThresholdParams;
  std::array<int, kZoneCount> mEnableParams;
  std::array<Zone, kZoneCount> mZones{};
  bool mDirty = true;
};

// The dynamics (PLR) zones gray, red, orange, yellow, green, blue.
class PLRColorKnob : public ColorKnobBase
{
public:
  explicit PLRColorKnob(IPlugBase* plug);
};

// The loudness zones gray, purple, blue, green, yellow, orange.
class LoudnessColorKnob : public ColorKnobBase
{
public:
  explicit LoudnessColorKnob(IPlugBase* plug);
};
