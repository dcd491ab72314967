#include "meter/displays/PausedMeasurementsDraw.h"

void PausedMeasurementsDraw::RetimeEnvelope()
{
  PeakEnvelope::SetTimes(mEnvelope, kEnvelopeRateHz, kAttackMs, kReleaseMs, kEnvelopeMode);
  ResetBlockCounter();
}
