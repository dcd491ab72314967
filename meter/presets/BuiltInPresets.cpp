/*
 * Holds the built-in loudness presets with their menu and writes a preset into the plug-in's
 * parameters. A write moves both the default and the value of most parameters, announces them
 * through HandleParamChange and then brings the editor's bound controls into line. A load resets
 * the alerts first, writes the row next and finishes with the measuring windows and the cleared
 * modified flag, since each later step overrides the earlier ones. The last functions read a
 * stored parameter block without touching the plug-in's values, and resolve an automatic channel
 * layout.
 */
#include "meter/presets/BuiltInPresets.h"

#include <array>
#include <cstdint>

#include "WDL/IPlug/graphics/IGraphics.h"
#include "WDL/IPlug/IPlugBase.h"
#include "WDL/IPlug/StateChunk.h"

namespace
{
// Parameter indices the apply step writes (the meter's parameter table names them).
constexpr int kMeasurementMode = 9;
constexpr int kBlueThreshold = 10;
constexpr int kGrayThreshold = 11;
constexpr int kColorTransition = 12;
constexpr int kTruePeakMax = 13;
constexpr int kRelativeGate = 14;
constexpr int kUseLkfs = 15;
constexpr int kLoudnessTarget = 17;
constexpr int kChannelConfiguration = 20;
constexpr int kPresetIndex = 21;
constexpr int kPresetModified = 22;
constexpr int kShowDistributionGraph = 26;
constexpr int kShowHistogramGraph = 27;
constexpr int kShortTermMaxAlertHigh = 33;
constexpr int kShortTermAlertHigh = 34;
constexpr int kIntegratedAlertHigh = 36;
constexpr int kIntegratedAlertLow = 37;
constexpr int kAverageDynamicsAlertHigh = 42;
constexpr int kDynamicsTarget = 77;
constexpr int kStateAB = 80;
constexpr int kDialReadouts = 90;
constexpr int kIntegratedDialAlertHigh = 92;
constexpr int kLoudnessGateMenu = 96;
constexpr int kMinDialogPercent = 97;
constexpr int kDialGateMode = 98;
constexpr int kRelativeGateDisabled = 100;
constexpr int kMomentaryWindowMs = 101;
constexpr int kClearMeasurements = 109;
constexpr int kShowReadouts = 155;
constexpr int kShowPeakMeters = 156;
constexpr int kShortTermWindowMs = 216;

// The source tells HandleParamChange where a change came from; the writers below choose it per
// parameter.
constexpr int kSourceHost = kParamSourceHost;
constexpr int kSourceStateLoad = kParamSourceStateLoad;
constexpr int kSourceEditor = kParamSourceEditor;

constexpr double kStandardMomentaryMs = 400.0;
constexpr double kStandardShortTermMs = 3000.0;
// A stand-alone value for "no gate", matched exactly by GateMenuForRelativeGate.
constexpr double kGateDisabledLu = -100.0;
// Not a layout itself: ResolveChannelLayout replaces it with one that suits the host's input.
constexpr int kAutomaticLayout = 1000;
constexpr int kStereoLayout = 1;

// clang-format off
// id, button text, 17, 10, 11, 12, 13, 14, 15, 33 and 34, 36, 37, 92, 42, 77, 90, 98
constexpr BuiltInPresetRow kTable[] = {
    {29, "DEFAULT",        -23, -23, -70, 0, -1, -10, 0,  30,  30, -70,  30, 100, 16, 0, 0},
    {0,  "BS.1770-4",      -24, -24, -70, 0, -2, -10, 1,  30, -24, -70,  30, 100, 16, 0, 0},
    {1,  "EBU R128",       -23, -23, -70, 0, -1, -10, 0,  30, -23, -70,  30, 100, 16, 0, 0},
    {13, "EBU S1",         -23, -23, -70, 0, -1, -10, 0, -18, -23, -70,  30, 100, 16, 0, 0},
    {2,  "ATSC A/85",      -24, -24, -70, 0, -2, -10, 1,  30, -24, -70,  30, 100, 16, 0, 0},
    {38, "ATSC A/85 DIAL", -24, -24, -70, 0, -2, -10, 1,  30,  30, -70, -24, 100, 16, 1, 0},
    {3,  "OP-59",          -24, -24, -70, 0, -2, -10, 1,  30, -24, -70,  30, 100, 16, 0, 0},
    {4,  "ARIB TR-B32",    -24, -24, -70, 0, -1, -10, 1,  30, -24, -70,  30, 100, 16, 0, 0},
    {5,  "AGCOM 219/09/CSP", -24, -24, -70, 0, -2, -8, 0, 30, -24, -70,  30, 100, 16, 0, 0},
    {11, "ASWG HOME",      -24, -24, -70, 1, -1, -10, 0,  30, -24, -70,  30, 100, 16, 0, 0},
    {12, "ASWG PORT",      -18, -18, -70, 1, -1, -10, 0,  30, -18, -70,  30, 100, 12, 0, 0},
    {36, "1770-1 DI",      -27, -27, -70, 2, -2, -10, 1,  30,  30, -70, -27, 100, 16, 1, 0},
    {37, "1770-2 DI",      -27, -27, -70, 2, -2, -10, 1,  30,  30, -70, -27, 100, 16, 1, 1},
    {6,  "AES STREAMING",  -18, -16, -20, 0, -1, -10, 0,  30, -16, -20,  30, 100, 10, 0, 0},
    {35, "AES SHORT",      -18, -16, -20, 0, -1, -10, 0, -13, -16, -20,  30, 100, 10, 0, 0},
    {7,  "SPOTIFY",        -14, -14, -70, 2, -1, -10, 0,  30, -14, -70,  30, 100,  8, 0, 0},
    {25, "SPOTIFY LOUD",   -11, -11, -70, 2, -2, -10, 0,  30, -11, -70,  30, 100,  6, 0, 0},
    {8,  "YOUTUBE",        -14, -14, -70, 2, -1, -10, 0,  30, -14, -70,  30, 100,  8, 0, 0},
    {9,  "APPLE MUSIC",    -16, -16, -70, 1, -1, -10, 0,  30, -16, -70,  30, 100,  8, 0, 0},
    {24, "APPLE PODCAST",  -16, -16, -70, 1, -1, -10, 0,  30, -16, -70,  30, 100, 10, 0, 0},
    {10, "TIDAL",          -14, -14, -70, 2, -1, -10, 0,  30, -14, -70,  30, 100,  8, 0, 0},
    {30, "DEEZER",         -15, -15, -70, 2, -1, -10, 0,  30, -15, -70,  30, 100,  8, 0, 0},
    {28, "NETFLIX",        -27, -27, -70, 2, -2, -10, 1,  30,  30, -70, -27, 100, 16, 1, 0},
    {31, "HBO",            -27, -27, -70, 2, -2, -10, 1,  30,  30, -70, -27, 100, 16, 1, 0},
    {32, "DISNEY+",        -27, -27, -70, 2, -2, -10, 1,  30,  30, -70, -27, 100, 16, 1, 0},
    {26, "AMAZ MUSIC",     -14, -14, -70, 0, -2, -10, 0,  30, -14, -19,  30, 100,  8, 0, 0},
    {27, "AMAZ ALEXA",     -14, -14, -70, 0, -2, -10, 0,  30, -14, -19,  30, 100, 10, 0, 0},
    {33, "EBU S2",         -18, -18, -70, 2, -1, -10, 0,  30, -18, -70,  30, 100, 10, 0, 0},
    {34, "EBU S2 MUSIC",   -16, -16, -70, 2, -1, -10, 0,  30, -16, -70,  30,  15, 15, 0, 0},
};

// Id -1 marks a heading, which has no button text. Every other id has a row in kTable with the
// same button text, so a preset added to one list needs its entry in the other.
constexpr PresetMenuEntry kMenuEntries[] = {
    {29, "    DEFAULT", "DEFAULT"},
    {-1, "FILM - TV - GAMING", ""},
    {0, "ITU-R BS.1770-4", "BS.1770-4"},
    {1, "EBU R128", "EBU R128"},
    {13, "EBU R128 S1", "EBU S1"},
    {2, "ATSC A/85", "ATSC A/85"},
    {38, "ATSC A/85 DIAL", "ATSC A/85 DIAL"},
    {3, "OP-59", "OP-59"},
    {4, "ARIB TR-B32", "ARIB TR-B32"},
    {5, "AGCOM 219/09/CSP", "AGCOM 219/09/CSP"},
    {11, "ASWG-R001 HOME", "ASWG HOME"},
    {12, "ASWG-R001 PORTABLE", "ASWG PORT"},
    {-1, "ONLINE STREAMING", ""},
    {36, "ITU-R BS.1770-1 DIAL", "1770-1 DI"},
    {37, "ITU-R BS.1770-2 DIAL", "1770-2 DI"},
    {6, "AES STREAMING", "AES STREAMING"},
    {35, "AES SHORT FORM", "AES SHORT"},
    {7, "SPOTIFY", "SPOTIFY"},
    {25, "SPOTIFY LOUD", "SPOTIFY LOUD"},
    {8, "YOUTUBE", "YOUTUBE"},
    {9, "APPLE MUSIC", "APPLE MUSIC"},
    {24, "APPLE PODCAST", "APPLE PODCAST"},
    {10, "TIDAL", "TIDAL"},
    {30, "DEEZER", "DEEZER"},
    {28, "NETFLIX", "NETFLIX"},
    {31, "HBO", "HBO"},
    {32, "DISNEY+", "DISNEY+"},
    {26, "AMAZON MUSIC", "AMAZ MUSIC"},
    {27, "AMAZON ALEXA", "AMAZ ALEXA"},
    {33, "EBU R128 S2", "EBU S2"},
    {34, "EBU R128 S2 MUSIC", "EBU S2 MUSIC"},
    {-1, "CUSTOM PRESETS", ""},
};
// clang-format on

// The alert limits reset before a built-in preset is written, in this order: the preset then
// sets the ones it has values for.
constexpr std::array<int, 25> kAlertResetOrder{37, 36, 93, 92, 39, 38, 95, 94, 43, 42, 111, 32, 112,
                                               33, 113, 13, 35, 34, 41, 40, 167, 168, 169, 170, 171};

// The controls bound to the parameter show its value, and their double-click reset goes to its
// (possibly new) default.
void SyncControls(IPlugBase& plug, int paramIdx)
{
  // Without an open editor there are no controls to update, and the parameter itself is already
  // written by the caller.
  IGraphics* editor = IGraphics::FromPlug(&plug);
  IParam* param = plug.GetParam(paramIdx);
  if (editor == nullptr || param == nullptr)
    return;
  // Controls work with normalized values, so the default is converted first. The caller must have
  // set the parameter's new default before this point.
  const double normalizedDefault = param->ToNormalized(param->GetDefault());
  for (int c = 0; c < editor->GetControlCount(); ++c)
  {
    IControl* control = editor->GetControl(c);
    if (control->GetParamIdx() == paramIdx)
      control->SetDefaultValue(normalizedDefault);
  }
  editor->SyncControlsToParam(paramIdx, param->GetNormalized());
}

// Stores silently: neither the host nor the plug-in's handling hears of it. This lets a caller
// store several related parameters before it announces the first. The index must exist, as the
// pointer is not checked.
void StoreDefaultAndValue(IPlugBase& plug, int paramIdx, double x)
{
  IParam* param = plug.GetParam(paramIdx);
  param->SetDefault(x);
  param->Set(x);
}

// Value constrained, told to the host, then the plug-in's handling with these sources.
void SetValueTold(IPlugBase& plug, int paramIdx, double x, std::initializer_list<int> sources)
{
  IParam* param = plug.GetParam(paramIdx);
  // The host is told the value that Set returns, not the requested one, so both sides agree when x
  // lies outside the range.
  const double stored = param->Set(x);
  plug.HostSetParamValue(paramIdx, param->ToNormalized(stored));
  // Runs once for each source in the order given, so two sources mean that the change is handled
  // twice.
  for (int source : sources)
    plug.HandleParamChange(paramIdx, source);
}

// Through the editor when there is one, so the bound controls follow.
void SetToDefault(IPlugBase& plug, int paramIdx, int source)
{
  IParam* param = plug.GetParam(paramIdx);
  // An index without a parameter is skipped, so the reset lists may name one the plug-in does not
  // have.
  if (param == nullptr)
    return;
  param->Set(param->GetDefault());
  if (IGraphics* editor = IGraphics::FromPlug(&plug))
    editor->SetParamAndSyncControls(paramIdx, param->GetNormalized(), source);
  else
    plug.HandleParamChange(paramIdx, source);
}

// Handled as an editor change, a passing default of these would clear the running measurement
// (mode, layout), swap it with the other A/B memory or restart the engine's momentary and
// short-term windows; the preset load gives them their final value directly, which changes
// nothing when it equals the current one.
bool ClearsOrSwapsMeasurement(int paramIdx)
{
  return paramIdx == kMeasurementMode || paramIdx == kChannelConfiguration || paramIdx == kStateAB ||
         paramIdx == kMomentaryWindowMs || paramIdx == kShortTermWindowMs;
}

// RestoreParams announces these as editor changes instead of as a state load.
bool IsPanelParam(int paramIdx)
{
  return paramIdx == kShowDistributionGraph || paramIdx == kShowHistogramGraph || paramIdx == kShowReadouts ||
         paramIdx == kShowPeakMeters;
}
} // namespace

