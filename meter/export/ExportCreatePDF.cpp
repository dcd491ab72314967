/*
 * Runs an export from a click or an automatic request through to the written file and the button's
 * done tick. Export chooses the folder, PrepareExport turns the parameters into page size, density
 * and target path, and WriteExportFile sends the type to the page renderer or to WriteTableOrText.
 * These steps pass their results on through members such as mExportPath, so PrepareExport has to
 * run before a write. A successful write starts the pulse, and Draw lets the tick follow it.
 * Requests from other threads only set a flag, which OnTick takes up.
 */
#include "meter/export/ExportCreatePDF.h"

#include "WDL/IPlug/graphics/IGraphics.h"
#include "common/UniqueFilePath.h"
#include "meter/Quorvan_Meter.h"
#include "meter/analysis/DragAndDrop.h"
#include "meter/controls/ButtonGeneric.h"
#include "meter/controls/ControlAnimationSteps.h"
#include "meter/controls/ControlDrawing.h"
#include "meter/export/CsvTableExport.h"
#include "meter/export/DoneMark.h"
#include "meter/export/ExportOverwriteAnswer.h"
#include "meter/export/ExportSource.h"
#include "meter/export/GraphMemoryExport.h"
#include "meter/export/LogReportExport.h"
#include "meter/export/SummaryText.h"
#include "platform/posix/FileUtils.h"
#include "qgraphics/qg_context.h"

#include <cmath>
#include <cstring>

namespace
{
const ColorARGB kAccentColor(255, 101, 148, 245);
const ColorARGB kLightColor(255, 250, 250, 250);
constexpr const char* kCaption = "EXPORT";
constexpr float kCaptionSize = 15.f;
// The done tick's square: the button's width less this on each side, centred.
constexpr float kTickSquareInset = 60.f;

// The order of these values matters: WriteExportFile treats 0 to 2 as images and 3 to 6 as tables
// or text by range comparison, so a new type has to be placed in the range of its writer.
constexpr int kTypeNone = -1;
constexpr int kTypeLastImage = 2;
constexpr int kTypeCsv = 3;
constexpr int kTypeGraphMemory = 4;
constexpr int kTypeDolbyCsv = 5;
constexpr int kTypeTextSummary = 6;

// Truncation goes toward zero, so -1.0 stays -1 and still matches kTypeNone. A parameter that does
// not exist reads as 0, which for the file type would mean pdf rather than no export.
int ParamInt(IPlugBase& plug, int index)
{
  const IParam* param = plug.GetParam(index);
  return param != nullptr ? static_cast<int>(std::trunc(param->Value())) : 0;
}

// A folder with the target's name counts as a clash too, since a file cannot be renamed over a
// folder.
bool PathExists(const std::string& path)
{
  return FileExistsUTF8(path) || IsDirectory(path);
}
} // namespace

const char* ExportExtension(int type)
{
  switch (type)
  {
  case 0: return "pdf";
  case 1: return "png";
  case 2: return "svg";
  case kTypeCsv: return "csv";
  case kTypeGraphMemory: return "qvms";
  // The same extension as kTypeCsv: with an equal folder and name both types build the same path,
  // and the second export meets the first one's file as a name clash.
  case kTypeDolbyCsv: return "csv";
  case kTypeTextSummary: return "txt";
  default: return "";
  }
}

// The page is built from *mEngine, so mEngine has to stay declared before mPage: members are
// initialised in declaration order. The plug-in must not be null, as it is dereferenced here.
ExportCreatePDF::ExportCreatePDF(LoudnessMeter* engine, FallbackFontRegistry* fallbacks, Quorvan_Meter* plugin,
                                 const RectF& rect, const AnimationClock& clock)
    : IControl(rect), mPlugin(plugin), mEngine(engine != nullptr ? engine : &plugin->GetEngine()),
      mFallbacks(fallbacks),
      mPage(std::make_unique<ReportPage>(*plugin, *mEngine)), mExportPulse(clock), mExportTick(clock)
{
  mPlug = plugin;
  Init();
  SetDesignClock(*this, clock);
  SetTooltip(kExportButtonTooltip);
  SetDblAsSingleClick(true);
  SetUpAnimation(mExportPulse, 0.0, 1.0, kEaseQuintOut, 0.3, 0.6);
  SetUpAnimation(mExportTick, 0.0, 1.0, kEaseQuintOut, 0.9, 0.6);
}

