#include "Quorvan_Meter.h"

#include "ParameterInit.h"
#include "ParameterTable.h"

// Construction runs in a fixed order: the wrapper base (which creates all 221
// parameters empty), the measurement members, the parameter table, the editor window,
// the "Settings" and "News" stores, the version bookkeeping, the editor's controls and
// the stored settings, and finally the default preset. Later steps rely on earlier ones:
// the stores must exist before anything reads stored values, and the current preset
// index is cleared only after the default preset was applied.
Quorvan_Meter::Quorvan_Meter(const QuorvanInstanceInfo& info) : QuorvanWrapper(info)
{
  InitParameters();

  InitTooltipParameter();

  InitPresetIndexParameter(static_cast<int>(ParameterTable()[Param::PresetIndex].defaultValue));
  // No preset chosen yet.
  SetCurrentPresetIdx(-1);
}

Quorvan_Meter::~Quorvan_Meter() = default;

void Quorvan_Meter::InitParameters()
{
  for (const ParameterSpec& spec : ParameterTable())
  {
    if (spec.index == Param::EnableTooltips)
      continue;
    double defaultValue = spec.defaultValue;
    if (kQuorvanCommandLineBuild && spec.index == Param::ChannelConfiguration)
      defaultValue = kCommandLineChannelConfigurationDefault;
    InitParameterFromSpec(*GetParam(spec.index), spec, defaultValue);
  }
}

void Quorvan_Meter::InitTooltipParameter()
{
  InitParameterFromSpec(*GetParam(Param::EnableTooltips), ParameterTable()[Param::EnableTooltips]);
}

void Quorvan_Meter::InitPresetIndexParameter(int storedDefaultPresetIndex)
{
  InitParameterFromSpec(*GetParam(Param::PresetIndex), ParameterTable()[Param::PresetIndex],
                        storedDefaultPresetIndex);
}
