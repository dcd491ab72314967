// The export's text routines, its text-file writer, the text summary and the CSV table, on a
// meter measured through its block processing.
#include "tests/meter/support_state.h"

#include "common/Formatting.h"
#include "meter/core/ParameterIndex.h"
#include "meter/export/CsvColumns.h"
#include "meter/export/CsvTableExport.h"
#include "meter/export/ExportSource.h"
#include "meter/export/ExportText.h"
#include "meter/export/SummaryText.h"
#include "tests/support/CommaLocale.h"
#include "tests/support/TempConfigDir.h"
#include "tests/support/TestFiles.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

namespace fs = std::filesystem;

namespace
{
std::vector<std::string> Lines(const std::string& text)
{
  // Splits on "\n" alone, so a "\r" would stay in its line. An inner blank line gives an empty
  // string, while the final newline adds no extra one.
  std::vector<std::string> lines;
  std::string line;
  std::istringstream in(text);
  while (std::getline(in, line))
    lines.push_back(line);
  return lines;
}

// A table row's cells.
std::vector<std::string> Row(const CsvColumns& table, size_t row)
{
  // Empty cells are dropped, so the result shows which values a row holds but not their columns. A
  // blank table row gives an empty vector.
  std::vector<std::string> cells;
  for (const auto& column : table)
    if (!column[row].empty())
      cells.push_back(column[row]);
  return cells;
}

// The row whose first cell is the label, or -1.
int RowOf(const CsvColumns& table, const std::string& label)
{
  // Searches column 0 from the top for an exact match and returns the first hit. The callers add 1
  // to the "Transport Time" row to reach the first data row.
  for (size_t i = 0; i < table[0].size(); ++i)
    if (table[0][i] == label)
      return static_cast<int>(i);
  return -1;
}

// Holds a new meter and the other inputs of an export for each test: nothing analysed, the preset
// "DEFAULT" and a time of day of 0. A test changes the fields or parameters it cares about and
// then calls the export with Source().
class ExportWriterTest : public ::testing::Test
{
protected:
  ExportSource Source() const
  {
    // Built at each call, so a change to mFile, mPreset or mTimeOfDay made between two exports
    // reaches the second one.
    return ExportSource{*mMeter, mMeter->GetEngine(), mMeter->GetRecalculation(), mFile, mPreset, mPath, mTimeOfDay};
  }
  // The value is in the parameter's own units, such as 5.5 seconds for TimeCodeStart or an index
  // for CsvTimeInterval.
  void Set(int param, double value) { mMeter->GetParam(param)->Set(value); }
  // The summary with its clock line (checked for its form) replaced by "<now>".
  std::string SummaryWithoutClock()
  {
    std::string text = GetSummaryText(Source());
    // The clock line is what stands between the first blank line and the next newline. It changes
    // from run to run, so its form is checked here and the placeholder lets callers compare the
    // rest exactly.
    const size_t from = text.find("\n\n") + 2;
    const size_t to = text.find('\n', from);
    const std::string clock = text.substr(from, to - from);
    EXPECT_TRUE(std::regex_match(clock, std::regex(R"(\d\d:\d\d:\d\d \d\d/\d\d/\d\d\d\d)"))) << clock;
    return text.replace(from, to - from, "<now>");
  }

  // Must stay above mPath: members are initialised in the order of their declaration, and mPath is
  // built from this folder.
  TempConfigDir mConfig;
  std::unique_ptr<StateTestMeter> mMeter = MakeStateTestMeter();
  AnalysedFileRecord mFile;
  std::string mPreset = "DEFAULT";
  std::string mPath = (mConfig.Path() / "Quorvan Meter Export.csv").string();
  // In seconds; it gives the System Time of the first table row, so 3600 shows as 01:00:00.
  // Negative values are accepted and get a minus sign.
  int32_t mTimeOfDay = 0;
};
} // namespace

