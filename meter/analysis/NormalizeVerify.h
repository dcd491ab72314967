#pragma once

#include "meter/analysis/NormalizedSampleFormat.h"

#include <optional>
#include <string>

class TargetFit;

// What the job does for the normalise-and-verify step: it owns the state, the measurement and
// the passes; the decisions are RunNormalizeVerify's.
class NormalizeVerifySteps
{
public:
  virtual ~NormalizeVerifySteps() = default;
  // State "normalising", progress 0, the attempt index (from 0) published.
  virtual void BeginAttempt(int attempt) = 0;
  // Fits the current measurement (TargetFit::Evaluate with the hit tolerance).
  virtual bool Evaluate(TargetFit& fit) = 0;
  // Resets the measurement and measures the whole input again with every sample multiplied by
  // gain. False when the pass ended the job (cancel or read failure, result already set).
  virtual bool MeasureAgain(double gain) = 0;
};

enum class NormalizeVerifyOutcome
{
  // The last measurement meets the fit: write with the total gain.
  Fitted,
  // A fit failed, or no measurement converged: the job ends with error 10 and the texts.
  Refused,
  // A pass ended the job itself.
  PassEnded,
};

struct NormalizeVerifyResult
{
  NormalizeVerifyOutcome outcome = NormalizeVerifyOutcome::PassEnded;
  double gain = 1.0;
  std::string title, message, headings, values;
};

// Fits, and measures again with the gain found, until the remaining correction is below 0.01 dB.
// Every measurement that is made is evaluated: the one of the last of maxAttempts passes too, so
// a file that converges on its last pass is written and no pass is run for nothing.
NormalizeVerifyResult RunNormalizeVerify(NormalizeVerifySteps& steps, TargetFit& fit, int maxAttempts);

// An integer file cannot hold a sample above full scale. With the true-peak target off the
// fitted gain may take the sample peak there; rather than write clipped audio reported as
// normalised, the step is refused as missing headroom. gainedSamplePeak is the input's largest
// sample magnitude times the total gain; format is the resolved one.
std::optional<NormalizeVerifyResult> RefuseIntegerClipping(NormalizedFormat format, double gainedSamplePeak,
                                                           double gain);
