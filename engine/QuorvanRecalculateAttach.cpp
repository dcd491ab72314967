// The recalculator's link to the engine, apart so the range measurement itself builds on
// the histories alone.
#include "engine/LoudnessMeter.h"
#include "engine/QuorvanRecalculate.h"

void QuorvanRecalculate::Attach(LoudnessMeter& engine)
{
  const LoudnessMeter& histories = engine;
  AttachSources(MakeRecalculationSources(histories, histories.Dialogue()));
  engine.AttachRecalculation(this);
  engine.Dialogue().AttachSelection(DialogueSource());
}