TEST(ExportText, NumbersTimeCodesAndPaths)
{
  EXPECT_EQ(FormatDouble("%.1f", -23.45), "-23.4"); // binary -23.449999...
  // 1e300 has 301 digits before the point, and the point and one decimal make 303, so long results
  // must not be cut short.
  EXPECT_EQ(FormatDouble("%0.1f", 1e300).size(), 303u);
  EXPECT_EQ(FormatInt("%02i", 7), "07");
  struct Clamp { int value, low, high, expected; };
  // The last case has its bounds reversed. The high bound then wins: 5 is raised to 8 and lowered
  // to 3.
  for (const Clamp& c : {Clamp{5, 0, 10, 5}, Clamp{-1, 0, 10, 0}, Clamp{11, 0, 10, 10}, Clamp{5, 8, 3, 3}})
    EXPECT_EQ(ClampInt(c.value, c.low, c.high), c.expected);
  struct Code { double seconds; const char* text; };
  // Hours wrap after a day, so 25 hours reads 01:00:00.000, and the last millisecond of a day must
  // not round up into the next one.
  for (const Code& c : {Code{0.0, "00:00:00.000"}, Code{3661.25, "01:01:01.250"}, Code{25 * 3600.0, "01:00:00.000"},
                        Code{86399.999, "23:59:59.999"}})
    EXPECT_EQ(FormatRealtimeTimecode(c.seconds), c.text) << c.seconds;
  struct Name { const char* path; bool shortPaths; const char* name; };
  // Both kinds of slash separate folders. A slash at the very end doesn't count as a separator, so
  // "/home/dir/" gives "dir/" and "/" stays whole instead of becoming empty.
  for (const Name& c : {Name{"C:\\Audio\\Mix.wav", true, "Mix.wav"}, Name{"/home/a/b.wav", true, "b.wav"},
                        Name{"/home/a/b.wav", false, "/home/a/b.wav"}, Name{"/home/dir/", true, "dir/"},
                        Name{"plain.wav", true, "plain.wav"}, Name{"/", true, "/"}})
    EXPECT_EQ(FileNameOnly(c.path, c.shortPaths), c.name) << c.path;
  struct Cell { const char* text; const char* cell; };
  // A comma, a quote or a newline puts the cell in quotes, and quotes inside are doubled. Empty
  // text stays empty rather than becoming a pair of quotes, which matters because an empty cell
  // ends its row in the file.
  for (const Cell& c : {Cell{"DEFAULT", "DEFAULT"}, Cell{"Film, loud", "\"Film, loud\""},
                        Cell{"say \"hi\"", "\"say \"\"hi\"\"\""}, Cell{"a\nb", "\"a\nb\""}, Cell{"", ""}})
    EXPECT_EQ(CsvCell(c.text), c.cell) << c.text;
}

TEST(ExportText, TableFileLinesStopAtTheFirstEmptyCellAndEndInCrLf)
{
  TempConfigDir folder;
  const std::string path = (folder.Path() / "t.csv").string();
  CsvColumns table(3);
  // The second row starts with an empty cell, so its x and y are lost and a blank line remains;
  // the third stops after d. The last checks that UTF-8 bytes pass unchanged and that a newline
  // inside a cell also becomes CR LF.
  for (const std::vector<std::string>& row : std::vector<std::vector<std::string>>{
           {"a", "b", "c"}, {"", "x", "y"}, {"d", "", "z"}, {"é", "two\nlines", ""}})
  {
    // Adds one cell to each column, so back() in the loop below is this row's cell.
    AppendEmptyRow(table);
    for (size_t c = 0; c < row.size(); ++c)
      table[c].back() = row[c];
  }
  ASSERT_TRUE(WriteCsvColumns(path, table));
  // The cell with the newline comes out without quotes: quoting is done by CsvCell before a cell
  // enters the table, not by the writer.
  EXPECT_EQ(ReadTestFile(path), "a,b,c\r\n\r\nd\r\n\xC3\xA9,two\r\nlines\r\n");

  // A table without rows is still a success and makes an empty file.
  ASSERT_TRUE(WriteCsvColumns(path, CsvColumns(3)));
  EXPECT_TRUE(fs::exists(path));
  EXPECT_EQ(ReadTestFile(path), "");
}

TEST(ExportText, FailedWritesReportFalseAndLeaveNoFile)
{
  TempConfigDir folder;
  // The parent folder doesn't exist, and the writer must fail rather than create it.
  const std::string missing = (folder.Path() / "no such folder" / "t.txt").string();
  EXPECT_FALSE(WriteTextFile(missing, "x\n"));
  EXPECT_FALSE(fs::exists(missing));
  // The target is a folder: it stays one and nothing is left beside it.
  fs::create_directory(folder.Path() / "dir.txt");
  // Counts the folder's entries afresh at each call, so a temporary file left by the failed write
  // would show as a higher count.
  const auto entries = [&] { return std::distance(fs::directory_iterator(folder.Path()), fs::directory_iterator()); };
  const auto before = entries();
  EXPECT_FALSE(WriteTextFile((folder.Path() / "dir.txt").string(), "x\n"));
  EXPECT_TRUE(fs::is_directory(folder.Path() / "dir.txt"));
  EXPECT_EQ(entries(), before);
  EXPECT_FALSE(WriteTextFile("", "x\n"));
}