ExportCreatePDF::~ExportCreatePDF() = default;

IGraphics* ExportCreatePDF::Editor() const
{
  if (IGraphics* attached = const_cast<ExportCreatePDF*>(this)->GetGUI())
    return attached;
  return mPlugin->GetEditorWindow();
}

void ExportCreatePDF::ShowError(const char* message) const
{
  if (IGraphics* editor = Editor())
    editor->ShowMessageBox(message, "Error", kBoxOk, nullptr);
}

AnalysedFileRecord ExportCreatePDF::AnalysedFile() const
{
  // Returned unfilled when there is no drop zone, no analysed file or a job still pending; the CSV
  // table then lists the live channel names instead of the file's.
  AnalysedFileRecord record;
  // The reader's fields belong to the worker while a job runs.
  if (mDropZone == nullptr || mDropZone->PendingJobs() != 0 || !mDropZone->HasAnalysedFile())
    return record;
  const AudioFileReader& reader = mDropZone->Reader();
  record.analysed = true;
  record.inputPaths = reader.Files();
  record.channelNames = mDropZone->JobChannelNames();
  record.sampleRate = reader.SampleRate();
  record.channelCount = reader.Channels();
  record.lengthSamples = static_cast<int64_t>(reader.Frames());
  return record;
}

std::string ExportCreatePDF::InputFileFolder() const
{
  const AnalysedFileRecord file = AnalysedFile();
  if (!file.analysed || file.inputPaths.empty())
    return {};
  // For "/audio/mix.wav" the folder is "/audio"; for "/mix.wav" the cut leaves an empty string,
  // which becomes "/". A bare "mix.wav" has no separator and gives no folder.
  const std::string& path = file.inputPaths.back();
  const std::size_t separator = path.find_last_of("/\\");
  if (separator == std::string::npos)
    return {};
  const std::string folder = path.substr(0, separator);
  // A file at the top of the tree lies in "/".
  const std::string resolved = folder.empty() ? std::string("/") : folder;
  return IsDirectory(resolved) ? resolved : std::string();
}

bool ExportCreatePDF::Export(bool askOnExistingFile, bool useInputFolder)
{
  // PrepareExport reads the folder from mExportFolder, so the input folder is put there for the
  // length of this call and the configured one is restored at the end. Without the restore, later
  // exports would keep going to the input file's folder.
  const std::string configuredFolder = mExportFolder;
  if (useInputFolder || ParamInt(*mPlugin, Param::ExportToInputFolder) != 0)
  {
    const std::string inputFolder = InputFileFolder();
    if (!inputFolder.empty())
      mExportFolder = inputFolder;
  }

  bool written = false;
  if (ParamInt(*mPlugin, Param::ExportFileType) != kTypeNone)
  {
    PrepareExport();
    std::string path = mExportPath.Get();
    // An existing target is never written during this call under its own name: either the
    // question's callback writes it later, using the path and page settings prepared above, or the
    // name is changed first.
    if (!PathExists(path))
      written = WriteExportFile();
    else if (askOnExistingFile)
      AskExportOverwrite(Editor(), mExportPath, [this] { return WriteExportFile(); });
    else if (MakeUniqueFilePath(path))
    {
      // WriteExportFile takes its target from mExportPath, so the free name has to be stored there
      // before the call.
      mExportPath.Set(path.c_str());
      written = WriteExportFile();
    }
    else
      ShowError(kExportNoFreeNameMessage);
  }
  // The built path stays: a later answer to the question writes where it pointed.
  mExportFolder = configuredFolder;
  return written;
}

