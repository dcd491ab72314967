/*
 * Finds one gain in dB that brings measured readouts to the loudness target within their bounds.
 * Evaluate first tests the loudness range and average dynamics readouts, which it treats as beyond
 * the reach of gain, then narrows the gain by the level readouts, and last compares the result
 * with the tolerance. The first stage that fails fills the message and both columns and returns
 * false. The gain is stored only after all stages pass, so a refusal leaves the previous one in
 * place.
 */
#include "meter/analysis/TargetFit.h"

#include "common/Formatting.h"
#include "meter/analysis/FormatValueWithText.h"
#include "meter/core/ParameterIndex.h"
#include "WDL/IPlug/IPlugBase.h"

#include <algorithm>
#include <cmath>

namespace
{
constexpr double kNearZero = 0.01;

// Values within 0.01 of zero count as zero: -0.005 is true here and in AtOrBelowZero.
bool AtOrAboveZero(double v)
{
  return std::fabs(v) < kNearZero || v > 0.0;
}

bool AtOrBelowZero(double v)
{
  return std::fabs(v) < kNearZero || v < 0.0;
}

// How far value may rise before it meets the maximum, negative when it is already above. Without a
// maximum the result is 2000000, past kLimit, so Evaluate can tell it from a real distance.
double Headroom(const TargetBounds& bounds, double value)
{
  return bounds.maximum ? *bounds.maximum - value : 2.0 * TargetFit::kLimit;
}

// How far value must rise to meet the minimum: -20 against a minimum of -24 gives -4, so it could
// even drop by 4. Without a minimum the result is -2000000.
double Need(const TargetBounds& bounds, double value)
{
  return bounds.minimum ? *bounds.minimum - value : -2.0 * TargetFit::kLimit;
}

std::string Tenths(const char* format, double value, const std::string& text = std::string())
{
  return FormatValueWithText(format, RoundToOneDecimal(value), text);
}

TargetBounds BoundsOf(const IPlugBase& plugin, int maximumIndex, int minimumIndex)
{
  constexpr double kOffMargin = 0.001;
  TargetBounds bounds;
  const IParam* maximum = plugin.GetParam(maximumIndex);
  if (std::fabs(maximum->Value() - maximum->GetMax()) > kOffMargin)
    bounds.maximum = maximum->Value();
  const IParam* minimum = plugin.GetParam(minimumIndex);
  if (std::fabs(minimum->Value() - minimum->GetMin()) > kOffMargin)
    bounds.minimum = minimum->Value();
  return bounds;
}

// One readout against its bounds: need at or above zero means too little range, headroom at or
// below zero too much.
struct DynamicsCheck
{
  const char* heading;
  double need;
  double headroom;
};
} // namespace

NormalizeTargets NormalizeTargets::FromParameters(const IPlugBase& plugin)
{
  NormalizeTargets targets;
  targets.loudness = plugin.GetParam(Param::LoudnessTarget)->Value();
  targets.lkfsUnit = plugin.GetParam(Param::UseLkfsUnit)->Bool();
  targets.dialogue = plugin.GetParam(Param::DialogReadouts)->Bool();
  targets.integrated = BoundsOf(plugin, Param::IntegratedAlertHigh, Param::IntegratedAlertLow);
  targets.dialogueIntegrated = BoundsOf(plugin, Param::IntegratedDialAlertHigh, Param::IntegratedDialAlertLow);
  targets.loudnessRange = BoundsOf(plugin, Param::RangeAlertHigh, Param::RangeAlertLow);
  targets.dialogueLoudnessRange = BoundsOf(plugin, Param::RangeDialAlertHigh, Param::RangeDialAlertLow);
  targets.plr = BoundsOf(plugin, Param::AverageDynamicsAlertHigh, Param::AverageDynamicsAlertLow);
  targets.maxMomentary = BoundsOf(plugin, Param::MomentaryMaxAlertHigh, Param::MomentaryMaxAlertLow);
  targets.maxShortTerm = BoundsOf(plugin, Param::ShortTermMaxAlertHigh, Param::ShortTermMaxAlertLow);
  targets.maxTruePeak = BoundsOf(plugin, Param::TruePeakMax, Param::TruePeakMaxAlertLow);
  return targets;
}

double TargetHitTolerance(const IPlugBase& plugin)
{
  if (!plugin.GetParam(Param::NormalizationRequireHittingTarget)->Bool())
    return -1.0;
  return RoundToOneDecimal(plugin.GetParam(Param::NormalizationTargetHitRange)->Value());
}

bool TargetFit::Evaluate(const IPlugBase& plugin, const LoudnessMeter& engine, double tolerance)
{
  return Evaluate(FileReadouts::FromEngine(engine), NormalizeTargets::FromParameters(plugin), tolerance);
}