// Nothing has been measured, so the levels stand at -120.0 and the ranges at 0.0. The dialogue
// switch selects the dial lines in place of the plain ones; the switch for all measurements writes
// both blocks, dial lines first, whatever the dialogue switch says.
TEST_F(ExportWriterTest, SummaryOfLiveInputPerReadoutSwitch)
{
  const std::string head = "Quorvan Meter 2 - V2.5.14\n\n<now>\n\nChannel Size: 2\n\nChannel Layout:\n\n1. L\n2. R\n\n"
                           "Timecode Start: 00:00:00.000\nTimecode End: 00:00:00.000\n\nPreset Name: DEFAULT\n\n";
  const std::string dial = "Integrated Dial = -120.0 LUFS\nLoudness Range Dial = 0.0 LU\nSpeech Content = 0%\n";
  const std::string plain = "Integrated = -120.0 LUFS\nLoudness Range = 0.0 LU\n";
  const std::string tail = "Average Dynamics (PLR) = 0.0 LU\nMomentary Max = -120.0 LUFS\nShort Term Max = -120.0 LUFS\n"
                           "True Peak Max = -120.0 dBTP\n";
  struct Case { bool dialogue, all; std::string body; };
  for (const Case& c : {Case{false, false, plain}, Case{true, false, dial}, Case{false, true, dial + plain},
                        Case{true, true, dial + plain}})
  {
    Set(Param::DialogReadouts, c.dialogue);
    Set(Param::ExportShowAllMeasurements, c.all);
    EXPECT_EQ(SummaryWithoutClock(), head + c.body + tail) << c.dialogue << c.all;
  }
  Set(Param::UseLkfsUnit, 1);
  Set(Param::ExportShowAllMeasurements, 1);
  std::string lkfs = head + dial + plain + tail;
  // Searching from the start again ends because the replacement no longer contains "LUFS". The
  // unit "LU" alone is not matched and stays, as the export must leave it.
  for (size_t at = lkfs.find("LUFS"); at != std::string::npos; at = lkfs.find("LUFS"))
    lkfs.replace(at, 4, "LKFS");
  EXPECT_EQ(SummaryWithoutClock(), lkfs);
}

TEST_F(ExportWriterTest, SummaryOfAnAnalysedFile)
{
  mFile.analysed = true;
  // Three paths for four channels: the LFE channel has none of its own and must show the last
  // path, centre.wav.
  mFile.inputPaths = {"/audio/left.wav", "/audio/right.wav", "/audio/centre.wav"};
  mFile.channelNames = {"L", "R", "C", "LFE"};
  mFile.sampleRate = 48000;
  mFile.channelCount = 4;
  // 3725 s is 1 h 2 min 5 s; from an hour up the duration drops the seconds and reads "1h 2m".
  mFile.lengthSamples = 48000 * 3725;
  struct Case { int bitRate; bool shortPaths; std::string fileLines; std::string channelLines; };
  // A bit rate of 0 leaves out the bitrate line together with the blank line after it, so "Channel
  // Size" follows the sample rate directly. The second case has both, and also shortens the paths
  // to file names.
  for (const Case& c :
       {Case{0, false, "File Duration: 1h 2m\nFile Samplerate: 48000Hz\n",
             "\n1. L: /audio/left.wav\n2. R: /audio/right.wav\n3. C: /audio/centre.wav\n4. LFE: /audio/centre.wav"},
        Case{1411, true, "File Duration: 1h 2m\nFile Samplerate: 48000Hz\nFile Bitrate: 1411\n\n",
             "\n1. L: left.wav\n2. R: right.wav\n3. C: centre.wav\n4. LFE: centre.wav"}})
  {
    mFile.bitRate = c.bitRate;
    Set(Param::ExportShortFilePaths, c.shortPaths);
    const std::string text = SummaryWithoutClock();
    // Only the part above the timecodes is compared, since the file record changes the lines
    // there.
    EXPECT_EQ(text.substr(0, text.find("\n\nTimecode")),
              "Quorvan Meter 2 - V2.5.14\n\n<now>\n\n" + c.fileLines + "Channel Size: 4\n\nChannel Layout:\n" +
                  c.channelLines);
  }
}