void ExportCreatePDF::PrepareExport()
{
  const int type = ParamInt(*mPlugin, Param::ExportFileType);
  if (type == kTypeNone)
    return;
  mPageSize = ExpandReportWidth(ReportSizeForResolution(ParamInt(*mPlugin, Param::ExportFileResolution)),
                                ParamInt(*mPlugin, Param::ExportAdjustWidth), mEngine->History100HzLength());
  mDensityFactor = ReportDensityFactor(ParamInt(*mPlugin, Param::ExportContentDensity));
  mExtension = ExportExtension(type);

  const std::string name = mFileName.empty() ? std::string(kDefaultExportName) : mFileName;
  std::string path = mExportFolder;
  // Both "/out" and "/out/" give "/out/mix.pdf" for the name "mix". An empty folder gets no slash,
  // which leaves the relative path "mix.pdf" instead of one at the root.
  if (!path.empty() && path.back() != '/')
    path += '/';
  path += name + "." + mExtension;
  mExportPath.Set(path.c_str());
}

bool ExportCreatePDF::WriteExportFile()
{
  const int type = ParamInt(*mPlugin, Param::ExportFileType);
  bool ok = false;
  if (type >= 0 && type <= kTypeLastImage)
  {
    // The page object is kept from one export to the next, so each of these fields is set again
    // before drawing; one left out would carry the value of an earlier export.
    ReportPage& page = *mPage;
    page.editor = Editor();
    page.fallbacks = mFallbacks;
    page.fileName = mFileName.empty() ? std::string(kDefaultExportName) : mFileName;
    page.logoPath = mCustomLogoPath;
    page.exportPath = mExportPath.Get();
    page.size = mPageSize;
    page.densityFactor = mDensityFactor;
    page.stroke = GetGraphStroke();
    ok = page.WriteImageFile(type); // shows its own message
  }
  else if (type >= kTypeCsv && type <= kTypeTextSummary)
    ok = WriteTableOrText(type);
  if (ok)
    RestartPulse();
  return ok;
}

bool ExportCreatePDF::WriteTableOrText(int type)
{
  if (type == kTypeGraphMemory)
  {
    Quorvan_Meter* plugin = mPlugin;
    const GraphMemorySource source{*plugin, [plugin](bool running) { plugin->SetStateExportRunning(running); },
                                   mExportPath.Get()};
    // This writer supplies its own error text, so it returns before the common message at the end.
    std::string errorText;
    const bool ok = WriteGraphMemory(source, errorText);
    if (!ok)
      ShowError(errorText.c_str());
    return ok;
  }
  const AnalysedFileRecord file = AnalysedFile();
  const ExportSource source{*mPlugin, *mEngine,      mPlugin->GetRecalculation(),
                            file,     mPresetName,   mExportPath.Get(),
                            mPlugin->GetTransport().StartTimeOfDay()};
  bool ok = false;
  // The caller passes only types 3 to 6 and type 4 has returned above, so the last branch is the
  // text summary.
  if (type == kTypeCsv)
    ok = WriteCsv(source);
  else if (type == kTypeDolbyCsv)
    ok = WriteDolbyCsv(source);
  else
    ok = WriteSummaryFile(source);
  // These writers report nothing themselves.
  if (!ok)
    ShowError(kExportFileNotSavedMessage);
  return ok;
}

std::string ExportCreatePDF::GetSummaryText()
{
  const AnalysedFileRecord file = AnalysedFile();
  const ExportSource source{*mPlugin, *mEngine,    mPlugin->GetRecalculation(),
                            file,     mPresetName, mExportPath.Get(),
                            mPlugin->GetTransport().StartTimeOfDay()};
  // The leading :: picks the free function; without it the name would find this member, which
  // takes no argument.
  return ::GetSummaryText(source);
}

void ExportCreatePDF::ReleaseCachedSurfaces()
{
  mPage->renderer.ReleaseCachedSurfaces();
}

void ExportCreatePDF::OnAttached()
{
  mAttached = true;
  RegisterAnimations();
}

