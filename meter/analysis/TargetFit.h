#pragma once

#include "meter/analysis/FileReadouts.h"

#include <optional>
#include <string>

class IPlugBase;
class LoudnessMeter;

// A minimum and a maximum target of one readout; an empty one is switched off.
struct TargetBounds
{
  std::optional<double> maximum;
  std::optional<double> minimum;
};

// The loudness target and the per-readout targets the fit respects.
struct NormalizeTargets
{
  double loudness = -23.0;
  bool lkfsUnit = false;
  // The target applies to the dialogue-gated integrated loudness instead.
  bool dialogue = false;
  TargetBounds integrated, dialogueIntegrated, loudnessRange, dialogueLoudnessRange, plr, maxMomentary,
      maxShortTerm, maxTruePeak;

  // From the plug-in's parameters: a maximum at the top of its parameter's range and a minimum
  // at its bottom (within 0.001) are off.
  static NormalizeTargets FromParameters(const IPlugBase& plugin);
};

// The hit range "REQUIRE HITTING THE TARGET" asks for, rounded to 0.1 LU, or -1 when it is off.
double TargetHitTolerance(const IPlugBase& plugin);

// The one gain that moves a measured file as close to the loudness target as its minimum and
// maximum targets allow, or the reason why no gain can.
class TargetFit
{
public:
  // A target that is off counts as this many LU away, twice.
  static constexpr double kLimit = 1000000.0;
  // At or below this gain the linear factor is 0.
  static constexpr double kAmplitudeFloorDb = -200.0;

  // True with GainDb and Gain set; false with Message, Headings and Values saying why. A
  // negative tolerance leaves the loudness target unchecked.
  bool Evaluate(const FileReadouts& readouts, const NormalizeTargets& targets, double tolerance);
  bool Evaluate(const IPlugBase& plugin, const LoudnessMeter& engine, double tolerance);

  // Fills the texts of a gain that cannot satisfy the minimums without breaking a maximum (or
  // full scale); raising: the allowed gain was above 0. Returns false.
  bool RefuseHeadroom(double missingLu, bool raising);

  double GainDb() const { return mGainDb; }
  double Gain() const { return mGain; }
  // One sentence.
  const std::string& Message() const { return mMessage; }
  // Parallel columns, one line each, every line ending in "\n".
  const std::string& Headings() const { return mHeadings; }
  const std::string& Values() const { return mValues; }

private:
  double mGainDb = 0.0;
  double mGain = 1.0;
  std::string mMessage;
  std::string mHeadings;
  std::string mValues;
};