TEST_F(ExportWriterTest, SummaryOfAMeasuredRangeRestoresTheUsersSelection)
{
  MeasureProgramme(*mMeter, 30.0, 3);
  Set(Param::BwfTimeReference, 3600);
  QuorvanRecalculate& recalculation = mMeter->GetRecalculation();
  // Selections count history positions at 100 per second, so this one runs from 1 s to 20 s. The
  // integrated value read next belongs to it and must be back after each export.
  mMeter->GetEngine().SetSelection(100, 2000);
  const double userIntegrated = recalculation.results.integratedLufs.load();

  Set(Param::ExportSpecifyRange, 1);
  struct Case { double start, end; const char* codes; };
  // The time reference of 3600 s adds an hour to the codes, so 5.5 s reads 01:00:05.500. A range
  // beyond the 30 s measured is pulled back to the end, and both codes read 01:00:30.000.
  for (const Case& c : {Case{5.5, 8.0, "Timecode Start: 01:00:05.500\nTimecode End: 01:00:08.000\n"},
                        Case{40.0, 50.0, "Timecode Start: 01:00:30.000\nTimecode End: 01:00:30.000\n"}})
  {
    Set(Param::TimeCodeStart, c.start);
    Set(Param::TimeCodeEnd, c.end);
    EXPECT_NE(GetSummaryText(Source()).find(c.codes), std::string::npos) << c.start;
    EXPECT_EQ(recalculation.SelectionFirst(), 100);
    EXPECT_EQ(recalculation.SelectionLast(), 2000);
    EXPECT_EQ(recalculation.results.integratedLufs.load(), userIntegrated);
  }
  // The 5.5 to 8 s range's integrated loudness, not the user's selection's.
  Set(Param::TimeCodeStart, 5.5);
  Set(Param::TimeCodeEnd, 8.0);
  const std::string text = GetSummaryText(Source());
  // Selects the same range by hand, 5.5 s and 8 s times 100, so the meter's own recalculation
  // gives the number the summary must contain.
  mMeter->GetEngine().SetSelection(550, 800);
  const std::string integrated = "Integrated = " + FormatTenths(recalculation.results.integratedLufs.load()) + " LUFS\n";
  EXPECT_NE(text.find(integrated), std::string::npos) << text;

  // With no selection, both ends are -1. The export must return to that state and not leave its
  // own range selected.
  recalculation.ClearSelection();
  GetSummaryText(Source());
  EXPECT_EQ(recalculation.SelectionFirst(), -1);
  EXPECT_EQ(recalculation.SelectionLast(), -1);
}

TEST_F(ExportWriterTest, CsvRowsPerInterval)
{
  struct Case { double seconds; int interval; size_t rows; };
  // The row counts follow the whole seconds plus one: 10.5 s gives 11 rows at interval 2 and 110
  // at interval 0, and an empty meter gives 1 and 10. At interval 3 that single second is too
  // short for a row. Interval 99 gives the same count as interval 2.
  std::vector<Case> cases = {{0.0, 0, 10}, {0.0, 1, 2}, {0.0, 2, 1}, {0.0, 3, 0}, {10.5, 0, 110}, {10.5, 1, 27},
                             {10.5, 2, 11}, {10.5, 99, 11}};
  double measured = 0.0;
  for (const Case& c : cases)
  {
    // Measuring adds to the history already there, so only the missing seconds are fed and the
    // cases must be listed with rising durations. 10.5 s make 1050 positions.
    if (c.seconds > measured)
    {
      MeasureProgramme(*mMeter, c.seconds - measured, 5);
      measured = c.seconds;
      ASSERT_EQ(mMeter->GetEngine().History100HzLength(), 1050);
    }
    Set(Param::CsvTimeInterval, c.interval);
    const CsvColumns table = BuildCsvTable(Source());
    const int header = RowOf(table, "Transport Time");
    ASSERT_GE(header, 0);
    // The column header is the last row before the data, so what follows it is the number of data
    // rows.
    EXPECT_EQ(table[0].size() - static_cast<size_t>(header) - 1, c.rows) << c.seconds << " " << c.interval;
    // Without a history the level cells read 0.0, not -120.0. The last row's time is its index
    // times the row interval, with the System Time cut to whole seconds. When there are no data
    // rows the last row is the header, so it is skipped.
    if (c.seconds == 0.0 && c.rows > 0)
      EXPECT_EQ(Row(table, table[0].size() - 1),
                (std::vector<std::string>{FormatRealtimeTimecode((c.rows - 1) * CsvRowInterval(c.interval)),
                                          FormatClockTime(static_cast<int64_t>((c.rows - 1) * CsvRowInterval(c.interval))),
                                          "0.0", "0.0", "0.0", "0.0"}));
  }
}