std::span<const BuiltInPresetRow> BuiltInPresetTable()
{
  return kTable;
}

const BuiltInPresetRow* FindBuiltInPreset(int id)
{
  // An unknown id, such as the menu's heading id -1, gives null. A found row points into the
  // constant table and stays valid for the whole run.
  for (const BuiltInPresetRow& row : kTable)
    if (row.id == id)
      return &row;
  return nullptr;
}

std::span<const PresetMenuEntry> PresetMenuEntries()
{
  return kMenuEntries;
}

// Exact comparison works because the presets carry whole numbers: -8 gives entry 1, -10 entry 2
// and -100 entry 0. Any other gate, such as -9, has no menu entry and gives -1.
int GateMenuForRelativeGate(double gateLu)
{
  if (gateLu == -8.0)
    return 1;
  if (gateLu == -10.0)
    return 2;
  if (gateLu == kGateDisabledLu)
    return 0;
  return -1;
}

namespace preset_writes
{
// The preset's value also becomes the default, so a later reset of this parameter returns to the
// preset. Controls are updated after the handling, so they show what it left in the parameter.
void WriteTarget(IPlugBase& plug, int paramIdx, double x)
{
  StoreDefaultAndValue(plug, paramIdx, x);
  plug.HandleParamChange(paramIdx, kSourceHost);
  SyncControls(plug, paramIdx);
}

void WriteRelativeGate(IPlugBase& plug, double gateLu)
{
  const int gateMenu = GateMenuForRelativeGate(gateLu);
  // A gate without a menu entry leaves the menu and the disabled flag as they were; the gate value
  // itself is still written.
  if (gateMenu >= 0)
  {
    StoreDefaultAndValue(plug, kLoudnessGateMenu, gateMenu);
    plug.GetParam(kRelativeGateDisabled)->Set(gateMenu == 0 ? 1.0 : 0.0);
  }
  StoreDefaultAndValue(plug, kRelativeGate, gateLu);
  // Announced only after all the gate parameters are stored, so the handling of one never meets an
  // old value in another.
  plug.HandleParamChange(kLoudnessGateMenu, kSourceHost);
  plug.HandleParamChange(kRelativeGate, kSourceHost);
  for (int paramIdx : {kLoudnessGateMenu, kRelativeGateDisabled, kRelativeGate})
    SyncControls(plug, paramIdx);
}

void WriteDynamicsTarget(IPlugBase& plug, double targetLu)
{
  // Only the default is set here, because SetValueTold stores the value and also tells the host.
  plug.GetParam(kDynamicsTarget)->SetDefault(targetLu);
  SetValueTold(plug, kDynamicsTarget, targetLu, {kSourceEditor, kSourceHost});
  SyncControls(plug, kDynamicsTarget);
}

// The row supplies the readout switch and the gate mode: "1770-2 DI" writes 1 and 1, "NETFLIX" 1
// and 0.
void WriteDialPair(IPlugBase& plug, double dial, double gateMode)
{
  plug.GetParam(kDialReadouts)->SetDefault(dial);
  SetValueTold(plug, kDialReadouts, dial, {kSourceEditor, kSourceHost});
  StoreDefaultAndValue(plug, kDialGateMode, gateMode);
  IParam* minDialog = plug.GetParam(kMinDialogPercent);
  // A row has no value for the dialog percentage, so it goes back to its present default.
  minDialog->Set(minDialog->GetDefault());
  plug.HandleParamChange(kDialGateMode, kSourceHost);
  plug.HandleParamChange(kMinDialogPercent, kSourceHost);
  for (int paramIdx : {kDialReadouts, kDialGateMode, kMinDialogPercent})
    SyncControls(plug, paramIdx);
}

// The alerts must be reset before this, not after, so that limits the row lacks are cleared while
// its own stay in force. For "ATSC A/85 DIAL" the target is -24, the integrated high limit 30 and
// the dialog high limit -24; for "ATSC A/85" the two limits are swapped.
void WriteBuiltInRow(IPlugBase& plug, const BuiltInPresetRow& row)
{
  WriteTarget(plug, kLoudnessTarget, row.loudnessTargetLufs);
  WriteTarget(plug, kBlueThreshold, row.blueThresholdLufs);
  WriteTarget(plug, kGrayThreshold, row.grayThresholdLufs);
  WriteTarget(plug, kTruePeakMax, row.truePeakMaxDbtp);
  WriteRelativeGate(plug, row.relativeGateLu);
  WriteTarget(plug, kUseLkfs, row.useLkfs);
  WriteTarget(plug, kColorTransition, row.colorTransition);
  // The two short-term alerts take one value and are announced together.
  StoreDefaultAndValue(plug, kShortTermAlertHigh, row.shortTermAlertLufs);
  // Both are stored before either is announced, so the handling never sees two different limits.
  StoreDefaultAndValue(plug, kShortTermMaxAlertHigh, row.shortTermAlertLufs);
  plug.HandleParamChange(kShortTermAlertHigh, kSourceHost);
  plug.HandleParamChange(kShortTermMaxAlertHigh, kSourceHost);
  SyncControls(plug, kShortTermAlertHigh);
  SyncControls(plug, kShortTermMaxAlertHigh);
  WriteDynamicsTarget(plug, row.dynamicsTargetLu);
  WriteTarget(plug, kIntegratedAlertHigh, row.integratedHighLufs);
  WriteTarget(plug, kIntegratedAlertLow, row.integratedLowLufs);
  WriteTarget(plug, kIntegratedDialAlertHigh, row.integratedDialHighLufs);
  WriteTarget(plug, kAverageDynamicsAlertHigh, row.averageDynamicsHighLu);
  WriteDialPair(plug, row.dialReadouts, row.dialGateMode);
}

void FinishBuiltInPreset(IPlugBase& plug)
{
  // ResetAllButSelectionToDefaults leaves the window lengths out, so they are set here, straight
  // to 400 and 3000 ms, without passing through another value.
  SetValueTold(plug, kMomentaryWindowMs, kStandardMomentaryMs, {kSourceEditor});
  SetValueTold(plug, kShortTermWindowMs, kStandardShortTermMs, {kSourceEditor});
  SyncControls(plug, kMomentaryWindowMs);
  SyncControls(plug, kShortTermWindowMs);
  FinishCustomPreset(plug);
}

void FinishCustomPreset(IPlugBase& plug)
{
  // This belongs after all the writes, so the flag ends at 0 whatever their handling did to it.
  // The preset index is then announced with its value unchanged.
  plug.GetParam(kPresetModified)->Set(0.0);
  plug.HandleParamChange(kPresetIndex, kSourceHost);
}

// The defaults are those in force now. An earlier preset may have moved them: after "EBU S1" the
// short-term limit resets to -18 until the next row is written.
void ResetAlertsToDefaults(IPlugBase& plug)
{
  for (int paramIdx : kAlertResetOrder)
    SetToDefault(plug, paramIdx, kSourceEditor);
}

void ResetAllButSelectionToDefaults(IPlugBase& plug)
{
  // The selected preset must survive its own load, and the clear command must not be set off by a
  // reset. The parameters that clear or swap a measurement are left for the load to write
  // directly.
  for (int i = 0; i < plug.NParams(); ++i)
    if (i != kPresetIndex && i != kClearMeasurements && !ClearsOrSwapsMeasurement(i))
      SetToDefault(plug, i, kSourceEditor);
}

bool RestoreParams(IPlugBase& plug, const StateChunk& backup)
{
  // The lock is held until the function returns, so the handling below also runs under it and must
  // not wait for it from another thread.
  SpinLockGuard guard(plug);
  // A negative result means the backup could not be read; controls and handling are then left
  // alone.
  if (plug.UnserializeParams(backup, 0) < 0)
    return false;
  if (IGraphics* editor = IGraphics::FromPlug(&plug))
    editor->SetControlValuesFromParams();
  // All values are in place before the first is announced, so the handling can rely on other
  // parameters being restored already.
  for (int i = 0; i < plug.NParams(); ++i)
    plug.HandleParamChange(i, IsPanelParam(i) ? kSourceEditor : kSourceStateLoad);
  return true;
}
} // namespace preset_writes

