#pragma once

#include "meter/core/EditorCommand.h"
#include "meter/core/ParamEntryTable.h"
#include "meter/core/ParameterIndex.h"


class IParam;
class Quorvan_Meter;
struct MeterEditorLinks;

// The editor side of parameter changes: what each parameter's change shows in the controls,
// groups, pages, tabs and animations that MeterEditorLinks names, one entry per parameter.
// Runs on the GUI thread only, from EditorTaskQueue, after the core side (ParamChangeCore) did
// its part; the values shown are the parameters' values when the command runs.
class ParamChangeEditorBinder final : public EditorCommandHandler
{
public:
  explicit ParamChangeEditorBinder(Quorvan_Meter& meter) : m(meter) {}
  ParamChangeEditorBinder(const ParamChangeEditorBinder&) = delete;
  ParamChangeEditorBinder& operator=(const ParamChangeEditorBinder&) = delete;

  void RunCommand(const EditorCommand& command) override;
  // After lost commands: every control from its parameter, every parameter's effects placed as
  // after a state load, and what a state load leaves alone (the preset mark, the colour bars,
  // the displays) brought up to date.
  void Resync() override;

private:
  using Entry = void (ParamChangeEditorBinder::*)(const EditorCommand& command);
  static const ParamEntryTable<Entry>& Entries();

  void RunEntry(const EditorCommand& command);
  void RedrawGraphs();
  MeterEditorLinks& Links() const;
  IParam& P(int index) const;
  bool On(int index) const;
  int I(int index) const;
  static bool Restoring(const EditorCommand& command);

  // Entries.
  void WindowLength(const EditorCommand& command);
  void TrackingSwitch(const EditorCommand& command);
  void ModeControls(const EditorCommand& command);
  void PresetMark(const EditorCommand& command);
  void PresetName(const EditorCommand& command);
  void Window(const EditorCommand& command);
  void HistogramView(const EditorCommand& command);
  void Pages(const EditorCommand& command);
  void Tabs(const EditorCommand& command);
  void GraphCompression(const EditorCommand& command);
  void PlayPauseSwitch(const EditorCommand& command);
  void SettingsCheckbox(const EditorCommand& command);
  void DynamicsZones(const EditorCommand& command);
  void ExportFileType(const EditorCommand& command);
  void AutoColors(const EditorCommand& command);
  void StateSwitch(const EditorCommand& command);
  void TooltipBar(const EditorCommand& command);
  void MeterBarType(const EditorCommand& command);
  void DialogReadouts(const EditorCommand& command);
  void IntegratedReadoutRule(const EditorCommand& command);
  void GateMenuMark(const EditorCommand& command);
  void DropResults(const EditorCommand& command);
  void Tolerance(const EditorCommand& command);
  void NormalizationPath(const EditorCommand& command);
  void DolbyWarning(const EditorCommand& command);
  void ExportRange(const EditorCommand& command);
  void ExportFolderTexts(const EditorCommand& command);
  void LoudnessZones(const EditorCommand& command);
  void GraphStroke(const EditorCommand& command);
  void TopBottomBars(const EditorCommand& command);
  void Resample(const EditorCommand& command);
  void Panels(const EditorCommand& command);

  Quorvan_Meter& m;
};