TEST_F(ExportWriterTest, CsvSamplesWindowMaximaAndRepeatsShortHistories)
{
  // Five positions over ten rows: each value on two rows.
  MeasureProgramme(*mMeter, 0.05, 1);
  const LoudnessMeter& engine = mMeter->GetEngine();
  ASSERT_EQ(engine.History100HzLength(), 5);
  Set(Param::CsvTimeInterval, 0);
  CsvColumns table = BuildCsvTable(Source());
  const size_t first = static_cast<size_t>(RowOf(table, "Transport Time")) + 1;
  ASSERT_EQ(table[0].size() - first, 10u);
  // Row k reads position k / 2: rows 0 and 1 show position 0, rows 8 and 9 position 4. Column 5 is
  // the true peak.
  for (size_t k = 0; k < 10; ++k)
    EXPECT_EQ(table[5][first + k], FormatTenths(engine.truePeakDb.Get(static_cast<int64_t>(k / 2)))) << k;

  // 125 s at one row a minute: two rows holding the maxima of the two halves.
  MeasureProgramme(*mMeter, 124.95, 2);
  ASSERT_EQ(engine.History100HzLength(), 12500);
  Set(Param::CsvTimeInterval, 7);
  table = BuildCsvTable(Source());
  const size_t row = static_cast<size_t>(RowOf(table, "Transport Time")) + 1;
  ASSERT_EQ(table[0].size() - row, 2u);
  for (size_t half = 0; half < 2; ++half)
  {
    float best = -1000.0f;
    // The history is divided evenly between the rows, 6250 positions or 62.5 s each, although the
    // row times below are 60 s apart. The second maximum therefore starts at position 6250, not
    // 6000.
    for (int64_t i = 6250 * static_cast<int64_t>(half); i < 6250 * static_cast<int64_t>(half + 1); ++i)
      best = std::max(best, engine.momentaryDb.Get(i));
    EXPECT_EQ(table[2][row + half], FormatTenths(best));
    EXPECT_EQ(table[0][row + half], half == 0 ? "00:00:00.000" : "00:01:00.000");
  }
}

TEST_F(ExportWriterTest, CsvFileHeadSourceRowsAndSystemTime)
{
  mPreset = "Film, loud";
  mTimeOfDay = -1;
  Set(Param::CsvTimeInterval, 2);
  ASSERT_TRUE(WriteCsv(Source()));
  const std::string bytes = ReadTestFile(mPath);
  // The first newline must come right after the first "\r", so the first line ends in CR LF.
  EXPECT_EQ(bytes.find('\n'), bytes.find("\r\n") + 1);
  std::string text = bytes;
  // Removes the "\r" of each line end, as Lines() would keep it. The search goes on from the same
  // place because the text has moved up by one.
  for (size_t at = text.find("\r\n"); at != std::string::npos; at = text.find("\r\n", at))
    text.erase(at, 1);
  std::vector<std::string> lines = Lines(text);
  // Guards the fixed indexes 2 and 3 below, the date and time lines, which vary from run to run
  // and are replaced after their form is checked.
  ASSERT_GE(lines.size(), 6u);
  EXPECT_TRUE(std::regex_match(lines[2], std::regex(R"(Date,\d\d/\d\d/\d\d\d\d)"))) << lines[2];
  EXPECT_TRUE(std::regex_match(lines[3], std::regex(R"(Time,\d\d:\d\d:\d\d)"))) << lines[3];
  lines[2] = "<date>";
  lines[3] = "<time>";
  // The channel rows hold names only, because no file has been analysed yet. The time of day of -1
  // appears as -00:00:01 in the only data row.
  const std::vector<std::string> expected = {"Quorvan Meter 2,V2.5.14", "", "<date>", "<time>",
                                             "Timecode Start,00:00:00.000", "Timecode End,00:00:00.000", "",
                                             "Preset Name,\"Film, loud\"", "", "Integrated,-120.0 LUFS",
                                             "Loudness Range,0.0 LU", "Average Dynamics (PLR),0.0 LU",
                                             "Momentary Max,-120.0 LUFS", "Short Term Max,-120.0 LUFS",
                                             "True Peak Max,-120.0 dBTP", "", "Channel Size,2", "Channel Layout", "L",
                                             "R", "", "Transport Time,System Time,Momentary Loudness,Short Term "
                                             "Loudness,Dynamic Range,True Peak",
                                             "00:00:00.000,-00:00:01,0.0,0.0,0.0,0.0"};
  EXPECT_EQ(lines, expected);

  // The second half uses an analysed file: one path with a comma serves both channels and must be
  // quoted in each row, and a length under a minute reads in seconds.
  mFile.analysed = true;
  mFile.inputPaths = {"/audio/a,b.wav"};
  mFile.channelNames = {"L", "R"};
  mFile.sampleRate = 44100;
  mFile.channelCount = 2;
  mFile.lengthSamples = 44100 * 59;
  mTimeOfDay = 30 * 3600; // not wrapped at 24 hours
  const CsvColumns table = BuildCsvTable(Source());
  const size_t size = static_cast<size_t>(RowOf(table, "File Duration"));
  EXPECT_EQ(Row(table, size), (std::vector<std::string>{"File Duration", "59s"}));
  EXPECT_EQ(Row(table, size + 1), (std::vector<std::string>{"File Samplerate", "44100Hz"}));
  EXPECT_TRUE(Row(table, size + 2).empty());
  // The blank row, Channel Size and Channel Layout lie between the sample rate and the first
  // channel, hence the offset of 5.
  EXPECT_EQ(Row(table, size + 5), (std::vector<std::string>{"L", "\"/audio/a,b.wav\""}));
  EXPECT_EQ(Row(table, size + 6), (std::vector<std::string>{"R", "\"/audio/a,b.wav\""}));
  EXPECT_EQ(table[1].back(), "30:00:00");
}

