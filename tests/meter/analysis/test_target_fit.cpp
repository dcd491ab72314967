// The gain the normalisation fits to the targets, the texts of its refusals, the verify loop's
// decisions over scripted measurements, and the summary that names renamed files.

#include "meter/analysis/FormatValueWithText.h"
#include "meter/analysis/LoudnessSummary.h"
#include "meter/analysis/NormalizeVerify.h"
#include "meter/analysis/TargetFit.h"
#include "meter/Quorvan_Meter.h"
#include "tests/support/CommaLocale.h"
#include "tests/support/TempConfigDir.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <optional>
#include <stdexcept>
#include <vector>

namespace
{
// Places the levels at fixed distances from the integrated loudness and keeps the ranges constant,
// as a plain gain would: Measured(-20) has a true peak of -5 and a momentary maximum of -16, and
// moving it to -23 lowers both by 3.
FileReadouts Measured(double integrated)
{
  FileReadouts r;
  r.integrated = integrated;
  r.dialogueIntegrated = integrated;
  r.loudnessRange = 6.0;
  r.dialogueLoudnessRange = 6.0;
  r.plr = 12.0;
  r.maxMomentary = integrated + 4.0;
  r.maxShortTerm = integrated + 2.0;
  r.maxTruePeak = integrated + 15.0;
  return r;
}

// One example for TargetFit. setUp changes the default readouts and targets; gainDb is compared
// only when fits is true, and the three texts only when it is false.
struct FitCase
{
  const char* name;
  std::function<void(FileReadouts&, NormalizeTargets&)> setUp;
  double tolerance;
  bool fits;
  double gainDb;
  const char* message;
  const char* headings;
  const char* values;
};

// GoogleTest finds this overload by argument-dependent lookup and prints the case name instead of
// the raw bytes of the struct.
void PrintTo(const FitCase& c, std::ostream* os)
{
  *os << c.name;
}

class TargetFitCases : public ::testing::TestWithParam<FitCase>
{
};

TEST_P(TargetFitCases, GainOrRefusalTexts)
{
  const FitCase& c = GetParam();
  FileReadouts readouts = Measured(-20.0);
  NormalizeTargets targets;
  // With the source at -20, a case that changes nothing needs a gain of -3 dB.
  targets.loudness = -23.0;
  c.setUp(readouts, targets);
  TargetFit fit;
  ASSERT_EQ(fit.Evaluate(readouts, targets, c.tolerance), c.fits);
  if (c.fits)
  {
    EXPECT_NEAR(fit.GainDb(), c.gainDb, 1e-9);
    // At -200 dB and below the linear gain must be exactly zero, though GainDb keeps its value.
    // For the -203 dB case the plain formula gives about 7e-11, which the 1e-12 tolerance would
    // tell apart from zero.
    EXPECT_NEAR(fit.Gain(), c.gainDb <= -200.0 ? 0.0 : std::pow(10.0, c.gainDb / 20.0), 1e-12);
    EXPECT_EQ(fit.Message(), "");
  }
  else
  {
    EXPECT_EQ(fit.Message(), c.message);
    EXPECT_EQ(fit.Headings(), c.headings);
    EXPECT_EQ(fit.Values(), c.values);
  }
}

const char* const kTooLittle =
    "The audio does not contain enough dynamic range. Reduce the audio compression and try again.";
const char* const kTooMuch = "Audio compression is necessary to reach the target.";
const char* const kUnreachable = "The loudness target cannot be reached. Audio limiting or compression is required.";

// The number after each lambda is the tolerance for missing the loudness target. With -1 a miss is
// accepted, while 0 or more refuses a target that stays out of reach by more than that many LU,
// give or take a hundredth.
INSTANTIATE_TEST_SUITE_P(
    Examples, TargetFitCases,
    ::testing::Values(
        FitCase{"OnlyTheTarget", [](FileReadouts&, NormalizeTargets&) {}, -1.0, true, -3.0, "", "", ""},
        FitCase{"TruePeakWithRoomLeft",
                [](FileReadouts& r, NormalizeTargets& t) {
                  // The -3 dB gain already takes the peak to -3.5, under the maximum of -1, so the
                  // limit has no effect.
                  r.maxTruePeak = -0.5;
                  t.maxTruePeak.maximum = -1.0;
                },
                -1.0, true, -3.0, "", "", ""},
        FitCase{"TruePeakLimitsTheRaise",
                [](FileReadouts& r, NormalizeTargets& t) {
                  // The target asks for +7 dB, but the peak may rise only from -2 to -1. The gain
                  // stops at +1 dB, and the negative tolerance accepts the resulting -22 LUFS.
                  r = Measured(-23.0);
                  r.maxTruePeak = -2.0;
                  t.loudness = -16.0;
                  t.maxTruePeak.maximum = -1.0;
                },
                -1.0, true, 1.0, "", "", ""},
        FitCase{"TargetOutOfHitRange",
                [](FileReadouts& r, NormalizeTargets& t) {
                  // The same audio and limits as the case before, now with a tolerance of 1 LU:
                  // -22 misses -16 by 6 LU, so the fit is refused and the text names the loudness
                  // that could be reached.
                  r = Measured(-23.0);
                  r.maxTruePeak = -2.0;
                  t.loudness = -16.0;
                  t.maxTruePeak.maximum = -1.0;
                },
                1.0, false, 0.0, kUnreachable, "TARGET LOUDNESS\nACHIEVABLE LOUDNESS\n", "-16.0 LUFS\n-22.0 LUFS\n"},
        FitCase{"HitRangeEdgeCountsAsHit",
                [](FileReadouts& r, NormalizeTargets& t) {
                  // The peak leaves 0.995 dB of room, so -20 becomes -19.005 and misses -16 by
                  // 3.005 LU. That is within a hundredth of the 3 LU tolerance and still counts as
                  // a hit.
                  r.maxTruePeak = -1.995;
                  t.loudness = -16.0;
                  t.maxTruePeak.maximum = -1.0;
                },
                3.0, true, 0.995, "", "", ""},
        FitCase{"LkfsInTheTexts",
                [](FileReadouts& r, NormalizeTargets& t) {
                  // Only 1 dB of the wanted 10 fits under the peak limit, giving -19. lkfsUnit
                  // changes the unit in the texts, not the numbers.
                  r.maxTruePeak = -2.0;
                  t.loudness = -10.0;
                  t.lkfsUnit = true;
                  t.maxTruePeak.maximum = -1.0;
                },
                0.0, false, 0.0, kUnreachable, "TARGET LOUDNESS\nACHIEVABLE LOUDNESS\n", "-10.0 LKFS\n-19.0 LKFS\n"},
        FitCase{"RangeTooSmall",
                [](FileReadouts& r, NormalizeTargets& t) {
                  r.loudnessRange = 4.0;
                  t.loudnessRange.minimum = 5.0;
                },
                -1.0, false, 0.0, kTooLittle, "LOUDNESS RANGE\n", "add 1.0 LU\n"},
        FitCase{"NeedWithinHundredthIsReached",
                [](FileReadouts& r, NormalizeTargets& t) {
                  r.loudnessRange = 4.0;
                  t.loudnessRange.minimum = 4.005;
                },
                -1.0, false, 0.0, kTooLittle, "LOUDNESS RANGE\n", "add 0.0 LU\n"},
        FitCase{"EveryDynamicsShortfallInOrder",
                [](FileReadouts& r, NormalizeTargets& t) {
                  // The targets are set in a different order from the expected lines, which shows
                  // that the texts follow a fixed order: loudness range, dialogue range, then PLR.
                  // The shortfalls are 5 - 4, 3.5 - 2 and 10 - 8.
                  r.plr = 8.0;
                  t.plr.minimum = 10.0;
                  r.dialogueLoudnessRange = 2.0;
                  t.dialogueLoudnessRange.minimum = 3.5;
                  r.loudnessRange = 4.0;
                  t.loudnessRange.minimum = 5.0;
                },
                -1.0, false, 0.0, kTooLittle, "LOUDNESS RANGE\nLOUDNESS RANGE DI\nAVERAGE DYNAMICS\n",
                "add 1.0 LU\nadd 1.5 LU\nadd 2.0 LU\n"},
        FitCase{"RangeTooLarge",
                [](FileReadouts& r, NormalizeTargets& t) {
                  r.loudnessRange = 12.34;
                  t.loudnessRange.maximum = 10.0;
                },
                -1.0, false, 0.0, kTooMuch, "LOUDNESS RANGE\n", "compress by 2.3 LU\n"},
        FitCase{"PlrTooLarge",
                [](FileReadouts& r, NormalizeTargets& t) {
                  // The excess is exactly 2.25 and must read 2.3, so the half is rounded up here,
                  // whereas FormatValueWithText alone turns 1.25 into 1.2.
                  r.plr = 20.25;
                  t.plr.maximum = 18.0;
                },
                -1.0, false, 0.0, kTooMuch, "AVERAGE DYNAMICS\n", "compress by 2.3 LU\n"},
        FitCase{"MinimumBeyondMaximumWhileLowering",
                [](FileReadouts& r, NormalizeTargets& t) {
                  // The source is already on the -23 target, so the gain is 0 and the integrated
                  // minimum of -20 is missed by 3 LU. The shortfall is counted from that gain, not
                  // from the 1 dB the peak would still allow. A gain of 0 takes the wording for
                  // lowering.
                  r = Measured(-23.0);
                  r.maxTruePeak = -2.0;
                  t.integrated.minimum = -20.0;
                  t.maxTruePeak.maximum = -1.0;
                },
                -1.0, false, 0.0, "Couldn't fit audio between min and max targets.", "HEADROOM\n", "missing 3.0 LU\n"},
        FitCase{"MinimumBeyondMaximumWhileRaising",
                [](FileReadouts& r, NormalizeTargets& t) {
                  // The peak limit cuts the wanted +7 dB to +1, which brings the momentary maximum
                  // from -15 to -14, still 4 LU short of its minimum. A positive gain selects the
                  // other wording.
                  r = Measured(-23.0);
                  r.maxTruePeak = -2.0;
                  r.maxMomentary = -15.0;
                  t.loudness = -16.0;
                  t.maxTruePeak.maximum = -1.0;
                  t.maxMomentary.minimum = -10.0;
                },
                -1.0, false, 0.0, "The audio could not be fit between the minimum and maximum targets.", "HEADROOM\n",
                "missing 4.0 LU\n"},
        FitCase{"MissingWithinHundredthFits",
                [](FileReadouts& r, NormalizeTargets& t) {
                  r = Measured(-23.0);
                  t.integrated.minimum = -23.005;
                },
                0.0, true, 0.0, "", "", ""},
        FitCase{"DialogueLoudnessIsMoved",
                [](FileReadouts& r, NormalizeTargets& t) {
                  // With dialogue set, the gain starts from -25 and is +2 dB; the integrated -20
                  // would have given -3 dB.
                  r.dialogueIntegrated = -25.0;
                  t.dialogue = true;
                },
                0.0, true, 2.0, "", "", ""},
        FitCase{"GainBelowTheFloorIsSilence",
                [](FileReadouts& r, NormalizeTargets&) { r = Measured(180.0); }, -1.0, true, -203.0, "", "", ""}),
    [](const ::testing::TestParamInfo<FitCase>& info) { return std::string(info.param.name); });

TEST(TargetFit, RefusalClearsTheTextsOfTheLastEvaluation)
{
  FileReadouts readouts = Measured(-20.0);
  NormalizeTargets targets;
  // Measured gives a range of 6, so a minimum of 8 refuses and fills the texts. The same TargetFit
  // must then hold empty texts after a fit that succeeds.
  targets.loudnessRange.minimum = 8.0;
  TargetFit fit;
  ASSERT_FALSE(fit.Evaluate(readouts, targets, -1.0));
  targets.loudnessRange.minimum.reset();
  ASSERT_TRUE(fit.Evaluate(readouts, targets, -1.0));
  EXPECT_EQ(fit.Message() + fit.Headings() + fit.Values(), "");
}

TEST(TargetFit, TargetsAndToleranceComeFromTheParameters)
{
  TempConfigDir config;
  Quorvan_Meter meter;
  // A fresh meter: only the true-peak maximum sits inside its range.
  NormalizeTargets fresh = NormalizeTargets::FromParameters(meter);
  EXPECT_EQ(fresh.loudness, -23.0);
  ASSERT_TRUE(fresh.maxTruePeak.maximum.has_value());
  EXPECT_DOUBLE_EQ(*fresh.maxTruePeak.maximum, -1.0);
  for (const TargetBounds* bounds : {&fresh.integrated, &fresh.dialogueIntegrated, &fresh.loudnessRange,
                                     &fresh.dialogueLoudnessRange, &fresh.plr, &fresh.maxMomentary, &fresh.maxShortTerm})
  {
    EXPECT_FALSE(bounds->maximum.has_value());
    EXPECT_FALSE(bounds->minimum.has_value());
  }
  EXPECT_FALSE(fresh.maxTruePeak.minimum.has_value());
  // Zero means the target must be hit with no extra allowance, which is the state of a fresh
  // meter. It differs from -1, which accepts a miss.
  EXPECT_EQ(TargetHitTolerance(meter), 0.0);

  // Moves the one bound that was active out to a value that switches it off, so it must come back
  // empty rather than as a maximum of 10.
  meter.GetParam(Param::TruePeakMax)->Set(10.0);
  meter.GetParam(Param::RangeAlertLow)->Set(5.0);
  meter.GetParam(Param::ShortTermMaxAlertHigh)->Set(-5.0);
  meter.GetParam(Param::LoudnessTarget)->Set(-16.0);
  meter.GetParam(Param::UseLkfsUnit)->Set(1.0);
  meter.GetParam(Param::DialogReadouts)->Set(1.0);
  meter.GetParam(Param::NormalizationTargetHitRange)->Set(1.3);
  const NormalizeTargets changed = NormalizeTargets::FromParameters(meter);
  EXPECT_FALSE(changed.maxTruePeak.maximum.has_value());
  // The fallback of 0.0 turns an absent bound into a failed comparison instead of reading an empty
  // optional.
  EXPECT_DOUBLE_EQ(changed.loudnessRange.minimum.value_or(0.0), 5.0);
  EXPECT_DOUBLE_EQ(changed.maxShortTerm.maximum.value_or(0.0), -5.0);
  EXPECT_EQ(changed.loudness, -16.0);
  EXPECT_TRUE(changed.lkfsUnit);
  EXPECT_TRUE(changed.dialogue);
  EXPECT_DOUBLE_EQ(TargetHitTolerance(meter), 1.3);
  // The hit range is still 1.3 here, so the result shows that switching the requirement off
  // overrides it.
  meter.GetParam(Param::NormalizationRequireHittingTarget)->Set(0.0);
  EXPECT_EQ(TargetHitTolerance(meter), -1.0);
}

TEST(FormatValueWithText, FormatsWithAPointInEveryLocaleAndRefusesOtherConversions)
{
  TempConfigDir folder;
  // Under a locale with a decimal comma, plain printf formatting would give "-22,0", so this shows
  // that the result does not depend on the locale.
  ScopedCommaLocale comma(folder.Path().string());
  EXPECT_EQ(FormatValueWithText("%.1f %s\n", -22.0, "LUFS"), "-22.0 LUFS\n");
  // The text argument may go unused when the format has no %s, and %% stands for a literal percent
  // sign.
  EXPECT_EQ(FormatValueWithText("add %.1f LU (100%%)", 1.25, ""), "add 1.2 LU (100%)");
  // The accepted formats above have one %.1f, with a %s allowed only after it. Other conversions,
  // a second number, the reverse order, a missing number and a lone trailing percent sign must all
  // throw, since printf would misread its arguments or the format.
  for (const char* bad : {"%d", "%s %.1f", "%.1f %.1f", "%s", "%.1f %n", "50%"})
    EXPECT_THROW(FormatValueWithText(bad, 1.0, "x"), std::runtime_error) << bad;
}

struct SummaryCase
{
  bool lkfs;
  bool dialogue;
  bool multiMono;
  const char* expected;
};

TEST(LoudnessSummary, NamesTheVerifiedLoudnessAndTheChannels)
{
  FileReadouts r;
  r.integrated = -23.04;
  r.dialogueIntegrated = -24.05;
  r.maxTruePeak = -0.96;
  // The inputs also test rounding to one decimal: -23.04 reads -23.0, -24.05 reads -24.1 and -0.96
  // reads -1.0. For multi-mono the channel name is left out, even though it is passed in.
  const SummaryCase cases[] = {
      {false, false, false, "Integrated -23.0 LUFS, True Peak -1.0 dB, Channel STEREO"},
      {true, false, false, "Integrated -23.0 LKFS, True Peak -1.0 dB, Channel STEREO"},
      {false, true, false, "Integrated DIAL -24.1 LUFS, True Peak -1.0 dB, Channel STEREO"},
      {false, false, true, "Integrated -23.0 LUFS, True Peak -1.0 dB, Multi-Mono"},
  };
  for (const SummaryCase& c : cases)
    EXPECT_EQ(MakeLoudnessSummary(r, c.lkfs, c.dialogue, "STEREO", c.multiMono), c.expected);
}

// A measurement that follows the applied gain with a scripted error per pass, as a file whose
// gating moves a little with the level would: a pass converges when its error repeats the one
// the last fit corrected.
class ScriptedMeasurement : public NormalizeVerifySteps
{
public:
  // passErrors holds one error in dB per measuring pass. endingPass is the zero-based pass that
  // reports an end instead of a measurement; -1 lets every pass finish.
  ScriptedMeasurement(double sourceLoudness, std::vector<double> passErrors, int endingPass = -1)
      : mSource(sourceLoudness), mErrors(std::move(passErrors)), mEndingPass(endingPass)
  {
    mLoudness = sourceLoudness;
  }

