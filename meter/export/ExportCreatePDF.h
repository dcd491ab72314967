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
  // Param::ExportGraphPathStroke: stroke the graph path; read by the writers on any thread.
  void SetGraphStroke(bool stroke) { mGraphStroke.store(stroke, std::memory_order_release); }
  bool GetGraphStroke() const { return mGraphStroke.load(std::memory_order_acquire); }
  // Whether the graph-memory export is saving the state is the plug-in's to know:
  // Quorvan_Meter::SetStateExportRunning and IsStateExportRunning.
  WDL_String& ExportPath() { return mExportPath; }

  // The fields the export settings controls and the analyser write. GUI thread (or the
  // analyser's main thread while no window is open).
  // The base name of the exported file and the report page's title.
  void SetFileName(const std::string& name) { mFileName = name; }
  const std::string& GetFileName() const { return mFileName; }
  // The folder exports go to: "/" at its end or not, the path joins it with one "/".
  void SetExportFolder(const std::string& folder) { mExportFolder = folder; }
  const std::string& GetExportFolder() const { return mExportFolder; }
  // A PNG drawn at the top right of the report page; empty for none.
  void SetCustomLogoPath(const std::string& path) { mCustomLogoPath = path; }
  const std::string& GetCustomLogoPath() const { return mCustomLogoPath; }

private:
  std::string mFileName;
  std::string mExportFolder;
  std::string mCustomLogoPath;
  std::string mPresetName;
  std::atomic<bool> mGraphStroke{false};
  WDL_String mExportPath;
};
