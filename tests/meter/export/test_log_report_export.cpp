// The broadcast loudness log on a measured meter whose histories the tests then set at chosen
// positions: its header, warning-setting lines, per-second lines with their warnings, and summary.
#include "tests/meter/support_state.h"

#include "common/Formatting.h"
#include "meter/core/ParameterIndex.h"
#include "meter/export/ExportSource.h"
#include "meter/export/LogReportExport.h"
#include "tests/support/TempConfigDir.h"
#include "tests/support/TestFiles.h"

#include <gtest/gtest.h>

#include <fstream>
#include <sstream>
#include <string>
#include <vector>

namespace
{
// The tests share a pattern: write chosen values into the measured histories, set parameters,
// build the table from Source(), then look up cells by row label or by second. The table is held
// column first, so table[c][r] is row r of column c.
class LogReportTest : public ::testing::Test
{
protected:
  void SetUp() override
  {
    // The programme is measured first so that the histories exist before a test overwrites
    // positions in them.
    MeasureProgramme(*mMeter, 12.0, 8);
    // The tests address the histories by absolute position, such as 200 for the start of second 2,
    // so a first valid position other than 0 would shift their expectations.
    ASSERT_EQ(mMeter->GetEngine().FirstValid100Hz(), 0);
  }
  ExportSource Source() const
  {
    return ExportSource{*mMeter, mMeter->GetEngine(), mMeter->GetRecalculation(), mFile, "DEFAULT", mPath, 0};
  }
  void Set(int param, double value) { mMeter->GetParam(param)->Set(value); }
  // The data line of that second (first cell "hh:mm:ss:00").
  std::vector<std::string> Line(const CsvColumns& table, int second)
  {
    // Second 5 becomes "00:00:05:00", the whole text of the first cell, so header and summary rows
    // do not match.
    const std::string code = FormatClockTime(second) + ":00";
    for (size_t i = 0; i < table[0].size(); ++i)
      if (table[0][i] == code)
      {
        std::vector<std::string> cells;
        for (const auto& column : table)
          cells.push_back(column[i]);
        return cells;
      }
    // A function that returns a value cannot use the ASSERT macros, so it records the failure and
    // returns 15 empty cells. Indexes 0 to 14, the width of a data line, then stay valid in the
    // caller.
    ADD_FAILURE() << "no line for " << code;
    return std::vector<std::string>(15);
  }
  // Returns the first row whose first cell equals the label exactly, or -1, which the tests also
  // use to show that a line is absent.
  int RowOf(const CsvColumns& table, const std::string& label)
  {
    for (size_t i = 0; i < table[0].size(); ++i)
      if (table[0][i] == label)
        return static_cast<int>(i);
    return -1;
  }

  // Declared before mPath, which is built from its path. The subfolder "folder" is not created
  // here; the last test relies on that.
  TempConfigDir mConfig;
  std::unique_ptr<StateTestMeter> mMeter = MakeStateTestMeter();
  AnalysedFileRecord mFile;
  std::string mPath = (mConfig.Path() / "folder" / "Quorvan Meter Export.csv").string();
};
} // namespace

