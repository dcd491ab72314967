// The meter's reaction to parameter changes, in two sides: the core effects (engine,
// transport, processing values, histories, the parameters a change drives) happen at once under
// the spin lock (ParamChangeCore); the editor effects run on the GUI thread from the commands
// the core posts (EditorTaskQueue, ParamChangeEditorBinder), because a change may come from a
// host thread, the audio thread or the file job's worker.

#include "meter/Quorvan_Meter.h"

#include "meter/core/ParamChangeCore.h"

namespace
{
// The plug-in's side of the core effects.
class MeterCoreHost final : public ParamChangeCoreHost
{
public:
  explicit MeterCoreHost(Quorvan_Meter& meter) : m(meter) {}

  void ResetMeasurement() override { m.ResetMeasurement(); }
  void ClearDistributions() override
  {
    DistributionHistograms& distributions = m.GetDistributions();
    distributions.loudness.Clear();
    distributions.plr.Clear();
    distributions.truePeak.Clear();
  }
  void UpdateDistributions() override { m.UpdateDistributions(); }
  void ApplyHistoryCapacity() override { m.ApplyHistoryCapacity(); }
  bool HasEditor() const override { return m.GetEditorWindow() != nullptr; }
  SettingsStore& GetSettingsStore() override { return m.GetSettingsStore(); }

private:
  Quorvan_Meter& m;
};
} // namespace

void Quorvan_Meter::HandleParamChange(int paramIdx, int source)
{
  SpinLockGuard guard(GetSpinLock());
  MeterCoreHost host(*this);
  const ParamChangeParts parts{*this, mEngine, mProcessor.Transport(), mProcessor.State(), mParamState, mEditorTasks, host};
  ParamChangeCore(parts, source).Run(paramIdx);
}

void Quorvan_Meter::RunEditorTasks()
{
  mEditorTasks.RunPending();
}
