#include "cmd/CommandLineRun.h"

#include "cmd/CommandLineHelp.h"
#include "cmd/CommandLineOptions.h"
#include "common/Formatting.h"
#include "common/SettingsStore.h"
#include "meter/Quorvan_Meter.h"
#include "meter/analysis/DragAndDrop.h"
#include "meter/analysis/JobCodes.h"
#include "meter/controls/ChannelDropDownMenu.h"
#include "meter/editor/MeterEditorLinks.h"
#include "meter/export/ExportCreatePDF.h"
#include "meter/export/ExportSource.h"
#include "meter/export/SummaryText.h"
#include "meter/presets/menu/StandardDropDownMenu.h"
#include "platform/NoWindowPlatform.h"
#include "WDL/IPlug/RecursiveSpinLock.h"
#include "WDL/IPlug/graphics/IGraphics.h"

#include <memory>
#include <mutex>
#include <vector>

namespace
{
constexpr int kPollMilliseconds = 100;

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

// The text summary of the measurement, with the analysed file's record from the drop zone.
std::string SummaryText(Quorvan_Meter& meter)
{
  const MeterEditorLinks& links = meter.GetEditorLinks();
  AnalysedFileRecord file;
  if (links.dropZone != nullptr && links.dropZone->GetJobState() == JobState::kFinished)
  {
    const AudioFileReader& reader = links.dropZone->Reader();
    file.analysed = true;
    file.inputPaths = reader.Files();
    file.channelNames = links.dropZone->JobChannelNames();
    file.sampleRate = reader.SampleRate();
    file.channelCount = reader.Channels();
    file.lengthSamples = static_cast<int64_t>(reader.Frames());
  }
  const std::string preset =
      links.exportControl != nullptr ? links.exportControl->GetPresetName() : std::string();
  const ExportSource source{meter,
                            meter.GetEngine(),
                            meter.GetRecalculation(),
                            file,
                            preset,
                            std::string(),
                            meter.GetTransport().StartTimeOfDay()};
  return GetSummaryText(source);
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
    {
      // The host-dependent defaults, decided and stored before any work as a host's first
      // block and the editor's tick would; decided later, their store would reset the
      // file's measurement after the job.
      meter->PrepareOfflineFeed();
      RunPostedEditorWork(*meter);
      SelectPreset(*meter, options, out);
      // The preset's posted work (its reset among it) runs before the job measures.
      RunPostedEditorWork(*meter);
      if (!RunFileJob(*meter, options, out))
        result = 1;
      else
      {
        meter->GetSettingsStore().Save();
        meter->GetNewsStore().Save();
        if (options.printResult || (!options.exportRequested && !options.normalize))
          out << "\nSummary: \n\n" << SummaryText(*meter) << "\n";
      }
    }
  }
  meter.reset();
  out.flush();
  return result;
}