bool TargetFit::RefuseHeadroom(double missingLu, bool raising)
{
  mMessage = raising ? "The audio could not be fit between the minimum and maximum targets."
                     : "Couldn't fit audio between min and max targets.";
  mHeadings = "HEADROOM\n";
  mValues = Tenths("missing %.1f LU\n", missingLu);
  return false;
}

bool TargetFit::Evaluate(const FileReadouts& r, const NormalizeTargets& t, double tolerance)
{
  mMessage.clear();
  mHeadings.clear();
  mValues.clear();
  const std::string unit = t.lkfsUnit ? "LKFS" : "LUFS";
  const double measured = t.dialogue ? r.dialogueIntegrated : r.integrated;
  // The gain that lands exactly on the target: -23 wanted and -20 measured gives -3.
  const double e = t.loudness - measured;

  const DynamicsCheck dynamics[] = {
      {"LOUDNESS RANGE\n", Need(t.loudnessRange, r.loudnessRange), Headroom(t.loudnessRange, r.loudnessRange)},
      {"LOUDNESS RANGE DI\n", Need(t.dialogueLoudnessRange, r.dialogueLoudnessRange),
       Headroom(t.dialogueLoudnessRange, r.dialogueLoudnessRange)},
      {"AVERAGE DYNAMICS\n", Need(t.plr, r.plr), Headroom(t.plr, r.plr)},
  };
  // Too little range is reported before too much, so when both occur only these lines appear.
  if (std::any_of(std::begin(dynamics), std::end(dynamics), [](const DynamicsCheck& d) { return AtOrAboveZero(d.need); }))
  {
    mMessage = "The audio does not contain enough dynamic range. Reduce the audio compression and try again.";
    for (const DynamicsCheck& d : dynamics)
      if (AtOrAboveZero(d.need))
      {
        mHeadings += d.heading;
        mValues += Tenths("add %.1f LU\n", d.need);
      }
    return false;
  }
  if (std::any_of(std::begin(dynamics), std::end(dynamics),
                  [](const DynamicsCheck& d) { return AtOrBelowZero(d.headroom); }))
  {
    mMessage = "Audio compression is necessary to reach the target.";
    for (const DynamicsCheck& d : dynamics)
      if (AtOrBelowZero(d.headroom))
      {
        mHeadings += d.heading;
        // Headroom is negative here: a range of 12 against a maximum of 10 gives -2, shown as 2.0.
        mValues += Tenths("compress by %.1f LU\n", -d.headroom);
      }
    return false;
  }

  const std::pair<const TargetBounds*, double> gainLimited[] = {
      {&t.integrated, r.integrated},     {&t.dialogueIntegrated, r.dialogueIntegrated},
      {&t.maxMomentary, r.maxMomentary}, {&t.maxShortTerm, r.maxShortTerm},
      {&t.maxTruePeak, r.maxTruePeak},
  };
  // Maximums can only lower allowed from the wanted gain, and minimums can only raise required.
  // With e at 5, a true peak of -3 under a maximum of -1 lowers allowed to 2; an integrated -28
  // with a minimum of -24 raises required to 4. The gap of 2 is then refused.
  double allowed = e;
  double required = -kLimit;
  for (const auto& [bounds, value] : gainLimited)
  {
    const double headroom = Headroom(*bounds, value);
    // Skips bounds that are off, and infinite distances too.
    if (std::fabs(headroom) < kLimit)
      allowed = std::min(allowed, headroom);
    const double need = Need(*bounds, value);
    if (std::fabs(need) < kLimit)
      required = std::max(required, need);
  }

  const double missing = required - allowed;
  // The second test takes back the near-zero values the first lets in, so a gap under 0.01 is
  // accepted.
  if (AtOrAboveZero(missing) && std::fabs(missing) >= kNearZero)
    return RefuseHeadroom(missing, allowed > 0.0);
  // Allowed never exceeds e, so the difference is the shortfall. With e at 5, allowed at 2 and a
  // tolerance of 0.5, the shortfall of 3 is refused.
  if (tolerance >= 0.0 && std::fabs(e - allowed) > tolerance + kNearZero)
  {
    mMessage = "The loudness target cannot be reached. Audio limiting or compression is required.";
    mHeadings += "TARGET LOUDNESS\n";
    mValues += Tenths("%.1f %s\n", t.loudness, unit);
    mHeadings += "ACHIEVABLE LOUDNESS\n";
    mValues += Tenths("%.1f %s\n", measured + allowed, unit);
    return false;
  }

  mGainDb = allowed;
  // Dividing by 20 gives an amplitude factor: -20 dB becomes 0.1.
  mGain = allowed > kAmplitudeFloorDb ? std::pow(10.0, allowed / 20.0) : 0.0;
  return true;
}