TEST_F(LogReportTest, HeaderAndWarningSettingLines)
{
  Set(Param::ExportShortFilePaths, 1);
  CsvColumns table = BuildLogTable(Source());
  // Keeps just the part above the column titles, because the data lines below hold values from the
  // measurement.
  const std::string head = CsvColumnsText(table).substr(0, CsvColumnsText(table).find("Timecode,"));
  const std::string clock = CurrentDateString();
  // The date opens the second line, just after the first line break.
  EXPECT_EQ(head.substr(head.find('\n') + 1).substr(0, clock.size()), clock);
  EXPECT_EQ(head.substr(head.find("     L")),
            "     L,Channel 1\n     R,Channel 2\nPeak Count Threshold,-3\nLog File Path,Quorvan Meter Export.csv\n\n");

  // Only the plus tolerance is set here, while the expected EBU line shows 0.5 on both sides.
  Set(Param::TruePeakValueWarning, 1);
  Set(Param::IntegratedEbuWarning, 1);
  Set(Param::IntegratedEbuTolPlus, 0.5);
  Set(Param::InfiniteAllWarning, 1);
  Set(Param::RangeEbuWarning, 1);
  Set(Param::InfiniteDialogueWarning, 1); // not a line outside dialogue mode
  table = BuildLogTable(Source());
  std::string text = CsvColumnsText(table);
  EXPECT_NE(text.find("Log File Path,Quorvan Meter Export.csv\n"
                      "Infinite Non-dialogue Measurement Target Warning,Target,-24,Tolerance Plus,1,Tolerance Minus,1\n"
                      "Integrated EBU R128 Measurement Target Warning,Target,-24,Tolerance Plus,0.5,Tolerance Minus,0.5\n"
                      "Loudness Range EBU R128 Warning,Max,8\nTrue Peak Value Warning,Max,-3\n\nTimecode,Date,"),
            std::string::npos)
      << text;

  // Dialogue mode changes which warnings get a line: the two EBU settings are still on but vanish,
  // and the dialogue warning set earlier now appears. The titles below also give the column
  // indexes used in the other tests: 3 dialogue present, 8 to 10 EBU, 11 true peak, 12 peak count,
  // 13 LeqM, 14 warnings.
  Set(Param::DialogReadouts, 1);
  Set(Param::ShortTermDialogueWarning, 1);
  text = CsvColumnsText(BuildLogTable(Source()));
  EXPECT_NE(text.find("Log File Path,Quorvan Meter Export.csv\n"
                      "Infinite Dialogue Measurement Target Warning,Target,-24,Tolerance Plus,1,Tolerance Minus,1\n"
                      "Min and Max Short Term Dialogue Warning,Min,-27,Max,-21\n"
                      "Infinite Non-dialogue Measurement Target Warning,Target,-24,Tolerance Plus,1,Tolerance Minus,1\n"
                      "True Peak Value Warning,Max,-3\n\nTimecode,Date,Time of Day,Dialogue Present,Infinite Dialogue "
                      "(LKFS),Short Term Dialogue (LKFS),Infinite All,Short Term All,Integrated EBU R128 (LUFS),Short "
                      "Term EBU R128 (LUFS),Loudness Range EBU R128 (LU),True Peak (dBTP),Peak Count,LeqM,Warnings\n"),
            std::string::npos)
      << text;
}

TEST_F(LogReportTest, PeakCountsAndIntegratedWarningsPerSecond)
{
  Set(Param::IntegratedEbuWarning, 1);
  Set(Param::IntegratedEbuTolPlus, 0.5);
  Set(Param::IntegratedEbuTolMinus, 0.5);
  // The peak threshold also acts on tenths: -2.94 reads as -2.9 and counts, -2.95 reads as -3.0
  // and does not, which leaves 60 of the 100 positions in second 2.
  Set(Param::TruePeakValueMax, -3);
  struct Case { int second; float integrated; const char* warnings; };
  // With a target of -24 and 0.5 either way the band is -24.5 to -23.5, compared after rounding to
  // tenths. So -23.46 reads as -23.5 and passes, while -23.44 reads as -23.4 and warns; -24.54 and
  // -24.56 do the same at the lower edge.
  const std::vector<Case> cases = {
      {3, -23.46f, "\"\""}, {4, -23.44f, "\"Integrated EBU R128\""}, {5, -24.54f, "\"\""},
      {6, -24.56f, "\"Integrated EBU R128\""}};
  {
    // The block ends before the table is built, so the values written here must still be in the
    // histories after this object is gone.
    LoudnessMeter::HistoryRestore restore(mMeter->GetEngine());
    for (int64_t i = 200; i < 300; ++i)
      restore.truePeakDb.Set(i, i < 260 ? -2.94f : -2.95f);
    // This history has 10 positions per second against 100 for the true peak, so the value for
    // second 3 goes to position 20.
    for (const Case& c : cases)
      restore.integratedDb.Set(10 * (c.second - 1), c.integrated); // sampled one second late
  }
  const CsvColumns table = BuildLogTable(Source());
  EXPECT_EQ(Line(table, 2)[12], "60");
  EXPECT_EQ(Line(table, 2)[11], "-2.9");
  for (const Case& c : cases)
  {
    EXPECT_EQ(Line(table, c.second)[14], c.warnings) << c.second;
    EXPECT_EQ(Line(table, c.second)[8], FormatTenths(c.integrated)) << c.second;
  }
}

