#pragma once

#include <atomic>
#include <cstdint>

// What the parameter changes keep in the plug-in besides the processing values
// (MeterProcessingState): the graph-memory settings the state writer reads (atomic) and the
// last applied values that decide whether a change is a change (under the spin lock).
struct ParamChangeState
{
  // Param::CompressGraphs.
  std::atomic<bool> compressGraphs{false};
  // Param::SaveGraphs: 0 DISABLE, 1 ENABLE, 2 AUTO.
  std::atomic<int32_t> graphSavingMode{0};

  // -1 before the first change, so the refresh at the end of construction applies them.
  int32_t lastMeasurementMode = -1;
  int32_t lastPresetIndex = -1;
  int32_t lastStateAB = 0;
  int32_t lastSettingsPage = 0;
  int32_t lastViewPage = 0;
  int32_t lastExportPage = 0;
};
