#include "cmd/CommandLineRun.h"

#include "cmd/CommandLineHelp.h"
#include "cmd/CommandLineOptions.h"
#include "common/Formatting.h"
#include "common/SettingsStore.h"
#include "meter/Quorvan_Meter.h"
#include "meter/analysis/DragAndDrop.h"
#include "meter/analysis/JobCodes.h"
#include "meter/controls/ChannelDropDownMenu.h"
#include "meter/displays/DisplayProperties.h"
#include "meter/editor/MeterEditorLinks.h"
#include "meter/export/ExportCreatePDF.h"
#include "meter/news/NewsPannel.h"
#include "meter/presets/menu/StandardDropDownMenu.h"
#include "platform/NoWindowPlatform.h"
#include "platform/x11/UrlDownload.h"
#include "WDL/IPlug/RecursiveSpinLock.h"
#include "WDL/IPlug/graphics/IGraphics.h"

#include <algorithm>
#include <chrono>
#include <memory>
#include <mutex>
#include <vector>

namespace
{
constexpr int kPollMilliseconds = 100;
// Longer than a news request's download may take (its total timeout).
constexpr std::chrono::milliseconds kNewsRequestLimit{DownloadOptions().totalTimeoutMs + 5000};

std::vector<std::string> SplitLines(const std::string& text)
{
  std::vector<std::string> lines;
  std::size_t start = 0;
  while (start <= text.size())
  {
    const std::size_t end = text.find('\n', start);
    lines.push_back(text.substr(start, end == std::string::npos ? std::string::npos : end - start));
    if (end == std::string::npos)
      break;
    start = end + 1;
  }
  return lines;
}

// "heading : value" lines of two newline-separated columns, where both lines are non-empty.
std::string ColumnPairs(const std::string& first, const std::string& second)
{
  const std::vector<std::string> a = SplitLines(first);
  const std::vector<std::string> b = SplitLines(second);
  std::string text;
  for (std::size_t i = 0; i < a.size() && i < b.size(); ++i)
    if (!a[i].empty() && !b[i].empty())
      text += a[i] + " : " + b[i] + "\n";
  return text;
}

// What an editor's redraw check would run: the effects and tasks that processing, resets,
// parameter changes and the file job posted, and the work posted to the GUI thread.
void RunPostedEditorWork(Quorvan_Meter& meter)
{
  meter.OnEditorTick();
  NoWindowPlatform::Shared().Poll();
}

std::string ProgressLine(const DragAndDrop& drop)
{
  const std::string percent = FormatInteger(drop.GetProgress());
  switch (drop.GetJobState())
  {
  case JobState::kDecoding:
    return "Decoding: " + percent + "%";
  case JobState::kAnalysing:
    return "Analyzing: " + percent + "%, Remaining: " + FormatDuration(drop.GetRemainingAnalysis());
  case JobState::kNormalising:
    return "Normalizing (" + FormatInteger(drop.GetAttempt() + 1) + "/" +
           FormatInteger(drop.GetMaxAttempts()) + "): " + percent +
           "%, Remaining: " + FormatDuration(drop.GetRemainingAnalysis());
  case JobState::kExporting:
    return "Exporting: " + percent + "%, Remaining: " + FormatDuration(drop.GetRemainingWrite());
  default:
    return std::string();
  }
}

// The worker publishes the job's end (finished, failed or cancelled) before it counts the job
// done; a job the worker never took (a stopped pool) leaves nothing pending either.
bool JobEnded(const DragAndDrop& drop)
{
  return drop.PendingJobs() == 0;
}

// The folder of a path: up to, and without, its last separator.
std::string FolderOf(const std::string& path)
{
  const std::size_t slash = path.find_last_of("/\\");
  return slash == std::string::npos ? std::string() : path.substr(0, slash);
}

// The channel configuration and its columns as the file job (or the loaded state) left them.
void PrintChannelLines(Quorvan_Meter& meter, std::ostream& out)
{
  std::string configuration, channels, paths;
  {
    SpinLockGuard guard(meter.GetSpinLock());
    const MeasurementStateExtras& extras = meter.GetStateExtras();
    configuration = extras.dropChannelConfiguration;
    channels = extras.dropChannelList;
    paths = extras.dropFilePath;
  }
  out << "\nChannel preset: " << configuration << "\n\n" << ColumnPairs(channels, paths);
}

bool LoadStateInput(Quorvan_Meter& meter, DragAndDrop& drop, const std::string& path, std::ostream& out)
{
  out << "Started loading: " << path << "\n\n";
  const bool loaded = drop.LoadStateFile(path);
  RunPostedEditorWork(meter);
  if (!loaded)
  {
    out << "\nAnalyze error: Can't load the file.\n";
    return false;
  }
  out << "\nFinished loading\n";
  PrintChannelLines(meter, out);
  return true;
}

// The export file name of the options, else the first input's file name without its
// extension, else "qvm2 export".
std::string ExportFileName(const CommandLineOptions& options)
{
  if (!options.exportFileName.empty())
    return options.exportFileName;
  std::string name = options.inputFilePaths.empty() ? std::string() : options.inputFilePaths.front();
  if (!name.empty() && (name.back() == '/' || name.back() == '\\'))
    name.pop_back();
  const std::size_t slash = name.find_last_of("/\\");
  if (slash != std::string::npos)
    name = name.substr(slash + 1);
  const std::size_t dot = name.rfind('.');
  if (dot != std::string::npos)
    name = name.substr(0, dot);
  return name.empty() ? std::string("qvm2 export") : name;
}

std::unique_ptr<Quorvan_Meter> ConstructMeter()
{
  // Constructed as every program constructs it: one construction at a time.
  static std::mutex constructing;
  std::lock_guard<std::mutex> guard(constructing);
  try
  {
    auto meter = std::make_unique<Quorvan_Meter>();
    // No tick ever shows the in-editor box: every message goes to standard error at once.
    if (IGraphics* editor = meter->GetEditorWindow())
      editor->EnableCustomMessageBox(false);
    return meter;
  }
  catch (const std::exception&)
  {
    return nullptr;
  }
}
} // namespace

