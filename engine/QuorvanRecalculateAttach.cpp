// The recalculator's link to the engine, apart so the range measurement itself builds on
// the histories alone.
#include "engine/LoudnessMeter.h"
#include "engine/QuorvanRecalculate.h"

void QuorvanRecalculate::Attach(LoudnessMeter& engine)
{
  RecalculationSources s;
  s.shortTermDb = &engine.shortTermDb;
  s.momentaryDb = &engine.momentaryDb;
  s.truePeakDb = &engine.truePeakDb;
  s.dynamicsDb = &engine.dynamicsDb;
  s.momentaryPower = &engine.momentaryPower;
  s.shortTermPower = &engine.shortTermPower;
  s.integratedMembership = &engine.IntegratedMembership();
  s.rangeMembership = &engine.RangeMembership();
  s.speechFlags = &engine.speechFlags;
  const DialogueMeter& dialogue = engine.Dialogue();
  s.dialogueMomentaryPower = &dialogue.MomentaryPowerHistory();
  s.dialogueShortTermPower = &dialogue.ShortTermPowerHistory();
  s.dialogueIntegratedDb = &dialogue.IntegratedHistory();
  s.dialogueLoudnessRangeDb = &dialogue.LoudnessRangeHistory();
  s.dialogueStates = &dialogue.States();
  AttachSources(s);
  engine.AttachRecalculation(this);
  engine.Dialogue().AttachSelection(DialogueSource());
}