TEST_F(LogReportTest, ColumnsPerModeAndDialoguePresence)
{
  {
    LoudnessMeter::HistoryRestore restore(mMeter->GetEngine());
    // Bit 0 stands for C and bits 1 and 2 together for L and R, so 6 gives "L, R" and 7 gives
    // "all".
    const uint8_t flags[4] = {0, 1, 6, 7};
    for (int s = 1; s <= 4; ++s)
      restore.speechFlags.Set(100 * s, flags[s - 1]);
  }
  CsvColumns table = BuildLogTable(Source());
  std::vector<std::string> line = Line(table, 2);
  for (size_t c : {3u, 4u, 5u})
    EXPECT_EQ(line[c], "NA") << c;
  // Outside dialogue mode the Infinite All and Short Term All columns carry the same values as the
  // EBU columns.
  EXPECT_EQ(line[6], line[8]);
  EXPECT_EQ(line[7], line[9]);
  EXPECT_EQ(line[13], " ");
  EXPECT_EQ(table[0][static_cast<size_t>(RowOf(table, "Measured EBU R128 Loudness"))], "Measured EBU R128 Loudness");
  EXPECT_EQ(table[1][static_cast<size_t>(RowOf(table, "Measured EBU R128 Loudness"))],
            FormatTenths(mMeter->GetEngine().GetReadout(kReadoutIntegratedLufs)) + " LUFS");
  for (const char* label : {"Measured Overall Loudness (No Dialogue)", "Measured Loudness Range EBU R128",
                            "Max. Short Term Loudness", "Max. Momentary Loudness", "True peak"})
    EXPECT_GE(RowOf(table, label), 0) << label;

  Set(Param::DialogReadouts, 1);
  table = BuildLogTable(Source());
  const char* presence[4] = {"none", "\"C\"", "\"L, R\"", "all"};
  for (int s = 1; s <= 4; ++s)
  {
    line = Line(table, s);
    EXPECT_EQ(line[3], presence[s - 1]) << s;
    // In dialogue mode it is the EBU columns that hold NA, the reverse of the check above.
    for (size_t c : {8u, 9u, 10u})
      EXPECT_EQ(line[c], "NA") << c;
  }
  for (const char* label : {"Measured Dialogue Loudness (Dialogue)", "Measured Overall Loudness (No Dialogue)",
                            "True peak", "Speech content"})
    EXPECT_GE(RowOf(table, label), 0) << label;
  EXPECT_EQ(RowOf(table, "Measured EBU R128 Loudness"), -1);
}

TEST_F(LogReportTest, RangeLinesAreSampledFromTheRangeStart)
{
  {
    LoudnessMeter::HistoryRestore restore(mMeter->GetEngine());
    // A flat floor from 5 s to 9 s covers the whole range, so the single peak at 6.4 s decides
    // which line shows it.
    for (int64_t i = 500; i < 900; ++i)
      restore.truePeakDb.Set(i, -50.0f);
    restore.truePeakDb.Set(640, -1.0f); // in 5.5 to 6.5 s, not in 5 to 6 s
  }
  Set(Param::ExportSpecifyRange, 1);
  // Lines step by whole seconds from 5.5 but are labelled with the second they start in. The line
  // for 5 covers 5.5 to 6.5 s and so holds the peak at 6.4 s; steps counted from 5 would put it in
  // the line for 6.
  Set(Param::TimeCodeStart, 5.5);
  Set(Param::TimeCodeEnd, 8.0);
  const CsvColumns table = BuildLogTable(Source());
  const int header = RowOf(table, "Timecode");
  ASSERT_GE(header, 0);
  std::vector<std::string> codes;
  // The data lines end at the first row with an empty first cell, which separates them from the
  // summary.
  for (size_t i = static_cast<size_t>(header) + 1; i < table[0].size() && !table[0][i].empty(); ++i)
    codes.push_back(table[0][i]);
  EXPECT_EQ(codes, (std::vector<std::string>{"00:00:05:00", "00:00:06:00", "00:00:07:00", "00:00:08:00"}));
  EXPECT_EQ(Line(table, 5)[11], "-1.0");
  EXPECT_EQ(Line(table, 6)[11], "-50.0");
  // Exporting a range must not leave a selection active on the meter.
  EXPECT_FALSE(mMeter->GetRecalculation().SelectionActive());

  Set(Param::UseBwfTimeReference, 1);
  // 3600 seconds move the first label from 00:00:05 to 01:00:05. The row index found earlier is
  // used again, so this setting must not add a header line.
  Set(Param::BwfTimeReference, 3600);
  EXPECT_EQ(BuildLogTable(Source())[0][static_cast<size_t>(header) + 1], "01:00:05:00");
}

TEST_F(LogReportTest, WrittenWithCrLfAndFailsForAMissingFolder)
{
  // The writer does not create the missing folder but reports failure; the same call succeeds once
  // the folder exists.
  EXPECT_FALSE(WriteDolbyCsv(Source()));
  std::filesystem::create_directory(mConfig.Path() / "folder");
  ASSERT_TRUE(WriteDolbyCsv(Source()));
  const std::string bytes = ReadTestFile(mPath);
  // The title is 15 characters and the line end two, hence 17.
  EXPECT_EQ(bytes.substr(0, 17), "Quorvan Meter 2\r\n");
  // The first place with two blank lines in a row must be the one just before the summary.
  EXPECT_EQ(bytes.find("\r\n\r\n\r\nMeasured Overall"), bytes.find("\r\n\r\n\r\n"));
}