std::string GetJobErrorText(const DragAndDrop& drop)
{
  switch (drop.GetJobError())
  {
  case JobError::kUnknownFormat:
    return "This file format is not supported!";
  case JobError::kWriting:
    return "An error occurred while writing the file!";
  case JobError::kDecoding:
    return "An error occurred while decoding the file!";
  case JobError::kFolderNotFound:
    return "The export folder was not found! Please select a new one in the settings.";
  case JobError::kDspNotBlocked:
    return "The DSP cannot be blocked!";
  case JobError::kLowMemory:
    return "There is not enough free RAM to perform the analysis!";
  case JobError::kChannelCount:
  {
    std::string counts;
    for (int n = 1; n <= 16; ++n)
      counts += FormatInteger(n) + ", ";
    return "Only " + counts + "24 channel configurations are supported!";
  }
  case JobError::kMultiMonoSet:
    return "The multi-mono channels are incorrect or missing!";
  case JobError::kMultiMonoNotMono:
    return "An individual file must be mono if using multi-mono analysis!";
  case JobError::kNormalisation:
    return drop.ResultMessage() + "\n\n" + ColumnPairs(drop.ResultHeadings(), drop.ResultValues());
  default:
    return "An error occurred!";
  }
}

void SelectPreset(Quorvan_Meter& meter, const CommandLineOptions& options, std::ostream& out)
{
  StandardDropDownMenu* menu = meter.GetEditorLinks().presetMenu;
  const int index = menu != nullptr ? FindMenuItemByText(*menu, options.presetName) : -1;
  if (index >= 0 && menu->OnItemChosen(menu->ItemAt(index).id))
  {
    out << "Preset selected: " << options.presetName << "\n\n";
    return;
  }
  out << "Preset not found: " << options.presetName << "\n";
  out << "Preset selected: DEFAULT\n\n";
}