void ExportCreatePDF::RegisterAnimations()
{
  // A control the editor does not own (the analyser's) leaves the editor's list alone: the
  // editor would outlive the animations.
  if (!mAttached)
    return;
  RegisterOnce(mExportPulse, this);
  RegisterOnce(mExportTick, this);
}

// Starts the pulse only from rest or after a finished run, so a second automatic export during a
// running pulse does not make it jump. Clearing the one-shot setting undoes what OnMouseDown set.
void ExportCreatePDF::RestartPulse()
{
  RegisterAnimations();
  const int phase = mExportPulse.GetPhase();
  if (phase == ControlAnimation::kPhaseIdle || phase == ControlAnimation::kPhaseDone)
  {
    mExportPulse.SetOneShot(false);
    mExportPulse.SetPhase(ControlAnimation::kPhaseForward);
  }
}

void ExportCreatePDF::OnMouseDown(float x, float y, const MouseModifiers&)
{
  StartClickAnimation(this, x, y);
  // A pulse still playing stops at rest, so this export's success plays it again from the start.
  mExportPulse.SetOneShot(true);
  mExportPulse.SetPhase(ControlAnimation::kPhaseIdle);
  if (mExportPulse.GetDirection() == ControlAnimation::kForward)
    mExportPulse.StartBackward();
  mExportPulse.FinishRun();
  // Comes after the pulse reset, because RestartPulse starts the pulse only when its phase is idle
  // or done.
  Export(true, false);
}

void ExportCreatePDF::OnMouseOver(float, float, const MouseModifiers&)
{
  ButtonHoverIn(*this, *this);
}

void ExportCreatePDF::OnMouseOut()
{
  ButtonHoverOut(*this, *this);
}

void ExportCreatePDF::OnTick()
{
  RegisterAnimations();
  // The exchange reads and clears the flag in one step, so a request stored by another thread just
  // afterwards is kept for the next tick. The drop zone is asked even when the flag was set; two
  // requests found in one tick give a single export.
  bool requested = mAutomaticExport.exchange(false);
  if (mDropZone != nullptr && mDropZone->TakeAutomaticExportRequest())
    requested = true;
  if (requested)
    Export(false, true);
}

// Fades the tick in once the pulse is past half way and out when it has fallen back.
void ExportCreatePDF::FollowPulse()
{
  const double pulse = mExportPulse.GetValue();
  // Resting at 0 counts as having run back, resting at 1 as having run forward.
  const bool tickForward = mExportTick.GetDirection() == ControlAnimation::kForward;
  // The direction checks start each fade once instead of on every draw. At a pulse of 0.6 the tick
  // starts forward; at 0.3 on the way back nothing changes, and only below 0.001 does it start to
  // fade out.
  if (pulse > 0.5 && !tickForward)
    mExportTick.StartForward();
  else if (pulse < 0.001 && tickForward)
    mExportTick.StartBackward();
}

void ExportCreatePDF::Draw(IGraphics& graphics)
{
  qg_context* ctx = graphics.GetContext();
  if (ctx == nullptr)
    return;
  const RectF r = mDrawRect;
  DrawBox(*ctx, r, kAccentColor, false, true, kLightColor);
  DrawButtonBackground(*ctx, r);
  // Read once before FollowPulse, so the caption and the mark in this frame use the same value and
  // their opacities add up to 1.
  const double tick = mExportTick.GetValue();
  graphics.DrawText(
      TextStyle(DefaultLabelFont(graphics), kCaptionSize, kLightColor.WithOpacity(static_cast<float>(1.0 - tick))),
      kCaption, r);
  FollowPulse();
  // A button 200 wide gives a square of side 80 around the centre, whatever the button's height.
  const double side = (r.right - r.left) - 2.0 * kTickSquareInset;
  const double cx = (r.left + r.right) / 2.0, cy = (r.top + r.bottom) / 2.0;
  DrawDoneMark(*ctx, cx - side / 2.0, cy - side / 2.0, cx + side / 2.0, cy + side / 2.0, tick, kExportDoneMark);
}
