/*
 * Repeats fitting and measuring until the remaining correction is negligible, and multiplies the
 * gain of every fit into one total. The steps object measures while TargetFit works out the
 * correction, so a measurement must exist before the run begins; each later evaluation uses the
 * one MeasureAgain has just made. A run ends with the total gain, with a refusal and its texts, or
 * with a pass that ended the job.
 */
#include "meter/analysis/NormalizeVerify.h"

#include "meter/analysis/TargetFit.h"

#include <cmath>

namespace
{
constexpr double kConvergedDb = 0.01;
constexpr const char* kTitle = "NORMALIZATION ERROR";

NormalizeVerifyResult Refusal(std::string message, std::string headings, std::string values)
{
  NormalizeVerifyResult result;
  result.outcome = NormalizeVerifyOutcome::Refused;
  result.title = kTitle;
  result.message = std::move(message);
  result.headings = std::move(headings);
  result.values = std::move(values);
  return result;
}

// One evaluation: false when the loop ends here (refused or converged).
bool EvaluateStep(NormalizeVerifySteps& steps, TargetFit& fit, double& gainTotal, NormalizeVerifyResult& result)
{
  if (!steps.Evaluate(fit))
  {
    result = Refusal(fit.Message(), fit.Headings(), fit.Values());
    return false;
  }
  // MeasureAgain applies the total to the input itself, so gains multiply: fits of 2.0 and then
  // 0.99 give 1.98.
  gainTotal *= fit.Gain();
  if (std::fabs(fit.GainDb()) < kConvergedDb)
  {
    result.outcome = NormalizeVerifyOutcome::Fitted;
    result.gain = gainTotal;
    return false;
  }
  return true;
}
} // namespace

NormalizeVerifyResult RunNormalizeVerify(NormalizeVerifySteps& steps, TargetFit& fit, int maxAttempts)
{
  NormalizeVerifyResult result;
  double gainTotal = 1.0;
  for (int attempt = 0; attempt < maxAttempts; ++attempt)
  {
    steps.BeginAttempt(attempt);
    if (!EvaluateStep(steps, fit, gainTotal, result))
      return result;
    // result still has its default outcome here, PassEnded.
    if (!steps.MeasureAgain(gainTotal))
      return result;
  }
  if (!EvaluateStep(steps, fit, gainTotal, result))
    return result;
  return Refusal("Failed to normalize and verify after " + std::to_string(maxAttempts) + " attempts.", "VERIFICATION",
                 "ERROR");
}

std::optional<NormalizeVerifyResult> RefuseIntegerClipping(NormalizedFormat format, double gainedSamplePeak,
                                                           double gain)
{
  // A peak of exactly 1.0 passes; 2.0 is refused as about 6.02 dB over.
  if (!IsIntegerFormat(format) || !(gainedSamplePeak > 1.0))
    return std::nullopt;
  TargetFit fit;
  fit.RefuseHeadroom(20.0 * std::log10(gainedSamplePeak), gain > 1.0);
  return Refusal(fit.Message(), fit.Headings(), fit.Values());
}
