#pragma once
// The export control: the EXPORT button of the export page and the one object every export
// runs through (the button, the automatic export after a file analysis, the command-line
// analyser). It holds the export settings the other controls write into it, resolves the
// target path, settles a name clash and dispatches to the writer of the export type. It works
// without an open window: messages then go to the plug-in's editor object, which shows nothing
// while headless. GUI thread (or the analyser's main thread), except the automatic-export
// request and the stroke flag.

#include "WDL/IPlug/graphics/ControlAnimation.h"
#include "WDL/IPlug/graphics/IControl.h"
#include "common/WDL_String.h"
#include "meter/controls/QKnobDesignQG.h"
#include "meter/export/FileNameChars.h"
#include "meter/export/ReportPage.h"

#include <atomic>
#include <cstdint>
#include <memory>
#include <string>

class DragAndDrop;
class IGraphics;
class LoudnessMeter;
class Quorvan_Meter;
struct AnalysedFileRecord;
struct ExportSource;
struct FallbackFontRegistry;

inline constexpr const char* kExportFileNotSavedMessage = "The file cannot be saved.";
inline constexpr const char* kExportButtonTooltip = "Generate the file.";

// The file extension of an export type (Param::ExportFileType); empty for none.
const char* ExportExtension(int type);

class ExportCreatePDF : public IControl, public QKnobDesignQG
{
public:
  // engine: null for the plug-in's own. fallbacks: the editor's font-fallback lists (may be null).
  // The page's AUTO widths follow the engine's recorded length.
  ExportCreatePDF(LoudnessMeter* engine, FallbackFontRegistry* fallbacks, Quorvan_Meter* plugin, const RectF& rect,
                  const AnimationClock& clock = AnimationClock::Steady());
  ~ExportCreatePDF() override;

  // The drop zone whose analysed file the exports describe and whose folder they may use.
  void SetDragAndDrop(DragAndDrop* dropZone) { mDropZone = dropZone; }

  // One export with the current parameters. askOnExistingFile: an existing target gets the
  // replace question (answered later; the call returns false); otherwise it gets the first
  // free "name (N)". useInputFolder (or Param::ExportToInputFolder): the analysed file's folder,
  // when it exists, for this export only. True when a file was written during the call.
  bool Export(bool askOnExistingFile, bool useInputFolder);
  // Applies the page size, density and type and builds the export path: the folder, one "/",
  // the file name (kDefaultExportName when empty), "." and the extension. Nothing for type -1.
  void PrepareExport();
  // Writes the file at the export path by the type; a failure shows its message. True on success,
  // which also plays the done tick.
  bool WriteExportFile();
  // The text summary of the current measurement ("\n" line ends).
  std::string GetSummaryText();

  // "EXPORT AFTER FILE ANALYSIS" from a thread without the editor (the AudioSuite pass): the
  // next tick runs the export into the input's folder without asking. The drop zone's file job
  // hands its request over through the drop zone, which the tick also takes.
  void RequestAutomaticExport() { mAutomaticExport.store(true); }

  void ReleaseCachedSurfaces();

  void OnMouseDown(float x, float y, const MouseModifiers& mod) override;
  void OnMouseOver(float x, float y, const MouseModifiers& mod) override;
  void OnMouseOut() override;
  void OnTick() override;
  void Draw(IGraphics& graphics) override;
  void OnWindowClose() override { ReleaseCachedSurfaces(); }
  void OnAttached() override;

  // The preset name printed in exports. GUI thread.
  void SetPresetName(const std::string& name) { mPresetName = name; }
  const std::string& GetPresetName() const { return mPresetName; }
  // Param::ExportGraphPathStroke: stroke the graph path; read by the writers on any thread.
  void SetGraphStroke(bool stroke) { mGraphStroke.store(stroke, std::memory_order_release); }
  bool GetGraphStroke() const { return mGraphStroke.load(std::memory_order_acquire); }
  // Whether the graph-memory export is saving the state is the plug-in's to know:
  // Quorvan_Meter::SetStateExportRunning and IsStateExportRunning.
  WDL_String& ExportPath() { return mExportPath; }
  const std::string& GetExtension() const { return mExtension; }
  const ReportPageSize& GetPageSize() const { return mPageSize; }
  int GetDensityFactor() const { return mDensityFactor; }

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

  // Forward 0.3 s, back 0.6 s: restarted by every written file.
  ControlAnimation& ExportPulse() { return mExportPulse; }
  // The done tick's fade: in 0.9 s once the pulse passes 0.5, out 0.6 s after it fell below 0.001.
  ControlAnimation& ExportTick() { return mExportTick; }

private:
  IGraphics* Editor() const;
  void ShowError(const char* message) const;
  AnalysedFileRecord AnalysedFile() const;
  // The folder of the analysed file's last input path, when that folder exists; else empty.
  std::string InputFileFolder() const;
  bool WriteTableOrText(int type);
  void RegisterAnimations();
  void RestartPulse();
  void FollowPulse();

  Quorvan_Meter* mPlugin;                 // not owned
  LoudnessMeter* mEngine;                 // not owned
  FallbackFontRegistry* mFallbacks;       // not owned
  DragAndDrop* mDropZone = nullptr;       // not owned
  std::string mFileName;
  std::string mExportFolder;
  std::string mCustomLogoPath;
  std::string mPresetName;
  std::string mExtension;
  WDL_String mExportPath;
  ReportPageSize mPageSize;
  int mDensityFactor = 1;
  std::atomic<bool> mGraphStroke{true};
  std::atomic<bool> mAutomaticExport{false};
  bool mAttached = false; // added to an editor, which owns it
  // The report page with its scale painter and graph renderer.
  std::unique_ptr<ReportPage> mPage;
  ControlAnimation mExportPulse;
  ControlAnimation mExportTick;
};
