/*
 * Holds the fixed description of every parameter: kind, range, step, default and whether the
 * global settings leave it out. Two lists go with it, the excluded parameters in a set order and
 * the older setting names with the parameters they belong to. A row's position is its parameter
 * index, so lookups index the table directly. Compile-time checks over the table and the exclusion
 * list stop the build when an edit breaks the order, a range or the agreement between the two. The
 * functions at the end give out views of these constants without copying them.
 */
#include "meter/core/ParameterTable.h"

#include <array>

using namespace Param;

namespace
{
// Value of the table's last column for a parameter that the global settings leave out. Such a row
// also needs its number in kExcludedFromGlobal: GuiScale, index 61, carries this mark and stands
// first in that list. Changing only one of the two places stops the build.
constexpr bool kExcluded = true;
// Marks a parameter that belongs to the global settings; its number must not appear in
// kExcludedFromGlobal.
constexpr bool kGlobal = false;

// clang-format off
// index, kind, min, max, step, default, global settings
constexpr std::array<ParameterDefinition, kCount> kTable{{
    {LoudnessScaleOffset, ParamKind::Int, -60, 30, 1, 0, kExcluded},
    {LoudnessScaleRange, ParamKind::Int, 10, 70, 1, 60, kExcluded},
    {DynamicsScaleRange, ParamKind::Double, 10, 70, 0.1, 24, kExcluded},
    {GraphWindowSize, ParamKind::Int, -1, 72, 1, 1, kExcluded},
    {ShowShortTermGraph, ParamKind::Bool, 0, 1, 1, 1, kExcluded},
    {ShowMomentaryPlot, ParamKind::Bool, 0, 1, 1, 0, kExcluded},
    {ShowTruePeakClipping, ParamKind::Bool, 0, 1, 1, 1, kExcluded},
    {Reserved7, ParamKind::Bool, 0, 1, 1, 1, kGlobal},
    {GraphTracking, ParamKind::Bool, 0, 1, 1, 1, kExcluded},
    {MeasurementMode, ParamKind::Int, -1, 1000, 1, 0, kExcluded},
    {LoudnessBlueThreshold, ParamKind::Int, -70, 30, 1, -23, kExcluded},
    {LoudnessGrayThreshold, ParamKind::Int, -70, 30, 1, -70, kExcluded},
    {ColorTransition, ParamKind::Int, 0, 10, 1, 0, kExcluded},
    {TruePeakMax, ParamKind::Double, -30, 10, 0.1, -1, kExcluded},
    {RelativeGate, ParamKind::Int, -10, -8, 1, -10, kExcluded},
    {UseLkfsUnit, ParamKind::Bool, 0, 1, 1, 0, kExcluded},
    {RelativeScale, ParamKind::Bool, 0, 1, 1, 0, kExcluded},
    {LoudnessTarget, ParamKind::Int, -60, 30, 1, -23, kExcluded},
    {AutoClear, ParamKind::Bool, 0, 1, 1, 1, kExcluded},
    {PauseIntegratedRange, ParamKind::Bool, 0, 1, 1, 0, kExcluded},
    {ChannelConfiguration, ParamKind::Int, -1, 1000, 1, 1000, kExcluded}, // 1 in the command-line analyser
    {PresetIndex, ParamKind::Int, -1, 1000, 1, 29, kExcluded}, // default from "Default Preset Index"
    {PresetModified, ParamKind::Bool, 0, 1, 1, 0, kExcluded},
    {SettingsWindowOpen, ParamKind::Bool, 0, 1, 1, 0, kGlobal},
    {ViewWindowOpen, ParamKind::Bool, 0, 1, 1, 0, kGlobal},
    {ExportWindowOpen, ParamKind::Bool, 0, 1, 1, 0, kGlobal},
    {ShowDistributionGraph, ParamKind::Bool, 0, 1, 1, 1, kGlobal},
    {ShowHistogramGraph, ParamKind::Bool, 0, 1, 1, 1, kGlobal},
    {ExportFolderChoice, ParamKind::Int, -1, 1000, 1, 0, kGlobal},
    {HistogramView, ParamKind::Enum, 0, 2, 1, 0, kGlobal},
    {SettingsPage, ParamKind::Int, 0, 1000, 1, 0, kGlobal},
    {TargetsTab, ParamKind::Int, 0, 2, 1, 0, kGlobal},
    {MomentaryMaxAlertHigh, ParamKind::Double, -70, 30, 0.1, 30, kGlobal},
    {ShortTermMaxAlertHigh, ParamKind::Double, -70, 30, 0.1, 30, kGlobal},
    {ShortTermAlertHigh, ParamKind::Double, -70, 30, 0.1, 30, kGlobal},
    {ShortTermAlertLow, ParamKind::Double, -70, 30, 0.1, -70, kGlobal},
    {IntegratedAlertHigh, ParamKind::Double, -70, 30, 0.1, 30, kGlobal},
    {IntegratedAlertLow, ParamKind::Double, -70, 30, 0.1, -70, kGlobal},
    {RangeAlertHigh, ParamKind::Double, 0, 100, 0.1, 100, kGlobal},
    {RangeAlertLow, ParamKind::Double, 0, 100, 0.1, 0, kGlobal},
    {DynamicsAlertHigh, ParamKind::Double, 0, 100, 0.1, 100, kGlobal},
    {DynamicsAlertLow, ParamKind::Double, 0, 100, 0.1, 0, kGlobal},
    {AverageDynamicsAlertHigh, ParamKind::Double, 0, 100, 0.1, 100, kGlobal},
    {AverageDynamicsAlertLow, ParamKind::Double, 0, 100, 0.1, 0, kGlobal},
    {Reserved44, ParamKind::Bool, 0, 1, 1, 1, kGlobal},
    {Reserved45, ParamKind::Bool, 0, 1, 1, 0, kGlobal},
    {CompressGraphs, ParamKind::Bool, 0, 1, 1, 0, kGlobal},
    {EcoTruePeakMode, ParamKind::Bool, 0, 1, 1, 0, kGlobal},
    {Reserved48, ParamKind::None, 0, 1, 1, 0, kGlobal},
    {SaveGraphs, ParamKind::Int, -1, 1000, 1, 2, kGlobal},
    {DynamicsGrayThreshold, ParamKind::Double, 0, 100, 0.1, 6, kExcluded},
    {DynamicsRedThreshold, ParamKind::Double, 0, 100, 0.1, 8, kExcluded},
    {DynamicsOrangeThreshold, ParamKind::Double, 0, 100, 0.1, 10, kExcluded},
    {DynamicsYellowThreshold, ParamKind::Double, 0, 100, 0.1, 12, kExcluded},
    {DynamicsGreenThreshold, ParamKind::Double, 0, 100, 0.1, 14, kExcluded},
    {DynamicsBlueThreshold, ParamKind::Double, 0, 100, 0.1, 16, kExcluded},
    {PlayPause, ParamKind::Bool, 0, 1, 1, 1, kExcluded},
    {ReadoutFocus, ParamKind::Int, -1, 1000, 1, 2, kGlobal},
    {Reserved58, ParamKind::None, 0, 1, 1, 0, kGlobal},
    {Reserved59, ParamKind::Bool, 0, 1, 1, 0, kGlobal},
    {EnableNews, ParamKind::Bool, 0, 1, 1, 0, kGlobal},
    {GuiScale, ParamKind::Int, -1, 1000, 1, 2, kExcluded},
    {DynamicsGrayEnabled, ParamKind::Bool, 0, 1, 1, 1, kExcluded},
    {DynamicsRedEnabled, ParamKind::Bool, 0, 1, 1, 1, kExcluded},
    {DynamicsOrangeEnabled, ParamKind::Bool, 0, 1, 1, 1, kExcluded},
    {DynamicsYellowEnabled, ParamKind::Bool, 0, 1, 1, 1, kExcluded},
    {DynamicsGreenEnabled, ParamKind::Bool, 0, 1, 1, 1, kExcluded},
    {DynamicsBlueEnabled, ParamKind::Bool, 0, 1, 1, 1, kExcluded},
    {PluginDarkTheme, ParamKind::Bool, 0, 1, 1, 0, kGlobal},
    {DarkExportTheme, ParamKind::Bool, 0, 1, 1, 1, kGlobal},
    {TextScaling, ParamKind::Int, -1, 1000, 1, 0, kGlobal},
    {ExportFileType, ParamKind::Int, -1, 1000, 1, 1, kGlobal},
    {ExportFileResolution, ParamKind::Int, -1, 1000, 1, 7, kGlobal},
    {GuiRefreshRate, ParamKind::Int, -1, 1000, 1, 6, kGlobal},
    {Reserved74, ParamKind::Int, -1, 1000, 1, 0, kGlobal},
    {HistogramModeChosen, ParamKind::Bool, 0, 1, 1, 0, kGlobal},
    {CsvTimeInterval, ParamKind::Int, -1, 1000, 1, 2, kGlobal},
    {DynamicsTarget, ParamKind::Int, 0, 70, 1, 8, kExcluded},
    {AutoColors, ParamKind::Bool, 0, 1, 1, 1, kExcluded},
    {ShowDynamicsTargets, ParamKind::Bool, 0, 1, 1, 1, kExcluded},
    {StateAB, ParamKind::Int, 0, 1, 1, 0, kExcluded},
    {SaveAppSession, ParamKind::Bool, 0, 1, 1, 0, kGlobal},
    {InputGainCorrection, ParamKind::Double, -60, 60, 0.1, 0, kGlobal},
    {EnableBetaNews, ParamKind::Bool, 0, 1, 1, 0, kGlobal},
    {Reserved84, ParamKind::None, 0, 1, 1, 0, kGlobal},
    {InvertTimeCount, ParamKind::Bool, 0, 1, 1, 1, kGlobal},
    {EnableTooltips, ParamKind::Bool, 0, 1, 1, 1, kGlobal},
    {ImportButton, ParamKind::Bool, 0, 1, 1, 0, kGlobal},
    {ExportLogoButton, ParamKind::None, 0, 1, 1, 0, kGlobal},
    {MeterBarType, ParamKind::Int, -1, 1000, 1, 0, kGlobal},
    {DialogReadouts, ParamKind::Bool, 0, 1, 1, 0, kExcluded},
    {ShowDialogueIndication, ParamKind::Bool, 0, 1, 1, 0, kExcluded},
    {IntegratedDialAlertHigh, ParamKind::Double, -70, 30, 0.1, 30, kGlobal},
    {IntegratedDialAlertLow, ParamKind::Double, -70, 30, 0.1, -70, kGlobal},
    {RangeDialAlertHigh, ParamKind::Double, 0, 100, 0.1, 100, kGlobal},
    {RangeDialAlertLow, ParamKind::Double, 0, 100, 0.1, 0, kGlobal},
    {LoudnessGateMenu, ParamKind::Int, -1, 1000, 1, 2, kExcluded},
    {MinDialogPercent, ParamKind::Int, 0, 100, 1, 15, kExcluded},
    {DialGateMode, ParamKind::Int, -1, 1000, 1, 0, kExcluded},
    {ExportUseInputFileName, ParamKind::Bool, 0, 1, 1, 0, kGlobal},
    {RelativeGateDisabled, ParamKind::Bool, 0, 1, 1, 0, kGlobal},
    {MomentaryWindowMs, ParamKind::Int, 10, 1500, 1, 400, kGlobal},
    {ShowRelativeGateBar, ParamKind::Bool, 0, 1, 1, 0, kGlobal},
    {Reserved103, ParamKind::Bool, 0, 1, 1, 1, kGlobal},
    {RefreshDistributions, ParamKind::None, 0, 1, 1, 0, kExcluded},
    {ExportContent, ParamKind::Int, -1, 1000, 1, 6, kGlobal},
    {ExportContentDensity, ParamKind::Int, -1, 1000, 1, 0, kGlobal},
    {ViewPage, ParamKind::Int, -1, 1000, 1, 0, kGlobal},
    {GpuRendering, ParamKind::Bool, 0, 1, 1, 1, kExcluded},
    {ClearMeasurements, ParamKind::None, 0, 1, 1, 0, kExcluded},
    {PersistentIntegratedReadout, ParamKind::Bool, 0, 1, 1, 0, kGlobal},
    {MomentaryMaxAlertLow, ParamKind::Double, -70, 30, 0.1, -70, kGlobal},
    {ShortTermMaxAlertLow, ParamKind::Double, -70, 30, 0.1, -70, kGlobal},
    {TruePeakMaxAlertLow, ParamKind::Double, -99, 30, 0.1, -99, kGlobal},
    {AudioPassThrough, ParamKind::Bool, 0, 1, 1, 0, kGlobal},
    {NormalizationRequireHittingTarget, ParamKind::Bool, 0, 1, 1, 1, kGlobal},
    {NormalizationTargetHitRange, ParamKind::Double, 0, 30, 0.1, 0, kGlobal},
    {NormalizationExportPathIndex, ParamKind::Int, -1, 1000, 1, 0, kGlobal},
    {ExportPage, ParamKind::Int, 0, 1000, 1, 0, kGlobal},
    {DolbyCsvTab, ParamKind::Int, 0, 1000, 1, 0, kGlobal},
    {InfiniteDialogueWarning, ParamKind::Bool, 0, 1, 1, 0, kGlobal},
    {InfiniteDialogueTarget, ParamKind::Int, -60, 0, 1, -24, kGlobal},
    {InfiniteDialogueTolPlus, ParamKind::Int, 0, 60, 1, 1, kGlobal},
    {InfiniteDialogueTolMinus, ParamKind::Int, 0, 60, 1, 1, kGlobal},
    {ShortTermDialogueWarning, ParamKind::Bool, 0, 1, 1, 0, kGlobal},
    {ShortTermDialogueMax, ParamKind::Int, -60, 0, 1, -21, kGlobal},
    {ShortTermDialogueMin, ParamKind::Int, -60, 0, 1, -27, kGlobal},
    {InfiniteAllWarning, ParamKind::Bool, 0, 1, 1, 0, kGlobal},
    {InfiniteAllTarget, ParamKind::Int, -60, 0, 1, -24, kGlobal},
    {InfiniteAllTolPlus, ParamKind::Int, 0, 60, 1, 1, kGlobal},
    {InfiniteAllTolMinus, ParamKind::Int, 0, 60, 1, 1, kGlobal},
    {IntegratedEbuWarning, ParamKind::Bool, 0, 1, 1, 0, kGlobal},
    {IntegratedEbuTarget, ParamKind::Int, -60, 0, 1, -24, kGlobal},
    {IntegratedEbuTolPlus, ParamKind::Double, 0, 60, 0.5, 0.5, kGlobal},
    {IntegratedEbuTolMinus, ParamKind::Double, 0, 60, 0.5, 0.5, kGlobal},
    {RangeEbuWarning, ParamKind::Bool, 0, 1, 1, 0, kGlobal},
    {RangeEbuMax, ParamKind::Int, 0, 60, 1, 8, kGlobal},
    {TruePeakValueWarning, ParamKind::Bool, 0, 1, 1, 0, kGlobal},
    {TruePeakValueMax, ParamKind::Int, -60, 0, 1, -3, kGlobal},
    {ExportSpecifyRange, ParamKind::Bool, 0, 1, 1, 0, kGlobal},
    {UseBwfTimeReference, ParamKind::Bool, 0, 1, 1, 0, kGlobal},
    {SyncAfterAnalysis, ParamKind::Bool, 0, 1, 1, 1, kGlobal},
    {TimeCodeFps, ParamKind::Int, -1, 1000, 1, 2, kGlobal},
    {TimeCodeStart, ParamKind::Double, 0, 100000000, 1e-9, 0, kGlobal},
    {TimeCodeEnd, ParamKind::Double, 0, 100000000, 1e-9, 0, kGlobal},
    {MeasuredSampleRate, ParamKind::Int, 11025, 384000, 1, 44100, kGlobal},
    {BwfTimeReference, ParamKind::Double, 0, 100000000, 1e-9, 0, kGlobal}, // seconds
    {ElapsedSeconds, ParamKind::Double, 0, 100000000, 1e-9, 0, kGlobal},
    {DragAndDropFinishAnimation, ParamKind::Bool, 0, 1, 1, 1, kGlobal},
    {SelectionStart, ParamKind::Int, -1, 999999999, 1, -1, kExcluded},
    {SelectionEnd, ParamKind::Int, -1, 999999999, 1, -1, kExcluded},
    {ExportToInputFolder, ParamKind::Bool, 0, 1, 1, 1, kGlobal},
    {AnalyzeAutoExport, ParamKind::Bool, 0, 1, 1, 0, kGlobal},
    {FileBrowsePageOpen, ParamKind::Bool, 0, 1, 1, 0, kGlobal},
    {FileBrowseMode, ParamKind::Int, 0, 1, 1, 0, kGlobal},
    {ShowReadouts, ParamKind::Bool, 0, 1, 1, 1, kGlobal},
    {ShowPeakMeters, ParamKind::Bool, 0, 1, 1, 0, kGlobal},
    {FileChannelConfiguration, ParamKind::Int, -1, 1000, 1, 1, kExcluded},
    {SavedChannelConfiguration, ParamKind::Int, -1, 1000, 1, -1, kExcluded},
    {AnalyzeAutoRestoreChannelPreset, ParamKind::Bool, 0, 1, 1, 1, kExcluded},
    {PeakMeterScaleOffset, ParamKind::Int, -70, 30, 1, 6, kExcluded},
    {PeakMeterScaleRange, ParamKind::Int, 10, 80, 1, 70, kExcluded},
    {LoudnessPurpleThreshold, ParamKind::Int, -70, 30, 1, -50, kExcluded},
    {LoudnessGreenThreshold, ParamKind::Int, -70, 30, 1, -20, kExcluded},
    {LoudnessYellowThreshold, ParamKind::Int, -70, 30, 1, -17, kExcluded},
    {LoudnessOrangeThreshold, ParamKind::Int, -70, 30, 1, -14, kExcluded},
    {LoudnessGrayEnabled, ParamKind::Bool, 0, 1, 1, 1, kExcluded},
    {LoudnessPurpleEnabled, ParamKind::Bool, 0, 1, 1, 0, kExcluded},
    {LoudnessBlueEnabled, ParamKind::Bool, 0, 1, 1, 1, kExcluded},
    {LoudnessGreenEnabled, ParamKind::Bool, 0, 1, 1, 0, kExcluded},
    {LoudnessYellowEnabled, ParamKind::Bool, 0, 1, 1, 0, kExcluded},
    {LoudnessOrangeEnabled, ParamKind::Bool, 0, 1, 1, 0, kExcluded},
    {LoudnessSettingsTab, ParamKind::Int, 0, 1000, 1, 0, kGlobal},
    {LoudnessGraphColors, ParamKind::Int, -1, 1000, 1, 1, kGlobal},
    {LoudnessColoredBackground, ParamKind::Bool, 0, 1, 1, 0, kGlobal},
    {LoudnessFillGraph, ParamKind::Bool, 0, 1, 1, 1, kGlobal},
    {TruePeakGraphColors, ParamKind::Int, -1, 1000, 1, 1, kGlobal},
    {TruePeakColoredBackground, ParamKind::Bool, 0, 1, 1, 0, kGlobal},
    {TruePeakFillGraph, ParamKind::Bool, 0, 1, 1, 1, kGlobal},
    {ExportAdjustWidth, ParamKind::Int, -1, 1000, 1, 0, kGlobal},
    {ExportGraphPathStroke, ParamKind::Bool, 0, 1, 1, 1, kGlobal},
    {ExportShowAllMeasurements, ParamKind::None, 0, 1, 1, 0, kGlobal},
    {NormalizationFileFormatIndex, ParamKind::Int, -1, 1000, 1, 0, kGlobal},
    {HideTopBottomBars, ParamKind::None, 0, 1, 1, 0, kGlobal},
    {DragAndDropNormalize, ParamKind::Bool, 0, 1, 1, 1, kGlobal},
    {RamUsageSettings, ParamKind::Int, 1, 24, 1, 18, kGlobal},
    {TruePeakAlerts, ParamKind::Bool, 0, 1, 1, 1, kGlobal},
    {GraphSamplingType, ParamKind::Int, -1, 1000, 1, 1, kGlobal},
    {LoudnessTargetAccent, ParamKind::Bool, 0, 1, 1, 0, kGlobal},
    {TruePeakTargetAccent, ParamKind::Bool, 0, 1, 1, 0, kGlobal},
    {LoudnessScaleType, ParamKind::Int, -1, 1000, 1, 1, kGlobal},
    {LoudnessColorThreshOnScale, ParamKind::Bool, 0, 1, 1, 0, kGlobal},
    {TruePeakSettingsTab, ParamKind::Int, 0, 1000, 1, 0, kGlobal},
    {GraphFillOpacity, ParamKind::Int, 0, 100, 1, 60, kGlobal},
    {GraphFillContrast, ParamKind::Int, -30, 30, 1, 0, kGlobal},
    {GraphFillSaturation, ParamKind::Int, 0, 200, 1, 100, kGlobal},
    {LoudnessGraphMomentaryPriority, ParamKind::Bool, 0, 1, 1, 0, kGlobal},
    {LoudnessColoredLines, ParamKind::Bool, 0, 1, 1, 0, kGlobal},
    {ExportShortFilePaths, ParamKind::Bool, 0, 1, 1, 0, kGlobal},
    {PeakMeterChannels, ParamKind::Int, -1, 1000, 1, 0, kGlobal},
    {WriteBextMetadata, ParamKind::Bool, 0, 1, 1, 0, kGlobal},
    {ChangelogButton, ParamKind::Bool, 0, 1, 1, 0, kGlobal},
    {AlwaysExportMultiMono, ParamKind::Bool, 0, 1, 1, 0, kGlobal},
    {Reserved203, ParamKind::Bool, 0, 1, 1, 1, kGlobal},
    {Reserved204, ParamKind::Int, -180, 180, 1, 0, kGlobal},
    {Reserved205, ParamKind::Int, -90, 90, 1, 0, kGlobal},
    {Reserved206, ParamKind::Int, -1, 1000, 1, 1, kGlobal},
    {Reserved207, ParamKind::Int, -1, 1000, 1, 1, kGlobal},
    {DisableSignalDetect, ParamKind::Bool, 0, 1, 1, 0, kGlobal},
    {CustomWindowLength, ParamKind::Int, 0, 86400, 1, 0, kGlobal}, // seconds, 86400 = 24 h
    {AutoGraphWindowSize, ParamKind::Bool, 0, 1, 1, 0, kGlobal},
    {ReverseMouseWheel, ParamKind::Bool, 0, 1, 1, 0, kGlobal},
    {TruePeakScaleType, ParamKind::Int, -1, 1000, 1, 2, kGlobal},
    {ResetAllSettingsButton, ParamKind::Bool, 0, 1, 1, 0, kExcluded},
    {Reserved214, ParamKind::Bool, 0, 1, 1, 0, kGlobal},
    {GlobalSettingsChanged, ParamKind::Bool, 0, 1, 1, 0, kGlobal},
    {ShortTermWindowMs, ParamKind::Int, 10, 6000, 1, 3000, kGlobal},
    {RenameNormalizedFile, ParamKind::Bool, 0, 1, 1, 1, kGlobal},
    {SyncPlayheadWhilePaused, ParamKind::Bool, 0, 1, 1, 0, kGlobal},
    {AudioSuiteAutoExport, ParamKind::Bool, 0, 1, 1, 0, kGlobal},
    {ResetWhenAudioLoops, ParamKind::Bool, 0, 1, 1, 1, kGlobal},
}};
// clang-format on

constexpr std::array<int, 66> kExcludedFromGlobal{
    61, 11, 162, 10, 163, 164, 165, 166, 167, 168, 169, 170, 171, 50,  51, 52, 53,
    54, 55, 62,  63, 64,  65,  66,  67,  0,   1,   2,   3,   4,   5,   6,  8,  9,
    12, 13, 14,  15, 16,  17,  18,  19,  20,  21,  22,  56,  77,  78,  79, 80, 90,
    91, 96, 97,  98, 104, 109, 149, 150, 157, 158, 159, 160, 161, 213, 108};

// clang-format off
constexpr std::array<LegacySettingKey, 46> kLegacyKeys{{
    {"Compress Graphs", LegacyKeyKind::Bool, CompressGraphs},
    {"Eco True Peak Mode", LegacyKeyKind::Bool, EcoTruePeakMode},
    {"Save Graphs V2", LegacyKeyKind::Int, SaveGraphs},
    {"Save App Session", LegacyKeyKind::Bool, SaveAppSession},
    {"Ask To Enable News 2", LegacyKeyKind::Bool, EnableNews},
    {"Enable News", LegacyKeyKind::Bool, EnableNews},
    {"Enable BETA News", LegacyKeyKind::Bool, EnableBetaNews},
    {"Enable Tooltips", LegacyKeyKind::Bool, EnableTooltips},
    {"Plugin Dark Theme", LegacyKeyKind::Bool, PluginDarkTheme},
    {"Text Scaling", LegacyKeyKind::Int, TextScaling},
    {"GUI Refresh Rate", LegacyKeyKind::Int, GuiRefreshRate},
    {"Graph Sampling Type", LegacyKeyKind::Int, GraphSamplingType},
    {"Use Advanced Metering Bars", LegacyKeyKind::Int, MeterBarType},
    {"Persistent Integrated Readout", LegacyKeyKind::Bool, PersistentIntegratedReadout},
    {"Drag and Drop Finish Animation", LegacyKeyKind::Bool, DragAndDropFinishAnimation},
    {"Reverse Mouse Wheel", LegacyKeyKind::Bool, ReverseMouseWheel},
    {"Auto Resize Peak Meters", LegacyKeyKind::Bool, PeakMeterChannels},
    {"GPU Rendering V1", LegacyKeyKind::Bool, GpuRendering},
    {"Normalization Require Hitting Target", LegacyKeyKind::Bool, NormalizationRequireHittingTarget},
    {"Always Export Multi Mono", LegacyKeyKind::Bool, AlwaysExportMultiMono},
    {"Drag And Drop Normalize", LegacyKeyKind::Bool, DragAndDropNormalize},
    {"Write BEXT Metadata", LegacyKeyKind::Bool, WriteBextMetadata},
    {"Analyze Auto Export", LegacyKeyKind::Bool, AnalyzeAutoExport},
    {"Loudness Colored Background", LegacyKeyKind::Bool, LoudnessColoredBackground},
    {"Loudness Colored Lines", LegacyKeyKind::Bool, LoudnessColoredLines},
    {"Loudness Color Thresh On Scale", LegacyKeyKind::Bool, LoudnessColorThreshOnScale},
    {"True Peak Colored Background", LegacyKeyKind::Bool, TruePeakColoredBackground},
    {"Loudness Fill Graph", LegacyKeyKind::Bool, LoudnessFillGraph},
    {"Loudness Graph Momentary Priority", LegacyKeyKind::Bool, LoudnessGraphMomentaryPriority},
    {"Loudness Target Accent", LegacyKeyKind::Bool, LoudnessTargetAccent},
    {"Loudness Graph Colors", LegacyKeyKind::Int, LoudnessGraphColors},
    {"True Peak Graph Colors", LegacyKeyKind::Int, TruePeakGraphColors},
    {"Loudness Scale Type", LegacyKeyKind::Int, LoudnessScaleType},
    {"True Peak Fill Graph", LegacyKeyKind::Bool, TruePeakFillGraph},
    {"True Peak Target Accent", LegacyKeyKind::Bool, TruePeakTargetAccent},
    {"Analyze Auto Restore Channel Preset", LegacyKeyKind::Bool, AnalyzeAutoRestoreChannelPreset},
    {"Auto Graph Window Size", LegacyKeyKind::Bool, AutoGraphWindowSize},
    {"Normalization Target Hit Range", LegacyKeyKind::Real, NormalizationTargetHitRange},
    {"Normalization Export Path", LegacyKeyKind::Int, NormalizationExportPathIndex},
    {"Normalization Export Path Index", LegacyKeyKind::Int, NormalizationExportPathIndex},
    {"Normalization File Format Index", LegacyKeyKind::Int, NormalizationFileFormatIndex},
    {"Ram Usage Settings", LegacyKeyKind::Int, RamUsageSettings},
    {"Input Gain Correction", LegacyKeyKind::Real, InputGainCorrection},
    {"Graph Fill Opacity", LegacyKeyKind::Real, GraphFillOpacity},
    {"Graph Fill Contrast", LegacyKeyKind::Real, GraphFillContrast},
    {"Graph Fill Saturation", LegacyKeyKind::Real, GraphFillSaturation},
}};
// clang-format on

constexpr bool RowsAreInIndexOrder()
{
  // Everything that reads kTable[index] relies on this, since no lookup searches for the index. If
  // the row of Reserved7 were taken out, position 7 would hold GraphTracking, whose index is 8,
  // and the comparison would fail there. Swapping two rows is caught in the same way, at the first
  // of the two positions.
  for (int i = 0; i < kCount; ++i)
    if (kTable[i].index != i)
      return false;
  return true;
}

// Counts the rows that report themselves as not initialised, to be compared with a fixed number
// below. The table has eight rows of kind None: Reserved48, Reserved58, Reserved84,
// ExportLogoButton, RefreshDistributions, ClearMeasurements, ExportShowAllMeasurements and
// HideTopBottomBars. InitParameterFromDefinition returns early for that kind and leaves those
// parameters as they were created.
constexpr int CountUninitialised()
{
  int count = 0;
  for (const ParameterDefinition& row : kTable)
    if (!row.IsInitialised())
      ++count;
  return count;
}

// Checks each row for what InitParameterFromDefinition takes for granted. Several of its init
// calls receive only part of a row, so a value that is not passed on must be the one the call
// implies; otherwise the table would describe a parameter that behaves differently. The first row
// that breaks a rule ends the check.
constexpr bool RowsAreConsistent()
{
  for (const ParameterDefinition& row : kTable)
  {
    // At least one whole step must fit between the bounds. A Bool row just passes, as 0 + 1 is not
    // above 1, while equal or reversed bounds fail. That also gives std::clamp in
    // InitParameterFromDefinition the ordered bounds it requires.
    if (row.step <= 0 || row.minValue + row.step > row.maxValue)
      return false;
    // The bounds themselves are allowed: MomentaryMaxAlertHigh starts at its maximum of 30 and
    // TruePeakMaxAlertLow at its minimum of -99. Without this check a default outside the range
    // would go unnoticed, because the initialisation clamps it to the nearer bound.
    if (row.defaultValue < row.minValue || row.defaultValue > row.maxValue)
      return false;
    // The comparisons are exact, which is sound here because 0 and 1 have exact floating-point
    // values.
    const bool unitRange = row.minValue == 0 && row.maxValue == 1 && row.step == 1;
    // InitBool receives the default and no bounds, so any other range in a Bool row would be used
    // for clamping the default and then lost. Rows of kind None carry the same range as a plain
    // filler, since nothing is initialised from them.
    if ((row.kind == ParamKind::None || row.kind == ParamKind::Bool) && !unitRange)
      return false;
    // InitInt and InitEnum are called without a step, so a row of either kind with a step of 5,
    // say, would promise something the parameter does not do. Finer steps such as 0.1 or 0.5 need
    // kind Double, whose init call does receive the step.
    if ((row.kind == ParamKind::Int || row.kind == ParamKind::Enum) && row.step != 1)
      return false;
    // InitEnum is given a number of entries and no minimum, so its values count up from 0.
    // HistogramView, with 0 to 2, is the one row of this kind.
    if (row.kind == ParamKind::Enum && row.minValue != 0)
      return false;
    // The default of such a row is never applied, so a value other than 0 would only mislead a
    // reader of the table.
    if (row.kind == ParamKind::None && row.defaultValue != 0)
      return false;
  }
  return true;
}

// The ordered list and the per-row mark must name the same parameters, each once.
constexpr bool ExclusionListMatchesColumn()
{
  // One counter per parameter, all starting at 0. The first loop fills them from the list and the
  // second compares them with the column, so the list can keep its own order and needs no sorting.
  std::array<int, kCount> listed{};
  for (int index : kExcludedFromGlobal)
  {
    // The bounds are tested first so that a bad number never indexes the array. The increment
    // yields the old count: the first 61 sees 0 and passes, a second 61 would see 1 and fail. This
    // also catches a list that is too short for its declared size, because the array fills the
    // rest with 0 and index 0 is already listed.
    if (index < 0 || index >= kCount || listed[index]++ != 0)
      return false;
  }
  // Works in both directions: a row marked kExcluded but not listed fails, and so does a listed
  // row marked kGlobal. If 10 were dropped from the list, LoudnessBlueThreshold would be unlisted
  // yet marked, and the build would stop. Reserved7 is neither listed nor marked, so it passes.
  for (int i = 0; i < kCount; ++i)
    if ((listed[i] != 0) != kTable[i].excludedFromGlobalSettings)
      return false;
  return true;
}

// The checks run during compilation and cost nothing at run time. This one comes first because the
// exclusion check looks rows up by position and means something only when position and index
// agree.
static_assert(RowsAreInIndexOrder());
// The number is written out so that a row cannot gain or lose its initialisation unnoticed.
// Whoever does that on purpose changes the number along with the row.
static_assert(CountUninitialised() == 8);
static_assert(RowsAreConsistent());
// A newly excluded parameter needs three edits that belong together: the mark in its row, its
// number in the list, and the size 66, which appears in the array type and in the return type of
// GlobalSettingsExcludedParams.
static_assert(ExclusionListMatchesColumn());
} // namespace