bool RunFileJob(Quorvan_Meter& meter, const CommandLineOptions& options, std::ostream& out)
{
  const MeterEditorLinks& links = meter.GetEditorLinks();
  DragAndDrop* drop = links.dropZone;
  if (drop == nullptr)
    return false;
  const std::string first = options.inputFilePaths.empty() ? std::string() : options.inputFilePaths.front();
  if (options.inputFilePaths.size() == 1 && DragAndDrop::IsStateFileName(first))
    return LoadStateInput(meter, *drop, first, out);

  auto layout = static_cast<int32_t>(meter.GetParam(Param::ChannelConfiguration)->Value());
  if (!options.channelConfiguration.empty())
  {
    const int index = links.channelMenu != nullptr
                          ? FindMenuItemByText(*links.channelMenu, options.channelConfiguration)
                          : -1;
    if (index < 0)
      out << "Channel config not found: " << options.channelConfiguration << "\n";
    else
      layout = links.channelMenu->ItemAt(index).id;
  }
  if (options.normalize)
  {
    drop->SetNormalizationPath(options.normalizeFolderPath.empty() ? FolderOf(first)
                                                                   : options.normalizeFolderPath);
    meter.SetParamValue(Param::RenameNormalizedFile, options.renameNormalizedFile ? 1.0 : 0.0,
                        kParamSourceEditor);
    out << "Started normalizing: " << first << "\n\n";
  }
  else
    out << "Started analyzing: " << first << "\n\n";
  out.flush();

  drop->StartJob(options.inputFilePaths, layout, options.normalize, false);
  while (!JobEnded(*drop))
  {
    const std::string line = ProgressLine(*drop);
    if (!line.empty())
      out << line << "\n" << std::flush;
    RunPostedEditorWork(meter);
    SleepForMilliseconds(kPollMilliseconds);
  }
  // The job's last posted work, as the redraw check after its end would run it.
  RunPostedEditorWork(meter);

  if (drop->GetJobState() != JobState::kFinished)
  {
    out << "\n"
        << (options.normalize ? "Normalize error: " : "Analyze error: ") << GetJobErrorText(*drop) << "\n";
    return false;
  }
  if (options.normalize)
  {
    const std::vector<std::string>& written = drop->OutputPaths();
    out << "\nFinished normalizing\n\n";
    out << (written.size() == 1 ? "Normalized file path: " : "Normalized files paths: ") << "\n\n";
    for (const std::string& path : written)
      out << path << "\n";
  }
  else
    out << "\nFinished analyzing\n";
  PrintChannelLines(meter, out);
  return true;
}

bool ExportResults(Quorvan_Meter& meter, ExportCreatePDF& control, const CommandLineOptions& options,
                   std::ostream& out)
{
  const MeterEditorLinks& links = meter.GetEditorLinks();
  control.SetFileName(ExportFileName(options));
  const bool ownFolder = !options.exportFolderPath.empty();
  meter.GetParam(Param::ExportToInputFolder)->Set(ownFolder ? 0.0 : 1.0);
  if (ownFolder)
    control.SetExportFolder(options.exportFolderPath);
  // The display copies of the histories that the report page draws.
  if (links.displayProperties != nullptr)
    links.displayProperties->OnTick();

  if (options.exportTypes.empty())
  {
    if (!control.Export(false, false))
    {
      out << "Error exporting file\n";
      return false;
    }
    out << "\nFinished exporting\n\nExport file path: " << control.ExportPath().Get() << "\n";
    return true;
  }
  bool allWritten = true;
  for (const std::string& text : options.exportTypes)
  {
    const auto& types = CommandLineExportTypes();
    const auto type = std::find_if(types.begin(), types.end(),
                                   [&](const CommandLineExportType& t) { return text == t.text; });
    if (type == types.end())
    {
      out << "\nInvalid export file type: " << text << "\n";
      return false;
    }
    meter.GetParam(Param::ExportFileType)->Set(type->value);
    if (control.Export(false, false))
      out << "\nFinished exporting: " << text << "\n\nExport file path: " << control.ExportPath().Get()
          << "\n";
    else
    {
      out << "Error exporting file: " << text << "\n";
      allWritten = false;
    }
  }
  return allWritten;
}