// Reads the block into plain values, one per current parameter. The block starts with three counts
// (first group, second group, editor values), but its doubles follow in another order: editor
// values, first group, second group.
bool ParamValuesOfBlock(const IPlugBase& plug, const StateChunk& block, std::vector<double>& values)
{
  int32_t firstCount = 0, secondCount = 0, guiCount = 0;
  int position = block.Get(&firstCount, 0);
  position = block.Get(&secondCount, position);
  position = block.Get(&guiCount, position);
  if (position < 0 || firstCount < 0 || secondCount < 0 || guiCount < 0)
    return false;
  constexpr int64_t kValueBytes = static_cast<int64_t>(sizeof(double));
  // Computed in 64 bits, because large counts from a damaged block would overflow 32 bits and slip
  // past the size test. Counts 2, 1 and 1 after a 12-byte head end at 12 + 4 * 8 = 44.
  const int64_t end = position + (static_cast<int64_t>(guiCount) + firstCount + secondCount) * kValueBytes;
  if (end > block.Size())
    return false;
  // The block's two groups map onto the plug-in's groups, each cut to the current count.
  const int64_t firstStart = position + static_cast<int64_t>(guiCount) * kValueBytes;
  // With the same counts the editor value lies at 12, the first group starts at 20 and the second
  // at 36.
  const int64_t secondStart = firstStart + static_cast<int64_t>(firstCount) * kValueBytes;
  // Up to here a failure leaves the caller's vector untouched; a failure in the loop leaves it
  // partly filled, so it must not be used after false.
  values.assign(static_cast<size_t>(plug.NParams()), 0.0);
  for (int i = 0; i < plug.NParams(); ++i)
  {
    const IParam* param = plug.GetParam(i);
    const bool inFirstGroup = i < plug.NFirstGroupParams();
    // The index restarts at 0 in the second group, so a first group that has grown since the block
    // was saved does not shift the second group's values.
    const int64_t k = inFirstGroup ? i : i - plug.NFirstGroupParams();
    const int64_t stored = inFirstGroup ? firstCount : secondCount;
    // A parameter that the block does not reach keeps its default: with 100 stored and 120
    // present, numbers 100 to 119 do. Surplus stored values are never read.
    double value = param->GetDefault();
    if (k < stored)
    {
      const int64_t at = (inFirstGroup ? firstStart : secondStart) + k * kValueBytes;
      if (block.Get(&value, static_cast<int>(at)) < 0)
        return false;
      // Stored values may lie outside the present range, so they are limited before use.
      value = param->Constrain(value);
    }
    values[static_cast<size_t>(i)] = value;
  }
  return true;
}

int ResolveChannelLayout(IPlugBase& plug, int layout)
{
  // Any value other than 1000 is returned as it is, without a check that such a layout exists.
  if (layout != kAutomaticLayout)
    return layout;
  const int resolved = plug.GetDefaultChannelLayout(static_cast<int>(plug.GetHostInputChannelValue()));
  // When the plug-in knows no default for the host's input channels, it answers -1 and stereo is
  // used.
  return resolved == -1 ? kStereoLayout : resolved;
}
