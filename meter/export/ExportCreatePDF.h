#pragma once

#include "common/WDL_String.h"

#include <atomic>
#include <cstdint>
#include <string>

// The export control: the members the meter core sets. The writers (report page, CSV tables,
// log, text summary, graph memory) come with the export itself.
class ExportCreatePDF
{
public:
  // The preset name printed in exports. GUI thread.
  void SetPresetName(const std::string& name) { mPresetName = name; }
  const std::string& GetPresetName() const { return mPresetName; }
  // Parameter 180: stroke the graph path; read by the writers on any thread.
  void SetGraphStroke(bool stroke) { mGraphStroke.store(stroke, std::memory_order_release); }
  bool GetGraphStroke() const { return mGraphStroke.load(std::memory_order_acquire); }
  // The graph-memory export marks its state save with Quorvan_Meter::SetStateExportRunning,
  // the one flag the state chunk reads.
  WDL_String& ExportPath() { return mExportPath; }

private:
  std::string mPresetName;
  std::atomic<bool> mGraphStroke{false};
  WDL_String mExportPath;
};
