/*
 * Builds each export and normalisation menu by handing the shared base class a parameter index,
 * its texts, an entry table and one action constant. The constructors do nothing more, so a menu's
 * behaviour is changed through those arguments. The number in a table entry is the parameter value
 * it stands for, not its row, which leaves the display order free. ExportWidthFactor works apart
 * from the menus and turns a width id into a number, so it depends on the numbering of the width
 * table.
 */
#include "meter/controls/ExportOptionMenus.h"

#include "meter/core/ParameterIndex.h"

namespace
{
using K = OptionSelect;

// DOLBY CSV, id 5, is listed ahead of GRAPH MEMORY, id 4: look entries up by id, since row and id
// differ from here on.
constexpr OptionMenuEntry kFileType[] = {{0, "PDF"},       {1, "PNG"},          {2, "SVG"},         {3, "CSV"},
                                         {5, "DOLBY CSV"}, {4, "GRAPH MEMORY"}, {6, "TEXT SUMMARY"}};
constexpr OptionMenuEntry kResolution[] = {
    {0, "720p - HD"},          {1, "1080p - FULL HD"},   {2, "1080p - FHD WIDE"}, {3, "1440p - QHD"},
    {4, "1440p - QHD WIDE"},   {5, "1600p - RETINA 13"}, {6, "1800p - RETINA 15"}, {7, "2160p - 4K"},
    {8, "2160p - 5K WIDE"},    {9, "2880p - 5K"},        {10, "3384p - PRO XDR"}, {11, "4320p - 8K"},
    {12, "8640p - 16K"}};
// The third text is a shorter form of the second. Id 0 stands in the fourth row, after the three
// single contents, so the first row is not the entry for value 0.
constexpr OptionMenuEntry kContent[] = {{1, "LOUDNESS ONLY", "LU ONLY"},
                                        {2, "DYNAMICS ONLY", "DR ONLY"},
                                        {3, "TRUE PEAKS ONLY", "TP ONLY"},
                                        {0, "LOUDNESS & DYNAMICS", "LU & DR"},
                                        {4, "LOUDNESS & TRUE PEAKS", "LU & TP"},
                                        {5, "DYNAMICS & TRUE PEAKS", "DR & TP"},
                                        {6, "LOUDNESS & DYNAMICS & TRUE PEAKS", "LU & DR & TP"}};
constexpr OptionMenuEntry kDensity[] = {
    {0, "NORMAL"}, {1, "2X POINTS"}, {2, "4X POINTS"}, {3, "8X POINTS"}, {4, "16X POINTS"}};
// ExportWidthFactor relies on these ids: 3 to 11 must stay the AUTO fractions in this order and 12
// to 20 the MANUAL multiples. Renumbering here means changing that function too.
constexpr OptionMenuEntry kWidth[] = {
    {0, "OFF"},        {1, "MAX"},        {2, "AUTO"},       {3, "AUTO 1/2"},   {4, "AUTO 1/5"},
    {5, "AUTO 1/10"},  {6, "AUTO 1/20"},  {7, "AUTO 1/50"},  {8, "AUTO 1/100"}, {9, "AUTO 1/200"},
    {10, "AUTO 1/500"}, {11, "AUTO 1/1000"}, {12, "MANUAL 2X"}, {13, "MANUAL 3X"}, {14, "MANUAL 4X"},
    {15, "MANUAL 5X"}, {16, "MANUAL 6X"}, {17, "MANUAL 7X"}, {18, "MANUAL 8X"}, {19, "MANUAL 9X"},
    {20, "MANUAL 10X"}};
constexpr OptionMenuEntry kInterval[] = {{0, "100 MS"}, {1, "400 MS"}, {2, "1 SEC"},  {3, "3 SEC"},
                                         {4, "5 SEC"},  {5, "10 SEC"}, {6, "30 SEC"}, {7, "1 MIN"}};
constexpr OptionMenuEntry kFps[] = {{0, "23.976"},    {1, "24"},    {2, "25"},        {3, "29.97 NDF"},
                                    {4, "29.97 DF"},  {5, "30"},    {6, "47.95"},     {7, "48"},
                                    {8, "50"},        {9, "59.94 NDF"}, {10, "59.94 DF"}, {11, "60"},
                                    {12, "72"},       {13, "96"},   {14, "100"},      {15, "120"},
                                    {16, "REALTIME"}, {17, "SECONDS"}, {18, "SAMPLE"}};
constexpr OptionMenuEntry kWavFormat[] = {{0, "WAV AUTO"},       {1, "WAV 8-BIT PCM"},  {2, "WAV 16-BIT PCM"},
                                          {3, "WAV 24-BIT PCM"}, {4, "WAV 32-BIT PCM"}, {5, "WAV 32-BIT FLOAT"}};

// One factor for each id from 3 to 11, in the order of the AUTO fractions in kWidth.
constexpr double kAutoFactors[] = {0.5, 0.2, 0.1, 0.05, 0.02, 0.01, 0.005, 0.002, 0.001};
} // namespace

