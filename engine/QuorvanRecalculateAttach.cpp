// The recalculator's link to the engine, apart so the range measurement itself builds on
// the histories alone.
#include "LoudnessMeter.h"
#include "QuorvanRecalculate.h"

namespace
{

// The engine's marks of the 10 Hz positions its live values count, when it offers them.
template <typename Engine> const ByteHistory* IntegratedMembershipOf(const Engine& engine)
{
  if constexpr (requires { engine.IntegratedMembership(); })
    return &engine.IntegratedMembership();
  else
    return nullptr;
}

template <typename Engine> const ByteHistory* RangeMembershipOf(const Engine& engine)
{
  if constexpr (requires { engine.RangeMembership(); })
    return &engine.RangeMembership();
  else
    return nullptr;
}

} // namespace

void QuorvanRecalculate::Attach(LoudnessMeter& engine)
{
  RecalculationSources s;
  s.shortTermDb = &engine.shortTermDb;
  s.momentaryDb = &engine.momentaryDb;
  s.truePeakDb = &engine.truePeakDb;
  s.dynamicsDb = &engine.dynamicsDb;
  s.momentaryPower = &engine.momentaryPower;
  s.shortTermPower = &engine.shortTermPower;
  s.integratedMembership = IntegratedMembershipOf(engine);
  s.rangeMembership = RangeMembershipOf(engine);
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