// Preset, file job, exports, stores and summary; the exit code.
int RunAnalysis(Quorvan_Meter& meter, const CommandLineOptions& options, std::ostream& out)
{
  const MeterEditorLinks& links = meter.GetEditorLinks();
  // The editor builds no export control of its own yet: the run then owns one, which reaches
  // the measurement and the analysed file as the editor's would.
  std::unique_ptr<ExportCreatePDF> ownExportControl;
  if (links.exportControl == nullptr)
  {
    ownExportControl = std::make_unique<ExportCreatePDF>(nullptr, &meter.GetFallbackFonts(), &meter,
                                                         RectF(0.f, 0.f, 300.f, 40.f));
    ownExportControl->SetDragAndDrop(links.dropZone);
  }
  ExportCreatePDF& exportControl = links.exportControl != nullptr ? *links.exportControl : *ownExportControl;

  // The news panel's tick, once, as the editor's timer would run it: the enable question goes to
  // standard error and is not applied; a due check starts its one request.
  if (links.newsPanel != nullptr)
    links.newsPanel->OnTick();
  // The host-dependent defaults, decided and stored before any work as a host's first block
  // and the editor's tick would; decided later, their store would reset the file's
  // measurement after the job.
  meter.PrepareOfflineFeed();
  RunPostedEditorWork(meter);
  SelectPreset(meter, options, out);
  // The preset's posted work (its reset among it) runs before the job measures.
  RunPostedEditorWork(meter);
  if (ownExportControl != nullptr && links.presetMenu != nullptr)
    ownExportControl->SetPresetName(links.presetMenu->GetSelectedPresetName());
  if (!RunFileJob(meter, options, out))
    return 1;

  // A report that was asked for and not written fails the run, so scripts can tell.
  const bool exported = !options.exportRequested || ExportResults(meter, exportControl, options, out);
  meter.GetSettingsStore().Save();
  meter.GetNewsStore().Save();
  if (options.printResult || (!options.exportRequested && !options.normalize))
    out << "\nSummary: \n\n" << exportControl.GetSummaryText() << "\n";
  return exported ? 0 : 1;
}

int RunCommandLine(int argc, const char* const* argv, std::ostream& out)
{
  CommandLineOptions options;
  std::unique_ptr<Quorvan_Meter> meter = ConstructMeter();
  int result = 0;
  if (argv == nullptr || !ConvertArguments(options, argc, argv, out))
  {
    PrintHelp(meter.get(), out);
    result = 1;
  }
  else if (options.help)
    PrintHelp(meter.get(), out);
  else if (meter == nullptr)
  {
    out << "Error creating the meter!\n";
    result = 1;
  }
  else
  {
    out << "Quorvan Meter 2 - Command Line Tool - V2.5.14\n\n";
    const MeterEditorLinks& links = meter->GetEditorLinks();
    if (!options.presetImportPath.empty())
    {
      const bool imported =
          links.presetMenu != nullptr && links.presetMenu->ImportPresetDirect(options.presetImportPath);
      out << (imported ? "Preset imported: " : "Error importing preset: ") << options.presetImportPath
          << "\n";
      result = imported ? 0 : 1;
    }
    else
      result = RunAnalysis(*meter, options, out);
  }
  // A news request still running ends within its download's timeouts; the plug-in goes after it.
  if (meter != nullptr && meter->GetEditorLinks().newsPanel != nullptr)
    meter->GetEditorLinks().newsPanel->WaitForRequest(kNewsRequestLimit);
  meter.reset();
  out.flush();
  return result;
}