double ExportWidthFactor(int id)
{
  // Id 5, AUTO 1/10, reads index 2 and gives 0.1. The bounds keep the index between 0 and 8, the
  // table's last place.
  if (id >= 3 && id <= 11)
    return kAutoFactors[id - 3];
  // The multiple is the id less 10: 12 gives 2 and 20 gives 10.
  if (id >= 12 && id <= 20)
    return static_cast<double>(id - 10);
  // OFF, MAX and AUTO share this result, so a caller that must tell them apart needs the id
  // itself.
  return 1.0;
}

ExportFileTypeDropDownMenu::ExportFileTypeDropDownMenu(IPlugBase* plug, const RectF& rect)
    : OptionDropDownMenu(plug, rect, {Param::ExportFileType, "EXPORT FILE FORMAT", kFileType, "FILE FORMAT", K::kAccept})
{
}

ExportFileResolutionDropDownMenu::ExportFileResolutionDropDownMenu(IPlugBase* plug, const RectF& rect)
    : OptionDropDownMenu(plug, rect,
                         {Param::ExportFileResolution, "EXPORT FILE RESOLUTION", kResolution, "RESOLUTION", K::kAccept})
{
}

ExportContentDownMenu::ExportContentDownMenu(IPlugBase* plug, const RectF& rect)
    : OptionDropDownMenu(plug, rect, {Param::ExportContent, "CONTENT", kContent, "CONTENT", K::kMarkDirty})
{
}

ExportContentDensityDropDownMenu::ExportContentDensityDropDownMenu(IPlugBase* plug, const RectF& rect)
    : OptionDropDownMenu(plug, rect,
                         {Param::ExportContentDensity, "GRAPH DENSITY", kDensity, "GRAPH DENSITY", K::kMarkDirty})
{
}

ExportAdjustWidthDropDownMenu::ExportAdjustWidthDropDownMenu(IPlugBase* plug, const RectF& rect)
    : OptionDropDownMenu(plug, rect,
                         {Param::ExportAdjustWidth, "EXPAND IMAGE WIDTH", kWidth, "EXPAND WIDTH", K::kAccept})
{
}

ExcelTimeIntervalDropDownMenu::ExcelTimeIntervalDropDownMenu(IPlugBase* plug, const RectF& rect)
    : OptionDropDownMenu(plug, rect,
                         {Param::CsvTimeInterval, "CSV TIME INTERVAL", kInterval, "CSV TIME INTERVAL", K::kAccept})
{
}

// The one menu here that passes kRedrawAll; the others pass kAccept or kMarkDirty.
TimeCodeFPSDropDownMenu::TimeCodeFPSDropDownMenu(IPlugBase* plug, const RectF& rect)
    : OptionDropDownMenu(plug, rect, {Param::TimeCodeFps, "TIME CODE FPS", kFps, "TIME CODE FPS", K::kRedrawAll})
{
}

// Carries the same title and label as the file type menu but is bound to another parameter and
// lists the WAV formats.
NormalizeFileFormatDropDownMenu::NormalizeFileFormatDropDownMenu(IPlugBase* plug, const RectF& rect)
    : OptionDropDownMenu(plug, rect, {Param::NormalizationFileFormatIndex, "EXPORT FILE FORMAT", kWavFormat,
                                      "FILE FORMAT", K::kAccept})
{
}