TEST_F(ExportWriterTest, CsvRangeStartsTheTransportTimeAndKeepsTheSystemTime)
{
  MeasureProgramme(*mMeter, 25.0, 4);
  mTimeOfDay = 3600;
  Set(Param::ExportSpecifyRange, 1);
  Set(Param::TimeCodeStart, 10);
  Set(Param::TimeCodeEnd, 20);
  Set(Param::CsvTimeInterval, 2);
  const CsvColumns table = BuildCsvTable(Source());
  EXPECT_EQ(table[1][static_cast<size_t>(RowOf(table, "Timecode Start"))], "00:00:10.000");
  const size_t row = static_cast<size_t>(RowOf(table, "Transport Time")) + 1;
  // Both ends of the range count: 10 s to 20 s at one row a second is 11 rows.
  ASSERT_EQ(table[0].size() - row, 11u);
  EXPECT_EQ(table[0][row], "00:00:10.000");
  // The Transport Time starts at the range's 10 s, but the System Time starts at mTimeOfDay
  // itself, without those 10 s added. The true peak below comes from position 1000, which is 10 s
  // at 100 a second.
  EXPECT_EQ(table[1][row], "01:00:00");
  EXPECT_EQ(table[5][row], FormatTenths(mMeter->GetEngine().truePeakDb.Get(1000)));
  // There was no selection before the export, so none may be active after it.
  EXPECT_FALSE(mMeter->GetRecalculation().SelectionActive());
}

TEST_F(ExportWriterTest, TextsAreTheSameUnderACommaDecimalLocale)
{
  MeasureProgramme(*mMeter, 12.0, 6);
  Set(Param::ExportShowAllMeasurements, 1);
  // Both reference texts must be made before the locale changes, or the comparison would set comma
  // output against comma output.
  const std::string summary = SummaryWithoutClock();
  const std::string table = CsvColumnsText(BuildCsvTable(Source()));
  ScopedCommaLocale comma((mConfig.Path() / "locale").string());
  // Where the locale can't be activated, the comparison would prove nothing, so the test is
  // skipped with the reason.
  if (!comma.Active())
    GTEST_SKIP() << comma.Why();
  EXPECT_EQ(SummaryWithoutClock(), summary);
  const std::string commaTable = CsvColumnsText(BuildCsvTable(Source()));
  // Only the clock lines may differ (a second may have passed).
  std::vector<std::string> a = Lines(table), b = Lines(commaTable);
  // Stops here on different lengths, since the loop indexes both lists with the same i.
  ASSERT_EQ(a.size(), b.size());
  for (size_t i = 0; i < a.size(); ++i)
    if (i != 2 && i != 3)
      EXPECT_EQ(a[i], b[i]) << i;
  // The whole line matches without a "\r", so this text has plain newlines; the CR LF ends appear
  // only in the written file.
  EXPECT_TRUE(std::regex_match(b[3], std::regex(R"(Time,\d\d:\d\d:\d\d)"))) << b[3];
}
