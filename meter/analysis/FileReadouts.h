#pragma once

class LoudnessMeter;

// The eight readouts the normalisation fits and writes into bext, each over the selected range
// while one is selected: loudness in LUFS, ranges and PLR in LU, true peak in dBTP.
struct FileReadouts
{
  double integrated = 0.0;
  double dialogueIntegrated = 0.0;
  double loudnessRange = 0.0;
  double dialogueLoudnessRange = 0.0;
  double plr = 0.0;
  double maxMomentary = 0.0;
  double maxShortTerm = 0.0;
  double maxTruePeak = 0.0;

  static FileReadouts FromEngine(const LoudnessMeter& engine);
};