// Returns a view of the constant table, which lives as long as the program, so a caller may keep
// the span. Its length is part of the type, and element i describes parameter i. The span does not
// check an index, so a caller with a number from outside must compare it with 0 and kCount first.
std::span<const ParameterDefinition, kCount> ParameterTable()
{
  return kTable;
}

bool IsExcludedFromGlobalSettings(int index)
{
  // The range tests stand before the lookup, and && stops at the first that fails, so a number
  // outside the table is never used as an index. Such a number gives false, the same answer as a
  // parameter that belongs to the global settings: 61 gives true, while 7 and -1 both give false.
  // The result therefore does not tell whether the index is valid.
  return index >= 0 && index < kCount && kTable[index].excludedFromGlobalSettings;
}

// The same set that IsExcludedFromGlobalSettings answers for, as a list in its written order. That
// order is not ascending: it begins 61, 11, 162, 10. The compile-time check compares membership
// only, so rearranging the list still builds, and a caller that goes through it in sequence would
// then meet the parameters in a different order.
std::span<const int, 66> GlobalSettingsExcludedParams()
{
  return kExcludedFromGlobal;
}

// Gives the older setting names in table order. The kind belongs to the stored value and can
// differ from the parameter's own: "Auto Resize Peak Meters" is a Bool for the Int parameter
// PeakMeterChannels, and "Graph Fill Opacity" is a Real for an Int. A reader has to pick the read
// by the key's kind and fit the result to the parameter's row.
std::span<const LegacySettingKey, 46> LegacySettingKeys()
{
  // Keys are not unique per parameter. EnableNews and NormalizationExportPathIndex have two each,
  // so a reader that applies every key it finds ends with the later one, for example "Enable News"
  // after "Ask To Enable News 2". The list is also independent of the exclusion mark: GpuRendering
  // and AnalyzeAutoRestoreChannelPreset have a key here although the global settings leave them
  // out.
  return kLegacyKeys;
}