  void BeginAttempt(int attempt) override { attempts.push_back(attempt); }
  bool Evaluate(TargetFit& fit) override
  {
    ++evaluations;
    NormalizeTargets targets;
    targets.loudness = -23.0;
    // An empty refuseBelow leaves the minimum unset. A value above the -23 target makes the fit
    // refuse, because the gain that hits the target would fall below that minimum.
    targets.integrated.minimum = refuseBelow;
    return fit.Evaluate(Measured(mLoudness), targets, -1.0);
  }
  bool MeasureAgain(double gain) override
  {
    // Recorded before the ending check, so a pass that ends early still counts in gains.
    gains.push_back(gain);
    const std::size_t pass = gains.size() - 1;
    if (static_cast<int>(pass) == mEndingPass)
      return false;
    // The gain is the total from the source, not a step from the last measurement, so it is added
    // to mSource. Passes beyond the script have no error.
    mLoudness = mSource + 20.0 * std::log10(gain) + (pass < mErrors.size() ? mErrors[pass] : 0.0);
    return true;
  }

  std::vector<int> attempts;
  std::vector<double> gains;
  int evaluations = 0;
  std::optional<double> refuseBelow;

private:
  double mSource;
  double mLoudness;
  std::vector<double> mErrors;
  int mEndingPass;
};

TEST(NormalizeVerify, EveryPassIsEvaluatedAndNoneIsWasted)
{
  struct Case
  {
    const char* name;
    double source;
    std::vector<double> errors;
    NormalizeVerifyOutcome outcome;
    int passes;
    int evaluations;
  };
  // In the last two cases the first pass reads -22.7, so the total gain goes from -3 to -3.3 dB;
  // the second reads -23.1, which makes it -3.2. A third error of 0.2 then lands on -23.0 and
  // fits, while 0.1 gives -23.1 and the passes are used up. In the first case the missing 0.004 dB
  // is too small to need a pass.
  const Case cases[] = {
      {"needs no gain", -23.004, {}, NormalizeVerifyOutcome::Fitted, 0, 1},
      {"exact after one pass", -20.0, {0.0}, NormalizeVerifyOutcome::Fitted, 1, 2},
      {"corrected on the second pass", -20.0, {0.3, 0.3}, NormalizeVerifyOutcome::Fitted, 2, 3},
      {"converges on the last pass", -20.0, {0.3, 0.2, 0.2}, NormalizeVerifyOutcome::Fitted, 3, 4},
      {"never converges", -20.0, {0.3, 0.2, 0.1}, NormalizeVerifyOutcome::Refused, 3, 4},
  };
  for (const Case& c : cases)
  {
    SCOPED_TRACE(c.name);
    ScriptedMeasurement steps(c.source, c.errors);
    TargetFit fit;
    const NormalizeVerifyResult result = RunNormalizeVerify(steps, fit, 3);
    EXPECT_EQ(result.outcome, c.outcome);
    EXPECT_EQ(static_cast<int>(steps.gains.size()), c.passes);
    EXPECT_EQ(steps.evaluations, c.evaluations);
    // An attempt begins with an evaluation, but the fourth evaluation only judges the third pass
    // and begins no attempt, hence the cap at 3.
    ASSERT_EQ(static_cast<int>(steps.attempts.size()), std::min(c.evaluations, 3));
    for (std::size_t i = 0; i < steps.attempts.size(); ++i)
      EXPECT_EQ(steps.attempts[i], static_cast<int>(i));
    if (c.outcome == NormalizeVerifyOutcome::Fitted)
    {
      // The total gain puts the source on the target with the last pass's error.
      double error = 0.0;
      // Keeps the error of the last pass that ran, or 0 when none did.
      for (int p = 0; p < c.passes; ++p)
        error = c.errors[static_cast<std::size_t>(p)];
      EXPECT_NEAR(c.source + 20.0 * std::log10(result.gain) + error, -23.0, 0.01);
      // The last pass ran with all but the final, sub-0.01 dB correction.
      if (c.passes > 0)
      {
        // The result includes the residue found by the last evaluation, which was too small to
        // call for another pass.
        EXPECT_NEAR(20.0 * std::log10(result.gain / steps.gains.back()), 0.0, 0.01);
      }
    }
    else
    {
      EXPECT_EQ(result.title, "NORMALIZATION ERROR");
      EXPECT_EQ(result.message, "Failed to normalize and verify after 3 attempts.");
      EXPECT_EQ(result.headings, "VERIFICATION");
      EXPECT_EQ(result.values, "ERROR");
    }
  }
}

TEST(NormalizeVerify, RefusalAndEndedPassStopTheLoop)
{
  {
    ScriptedMeasurement steps(-20.0, {0.3});
    // Reaching -23 from -20 would end 2 LU below this minimum. The first evaluation refuses, so
    // nothing is measured and the result carries the texts of the fit, not the message about
    // failed attempts.
    steps.refuseBelow = -21.0;
    TargetFit fit;
    const NormalizeVerifyResult result = RunNormalizeVerify(steps, fit, 3);
    EXPECT_EQ(result.outcome, NormalizeVerifyOutcome::Refused);
    EXPECT_EQ(result.title, "NORMALIZATION ERROR");
    EXPECT_EQ(result.message, "Couldn't fit audio between min and max targets.");
    EXPECT_EQ(result.headings, "HEADROOM\n");
    EXPECT_EQ(result.values, "missing 2.0 LU\n");
    EXPECT_TRUE(steps.gains.empty());
  }
  {
    // The second pass ends early: its gain is recorded, but no third evaluation follows, and the
    // outcome is PassEnded rather than a refusal.
    ScriptedMeasurement steps(-20.0, {0.3, 0.2}, 1);
    TargetFit fit;
    const NormalizeVerifyResult result = RunNormalizeVerify(steps, fit, 3);
    EXPECT_EQ(result.outcome, NormalizeVerifyOutcome::PassEnded);
    EXPECT_EQ(steps.gains.size(), 2u);
    EXPECT_EQ(steps.evaluations, 2);
  }
}
} // namespace

