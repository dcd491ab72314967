#pragma once
// Values a measurement state carries for editor controls (export names, drop-zone texts,
// graph extent) and the gating tallies. The meter keeps them so that a state read and
// written again carries them unchanged, whether or not an editor shows them.

#include <cstdint>
#include <string>
#include <vector>

struct MeasurementStateExtras
{
  // Integrated and loudness-range gating: sum and number of the gated powers.
  double integratedSum = 0.0;
  double integratedCount = 0.0;
  double rangeSum = 0.0;
  double rangeCount = 0.0;
  // Graph length as it animates and the graph end index of the display settings.
  int32_t graphLength = 0;
  int32_t graphEndIndex = 0;
  // The graph start index the display settings follow (the first valid 100 Hz index).
  int64_t graphStartIndex = 0;
  // Start time of day (seconds since local midnight) that the last loaded state carried;
  // -1 when the transport's own start time applies.
  int32_t loadedStartTimeOfDay = -1;
  // The export file name and folder the editor's fields show: the GUI thread writes the
  // current ones here under the spin lock; a state read sets the flag, and the fields take
  // the read ones at the next editor tick.
  std::string exportFileName;
  std::string exportFolder;
  bool exportFieldsLoaded = false;
  // The drop zone: file line, caption line, file path, channel list ("\n" separated),
  // channel-configuration name; its line count and layout-changed flag follow a load.
  std::string dropFileLine;
  std::string dropCaptionLine;
  std::string dropFilePath;
  std::string dropChannelList;
  std::string dropChannelConfiguration;
  int32_t dropChannelLineCount = 0;
  bool dropLayoutChanged = false;
  // The folded groups of the preset and the channel-layout menu (one entry per header, 1
  // open), kept by the GUI thread under the spin lock; a state carries them, its reader
  // leaves the menus as they are.
  std::vector<int16_t> presetGroupStates;
  std::vector<int16_t> channelGroupStates;

  // Every measurement reset empties the drop zone's texts: they describe the file that was
  // measured. Frees and allocates nothing, so the audio thread may call it (under the lock).
  void ClearDropTexts() noexcept
  {
    dropFileLine.clear();
    dropCaptionLine.clear();
    dropFilePath.clear();
    dropChannelList.clear();
    dropChannelConfiguration.clear();
    dropChannelLineCount = 0;
  }

  // A state read clears the measured values; the other texts are settings of controls.
  void ResetMeasured()
  {
    integratedSum = integratedCount = rangeSum = rangeCount = 0.0;
    graphStartIndex = 0;
    loadedStartTimeOfDay = -1;
  }
};
