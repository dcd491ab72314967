/*
 * Copies the engine's readouts into a plain struct that keeps no link to the engine, so later
 * measuring leaves it unchanged. The two dialogue values come through Dialogue(), the rest from
 * the engine itself.
 */
#include "meter/analysis/FileReadouts.h"

#include "engine/LoudnessMeter.h"

FileReadouts FileReadouts::FromEngine(const LoudnessMeter& engine)
{
  FileReadouts readouts;
  readouts.integrated = engine.GetIntegrated();
  readouts.dialogueIntegrated = engine.Dialogue().GetIntegrated();
  readouts.loudnessRange = engine.GetReadout(kReadoutLoudnessRangeLu);
  readouts.dialogueLoudnessRange = engine.Dialogue().GetLoudnessRange();
  readouts.plr = engine.GetReadout(kReadoutPlrLu);
  readouts.maxMomentary = engine.GetReadout(kReadoutMaxMomentaryLufs);
  readouts.maxShortTerm = engine.GetReadout(kReadoutMaxShortTermLufs);
  readouts.maxTruePeak = engine.GetReadout(kReadoutMaxTruePeakDbtp);
  return readouts;
}