namespace
{
TEST(NormalizeVerify, IntegerFormatsRefuseAGainThatWouldClip)
{
  struct Case
  {
    NormalizedFormat format;
    double gainedPeak;
    double gain;
    const char* message;
    const char* values;
  };
  const char* const lowering = "Couldn't fit audio between min and max targets.";
  const char* const raising = "The audio could not be fit between the minimum and maximum targets.";
  // The peak is linear and already includes the gain, so the excess is 20 * log10(peak): 1.122
  // gives 1.0, 1.4125 gives 3.0 and 1.5 gives 3.5. A peak of exactly 1.0 passes, 1.0001 is refused
  // although its text rounds to 0.0, and Float32 may exceed full scale. The gain only picks the
  // wording: above 1 is raising, 1.0 and below is lowering.
  const Case cases[] = {
      {NormalizedFormat::Pcm16, 1.0, 2.0, nullptr, nullptr},
      {NormalizedFormat::Float32, 4.0, 2.0, nullptr, nullptr},
      {NormalizedFormat::Pcm16, 1.122, 2.0, raising, "missing 1.0 LU\n"},
      {NormalizedFormat::Pcm8, 1.4125, 3.0, raising, "missing 3.0 LU\n"},
      {NormalizedFormat::Pcm24, 1.5, 0.5, lowering, "missing 3.5 LU\n"},
      {NormalizedFormat::Pcm32, 1.0001, 1.0, lowering, "missing 0.0 LU\n"},
  };
  for (const Case& c : cases)
  {
    const std::optional<NormalizeVerifyResult> refusal = RefuseIntegerClipping(c.format, c.gainedPeak, c.gain);
    // A null message marks a case that must not be refused. Asserting here keeps the null texts
    // from being compared below.
    ASSERT_EQ(refusal.has_value(), c.message != nullptr) << c.gainedPeak;
    if (!refusal)
      continue;
    EXPECT_EQ(refusal->outcome, NormalizeVerifyOutcome::Refused);
    EXPECT_EQ(refusal->title, "NORMALIZATION ERROR");
    EXPECT_EQ(refusal->message, c.message);
    EXPECT_EQ(refusal->headings, "HEADROOM\n");
    EXPECT_EQ(refusal->values, c.values);
  }
}
} // namespace
