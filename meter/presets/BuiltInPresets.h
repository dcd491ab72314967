#pragma once
// The built-in loudness-target presets, the preset menu's fixed entries, and the parameter
// writes that apply a preset to the plug-in. The writes go through the editor when there is
// one (so the controls follow) and report every change to the plug-in. GUI thread.

#include <span>
#include <string>
#include <vector>

class IPlugBase;
class StateChunk;

// Preset ids (Param::PresetIndex).
inline constexpr int kDefaultPresetId = 29;
inline constexpr int kNoPresetId = 499;
inline constexpr int kFirstLegacyPresetId = 14;
inline constexpr int kLastLegacyPresetId = 23;
inline constexpr int kFirstCustomPresetId = 500;
inline constexpr int kLastCustomPresetId = 999;

inline bool IsCustomPresetId(int id)
{
  return id >= kFirstCustomPresetId && id <= kLastCustomPresetId;
}
inline bool IsLegacyPresetId(int id)
{
  return id >= kFirstLegacyPresetId && id <= kLastLegacyPresetId;
}

// One row of the target table; values in the units of their parameters.
struct BuiltInPresetRow
{
  int id;
  const char* buttonText;
  double loudnessTargetLufs;    // Param::LoudnessTarget
  double blueThresholdLufs;     // Param::LoudnessBlueThreshold
  double grayThresholdLufs;     // Param::LoudnessGrayThreshold
  double colorTransition;       // Param::ColorTransition
  double truePeakMaxDbtp;       // Param::TruePeakMax
  double relativeGateLu;        // Param::RelativeGate
  double useLkfs;               // Param::UseLkfsUnit
  double shortTermAlertLufs;    // 33 and 34
  double integratedHighLufs;    // Param::IntegratedAlertHigh
  double integratedLowLufs;     // Param::IntegratedAlertLow
  double integratedDialHighLufs; // Param::IntegratedDialAlertHigh
  double averageDynamicsHighLu; // Param::AverageDynamicsAlertHigh
  double dynamicsTargetLu;      // Param::DynamicsTarget
  double dialReadouts;          // Param::DialogReadouts
  double dialGateMode;          // Param::DialGateMode
};

// The 29 built-in presets (29 is DEFAULT).
std::span<const BuiltInPresetRow> BuiltInPresetTable();
// Null for an id without a row.
const BuiltInPresetRow* FindBuiltInPreset(int id);

// One fixed entry of the preset menu: an item, or a group header (id -1).
struct PresetMenuEntry
{
  int id;
  const char* listText;
  const char* buttonText;
  bool IsHeader() const { return id < 0; }
};

// DEFAULT, then the FILM - TV - GAMING and ONLINE STREAMING groups, then the CUSTOM PRESETS
// header; the custom presets follow it.
std::span<const PresetMenuEntry> PresetMenuEntries();

// The gate menu value (Param::LoudnessGateMenu) that a relative gate in LU selects: 1 for -8, 2 for -10,
// 0 for -100 (disabled); -1 for any other gate (the menu is left alone).
int GateMenuForRelativeGate(double gateLu);

// The parameter writes of the apply step. "Target" writes set a parameter's default and value
// to the same number, so a later reset to default returns to the preset's value.
namespace preset_writes
{
// Default and value x, then the plug-in's change handling with source 0.
void WriteTarget(IPlugBase& plug, int paramIdx, double x);
// Param::RelativeGate := x with Param::LoudnessGateMenu and Param::RelativeGateDisabled that
// follow from it.
void WriteRelativeGate(IPlugBase& plug, double gateLu);
// Param::DynamicsTarget := x: told to the host, handled with source 2 and then 0.
void WriteDynamicsTarget(IPlugBase& plug, double targetLu);
// Param::DialogReadouts := dial, Param::DialGateMode := gateMode, Param::MinDialogPercent back
// to its default.
void WriteDialPair(IPlugBase& plug, double dial, double gateMode);
// The whole row, in the order the table's parameters depend on each other.
void WriteBuiltInRow(IPlugBase& plug, const BuiltInPresetRow& row);
// Param::MomentaryWindowMs := 400 and Param::ShortTermWindowMs := 3000, then
// Param::PresetModified := 0 and Param::PresetIndex handled.
void FinishBuiltInPreset(IPlugBase& plug);
// Param::PresetModified := 0 and Param::PresetIndex handled.
void FinishCustomPreset(IPlugBase& plug);
// The alert limits a built-in preset may leave untouched, back to their defaults.
void ResetAlertsToDefaults(IPlugBase& plug);
// Every parameter but Param::PresetIndex and Param::ClearMeasurements back to its default through the editor (source 2), except
// the measurement mode, the channel layout and the A/B memory (Param::MeasurementMode, ChannelConfiguration, StateAB), which the preset
// load sets to their final values.
void ResetAllButSelectionToDefaults(IPlugBase& plug);
// Under the spin lock: the parameters of a block written by SerializeParams, the controls set
// to them (the resize control's three excepted) and every parameter handled again (source 1,
// but 2 for the panel parameters (Param::ShowDistributionGraph, ShowHistogramGraph, ShowReadouts,
// ShowPeakMeters) so the panels are laid out). False, with
// the parameters as the read left them, when the block does not read.
bool RestoreParams(IPlugBase& plug, const StateChunk& backup);
} // namespace preset_writes

// The value every parameter would have after loading the parameter block `block` over
// defaults: the stored value (constrained) where the block has one, the default elsewhere.
// False when the block does not read completely.
bool ParamValuesOfBlock(const IPlugBase& plug, const StateChunk& block, std::vector<double>& values);

// The channel layout a value of Param::ChannelConfiguration stands for: 1000 (automatic) resolves through
// the plug-in's default layout for its input channel count, and none found means STEREO (1).
int ResolveChannelLayout(IPlugBase& plug, int layout);
