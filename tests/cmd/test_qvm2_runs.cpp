// The built qvm2 run as a child process without a display, on files the tests write: its
// progress, results, normalised files, error texts, saved-state inputs and exit codes, and
// readouts that equal the engine's for the same samples.
#include "engine/LoudnessMeter.h"
#include "common/SettingsStore.h"
#include "meter/Quorvan_Meter.h"
#include "meter/presets/CustomPresets.h"
#include "tests/cmd/support_qvm2.h"
#include "tests/engine/support_loudness.h"
#include "tests/meter/analysis/support_audio_fixtures.h"
#include "tests/meter/support_state.h"
#include "tests/support/TempConfigDir.h"
#include "tests/support/TestFiles.h"
#include "tests/support/TestSignals.h"

#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <map>
#include <regex>

namespace fs = std::filesystem;

namespace
{
// 24-bit samples of a signal, and the signal those samples stand for.
PcmSignal Quantised(const testsignals::Signal& signal)
{
  // Full scale in 24 bits is 8388608, 2 to the power of 23. The upper clamp sits one step below
  // 1.0, so a sample of 1.0 becomes 8388607, the largest value that fits, while -1.0 maps to
  // -8388608 exactly.
  PcmSignal pcm;
  pcm.rate = static_cast<int32_t>(signal.rateHz);
  pcm.channels = static_cast<int32_t>(signal.channels.size());
  pcm.bits = 24;
  // The first channel sets the frame count, so the signal needs at least one channel and the
  // others must not be shorter. Samples are stored frame by frame: left, right, left, right for
  // stereo.
  const std::size_t frames = signal.channels.front().size();
  for (std::size_t j = 0; j < frames; ++j)
    for (const auto& channel : signal.channels)
      pcm.samples.push_back(
          static_cast<int32_t>(std::lround(std::clamp(channel[j], -1.0, 1.0 - 1.0 / 8388608.0) * 8388608.0)));
  return pcm;
}

// Turns the rounded samples back into a signal, so that the engine can measure what the file holds
// rather than the values before rounding.
testsignals::Signal SignalOf(const PcmSignal& pcm)
{
  testsignals::Signal signal(pcm.rate, pcm.channels);
  for (int64_t j = 0; j < pcm.Frames(); ++j)
    for (int c = 0; c < pcm.channels; ++c)
      signal.channels[c].push_back(pcm.Value(j, c));
  return signal;
}

// Music-like stereo: tones and noise at changing levels, a pause, unequal channels.
testsignals::Signal StereoProgramme(double seconds, uint32_t seed)
{
  // The rate appears again as 48000.0 where the length is worked out below; the two must change
  // together.
  testsignals::Signal s(48000, 2);
  double done = 0;
  // Passes are added whole until the length is reached, so the result can be longer than asked. A
  // pass adds 2.5 seconds and the third another 0.5: a request for 16 seconds ends after seven
  // passes with 18.
  for (int k = 0; done < seconds; ++k)
  {
    // The level steps through five values between -30 and -6, in an order that the seed shifts.
    // With seed 3 the passes get -12, -30, -18, -6 and -24, and then the same again.
    const double level = -30.0 + 6.0 * ((k * 7 + seed) % 5);
    // The pitch cycles through 220, 440, 660 and 880 Hz, and the second channel stays 3 dB below
    // the first.
    testsignals::AppendSine(s, 1.5, 220.0 * (1 + k % 4), {level, level - 3.0});
    testsignals::AppendWhiteNoise(s, 1.0, level - 6.0, seed + k);
    if (k == 2)
      testsignals::AppendSilence(s, 0.5);
    done = static_cast<double>(s.channels[0].size()) / 48000.0;
  }
  return s;
}

// Measures the file with ffmpeg's ebur128 filter as an independent reference. When the pipe cannot
// be opened or no line comes back the result is NaN, which makes the EXPECT_NEAR of the caller
// fail, since comparisons with NaN are false.
double FfmpegIntegrated(const fs::path& file)
{
  // ffmpeg reports on standard error, hence the 2>&1, and "-f null -" discards the decoded audio.
  // The first grep keeps the heading of the closing summary and the two lines after it, and the
  // second picks the loudness line among them.
  const std::string command =
      "ffmpeg -nostats -hide_banner -i " + Quoted(file) +
      " -af ebur128=peak=true -f null - 2>&1 | grep -A2 'Integrated loudness' | grep 'I:'";
  FILE* pipe = popen(command.c_str(), "r");
  if (pipe == nullptr)
    return std::nan("");
  char line[256] = {};
  const bool read = std::fgets(line, sizeof line, pipe) != nullptr;
  pclose(pipe);
  // The last grep passes lines with "I:" in them, so there is a colon for strchr to find. strtod
  // skips the blanks after it and stops at the unit.
  return read ? std::strtod(std::strchr(line, ':') + 1, nullptr) : std::nan("");
}

// One run of a table: its arguments, exit code, texts it prints and texts it must not print.
struct RunCase
{
  std::vector<std::string> arguments;
  int exitCode;
  std::vector<std::string> prints;
  std::vector<std::string> absent;
};

// The temporary folder serves the child as working folder, HOME and place for its settings. Runs
// within one test therefore see what earlier runs of that test saved.
class Qvm2Test : public ::testing::Test
{
protected:
  fs::path Write(const std::string& name, const std::string& bytes)
  {
    const fs::path path = mDir.Path() / name;
    WriteTestFile(path, bytes);
    return path;
  }
  Qvm2Run Run(const std::vector<std::string>& arguments) { return RunQvm2(mDir.Path(), arguments); }

  // The summary's readouts against the engine fed the same samples (printed to one decimal).
  void ExpectEngineReadouts(const Qvm2Run& run, const LoudnessMeter& engine)
  {
    // Pairs the names printed in the summary with the ids of the engine's readouts.
    const std::pair<const char*, int> readouts[] = {
        {"Integrated", kReadoutIntegratedLufs},      {"Loudness Range", kReadoutLoudnessRangeLu},
        {"Momentary Max", kReadoutMaxMomentaryLufs}, {"Short Term Max", kReadoutMaxShortTermLufs},
        {"True Peak Max", kReadoutMaxTruePeakDbtp},  {"Average Dynamics (PLR)", kReadoutPlrLu},
    };
    // Printing to one decimal shifts a value by up to 0.05, and the extra 0.001 leaves room for
    // floating-point error. A line missing from the summary arrives as NaN and fails as well.
    for (const auto& [name, id] : readouts)
      EXPECT_NEAR(SummaryValue(run.out, name), engine.GetReadout(id), 0.051) << name;
  }

  // Runs the case after the leading arguments and checks its outcome.
  void ExpectOutcome(const RunCase& c, std::vector<std::string> arguments = {})
  {
    // The shared arguments come first and the case's own after them, so a case can add keys behind
    // a common input.
    arguments.insert(arguments.end(), c.arguments.begin(), c.arguments.end());
    std::string joined;
    // Long arguments are cut to 60 characters to keep the label readable; one case passes a path
    // of 4097.
    for (const std::string& a : c.arguments)
      joined += a.substr(0, 60) + " ";
    SCOPED_TRACE(joined);
    const Qvm2Run run = Run(arguments);
    EXPECT_EQ(run.exitCode, c.exitCode) << run.out << run.err;
    for (const std::string& text : c.prints)
      EXPECT_TRUE(run.Prints(text)) << text << "\n---\n" << run.out;
    for (const std::string& text : c.absent)
      EXPECT_FALSE(run.Prints(text)) << text;
  }

  TempConfigDir mDir;
};

TEST_F(Qvm2Test, AnalysisPrintsTheEnginesReadoutsAndMatchesFfmpeg)
{
  // The signal is rounded once, and both the file and the engine's reference are made from that
  // result.
  const PcmSignal pcm = Quantised(StereoProgramme(16.0, 3));
  const fs::path wav = Write("programme.wav", WavBytes(pcm));
  const Qvm2Run run = Run({"--input-file-path", wav.string()});
  ASSERT_EQ(run.exitCode, 0) << run.out << run.err;
  const std::string expectedStart = "Quorvan Meter 2 - Command Line Tool - V2.5.14\n\n"
                                    "Preset selected: DEFAULT\n\n"
                                    "Started analyzing: " +
                                    wav.string() + "\n\n";
  // The output is compared from its first byte, so no other text may come before the title.
  EXPECT_EQ(run.out.substr(0, expectedStart.size()), expectedStart);
  // A single stereo file feeds both channels, so its path is listed for L and again for R.
  EXPECT_TRUE(run.Prints("\nFinished analyzing\n\nChannel preset: STEREO\n\nL : " + wav.string() +
                         "\nR : " + wav.string() + "\n\nSummary: \n\nQuorvan Meter 2 - V2.5.14\n"))
      << run.out;
  // The engine gets the samples after rounding, the same ones the file holds, so quantisation
  // cannot add a difference.
  ExpectEngineReadouts(run, *enginetest::Measure(SignalOf(pcm)));
  // The tolerance is wider than for the engine, because this value comes from another
  // implementation and from a second printed text.
  EXPECT_NEAR(SummaryValue(run.out, "Integrated"), FfmpegIntegrated(wav), 0.1);
  // The run saved the stores into the temporary settings folder.
  EXPECT_TRUE(fs::exists(mDir.Path() / "config"));
}

TEST_F(Qvm2Test, SurroundAndSpeechMatchFfmpeg)
{
  // The six levels are unequal, so that mixing up channels or their weights can show in the
  // integrated value.
  testsignals::Signal surround(48000, 6);
  testsignals::AppendSine(surround, 6.0, 500.0, {-20.0, -22.0, -24.0, -40.0, -26.0, -28.0});
  testsignals::AppendWhiteNoise(surround, 4.0, -25.0, 9);
  const PcmSignal pcm = Quantised(surround);
  const fs::path six = Write("surround.wav", WavBytes(pcm));
  const fs::path speech = mDir.Path() / "speech.wav";
  // The speech comes from a separate program, which brings in a file that the tests' own writer
  // did not make. Without it there is nothing to analyse, so a failure of the tool ends the test.
  ASSERT_TRUE(RunTool(
      "espeak-ng -w " + Quoted(speech) +
      " 'The quick brown fox jumps over the lazy dog. Loudness is measured over the whole programme.'"));
  for (const fs::path& file : {six, speech})
  {
    SCOPED_TRACE(file.filename());
    const Qvm2Run run = Run({"--input-file-path", file.string()});
    ASSERT_EQ(run.exitCode, 0) << run.out << run.err;
    EXPECT_NEAR(SummaryValue(run.out, "Integrated"), FfmpegIntegrated(file), 0.1) << run.out;
  }
}

TEST_F(Qvm2Test, RangeAndTruePeakMeetTheEbuSignals)
{
  // The rounds share one file name: each overwrites range.wav and analyses it before the next
  // begins.
  for (const testsignals::ConformanceCase& c : testsignals::Tech3342RangeCases(48000))
  {
    SCOPED_TRACE(c.name);
    const fs::path wav = Write("range.wav", WavBytes(Quantised(c.signal)));
    const Qvm2Run run = Run({"--input-file-path", wav.string()});
    ASSERT_EQ(run.exitCode, 0) << run.out << run.err;
    // The case's own tolerance grows by 0.05, the most that printing to one decimal can shift a
    // value.
    EXPECT_NEAR(SummaryValue(run.out, "Loudness Range"), c.loudnessRangeLu, c.toleranceLu + 0.05);
  }
  // A tone at a quarter of the rate sampled 45 degrees off its peaks: samples at -3 dBFS, true
  // peak at 0 dBTP (+0.2 / -0.4 dB).
  testsignals::Signal tone(48000, 2);
  // The phase advances a quarter turn per sample from a start at an eighth, so the samples are
  // 0.999 times 0.7071, about 0.706 in size. The wave between them reaches 0.999, close to 0 dBTP.
  // A reading taken from the samples alone would be about 3 dB too low and fail.
  for (int j = 0; j < 48000 * 4; ++j)
    for (auto& channel : tone.channels)
      channel.push_back(0.999 * std::sin(M_PI / 2 * j + M_PI / 4));
  const fs::path wav = Write("peak.wav", WavBytes(Quantised(tone)));
  const Qvm2Run run = Run({"--input-file-path", wav.string()});
  ASSERT_EQ(run.exitCode, 0) << run.out << run.err;
  const double peak = SummaryValue(run.out, "True Peak Max");
  // The lower bound is widened by 0.05 for the rounding of the printed value.
  EXPECT_GE(peak, -0.4 - 0.05);
  EXPECT_LE(peak, 0.2);
}

TEST_F(Qvm2Test, SlowInputPrintsProgressLines)
{
  // Forty-five minutes of 8 kHz mono keep the job in its pass for a second or more, however
  // fast the meter gets on a quiet machine (the reader takes regular files only, so the input
  // cannot be fed slowly through a pipe).
  const fs::path slow = Write("slow.wav", WavBytes(SineSignal(8000, 1, 16, 8000 * 60 * 45)));
  const Qvm2Run run = Run({"--input-file-path", slow.string()});
  ASSERT_EQ(run.exitCode, 0) << run.out << run.err;
  // The remaining time may be negative and may have one or two units, such as "40s" or "1m 5s".
  // The first group catches the percentage.
  const std::regex line(R"(Analyzing: (\d+)%, Remaining: -?\d+[hms]( \d+[ms])?\n)");
  // Starting at -1 lets a first line of 0% pass the comparison below.
  int lines = 0, last = -1;
  for (auto it = std::sregex_iterator(run.out.begin(), run.out.end(), line); it != std::sregex_iterator();
       ++it)
  {
    const int percent = std::stoi((*it)[1]);
    // The same percentage may be printed twice in a row, but it must not go back.
    EXPECT_GE(percent, last);
    last = percent;
    ++lines;
  }
  EXPECT_GE(lines, 3) << run.out;
  EXPECT_LE(last, 100);
  // Compares the first places of both texts: progress has to begin before the closing message.
  EXPECT_LT(run.out.find("Analyzing: "), run.out.find("\nFinished analyzing\n\nChannel preset: "));
  EXPECT_TRUE(run.Prints("\nSummary: \n\n"));
}

TEST_F(Qvm2Test, NormalisesOneFileAndAMultiMonoSet)
{
  const fs::path out = mDir.Path() / "out";
  // The target folder is made beforehand, so the run only has to write into it.
  fs::create_directory(out);
  const PcmSignal stereo = SineSignal(48000, 2, 24, 48000 * 6);
  const fs::path song = Write("song.wav", WavBytes(stereo));
  // The word "yes" must be taken as the value of --normalize and not as a second input. The folder
  // is given with a trailing slash, yet the path printed below has a single one.
  const Qvm2Run one =
      Run({"--input-file-path", song.string(), "--normalize", "yes", "--normalize-folder-path",
           out.string() + "/", "--rename-normalized-file=disabled"});
  ASSERT_EQ(one.exitCode, 0) << one.out << one.err;
  // With renaming disabled the copy keeps the input's name, and the separate folder keeps the two
  // files apart.
  const fs::path written = out / "song.wav";
  EXPECT_TRUE(one.Prints("Started normalizing: " + song.string() + "\n\n")) << one.out;
  EXPECT_TRUE(one.Prints("\nFinished normalizing\n\nNormalized file path: \n\n" + written.string() +
                         "\n\nChannel preset: STEREO\n"))
      << one.out;
  EXPECT_TRUE(fs::exists(written));
  // Normalising alone prints no summary.
  EXPECT_FALSE(one.Prints("Summary: "));

  // Two mono files whose names differ in the channel letter form one set, which is handled as a
  // stereo programme.
  const PcmSignal mono = SineSignal(48000, 1, 24, 48000 * 6);
  const fs::path left = Write("mix.L.wav", WavBytes(mono));
  const fs::path right = Write("mix.R.wav", WavBytes(mono));
  // No target folder is given, so the results are expected beside the inputs. --print-result
  // brings back the summary that normalising alone leaves out.
  const Qvm2Run set =
      Run({"--input-file-path", left.string(), right.string(), "--normalize", "--print-result"});
  ASSERT_EQ(set.exitCode, 0) << set.out << set.err;
  // Renamed by default: the measurements go into the names.
  const std::regex paths("\nNormalized files paths: \n\n(" + mDir.Path().string() +
                         "/mix\\.[^\n]*Integrated[^\n]*L\\.wav)\n(" + mDir.Path().string() +
                         "/mix\\.[^\n]*Integrated[^\n]*R\\.wav)\n\nChannel preset: STEREO\n\nL : " +
                         left.string() + "\nR : " + right.string() + "\n");
  // The match refers to positions in set.out and holds no copy, so that string must stay unchanged
  // while the groups are read.
  std::smatch match;
  ASSERT_TRUE(std::regex_search(set.out, match, paths)) << set.out;
  EXPECT_TRUE(fs::exists(match[1].str()));
  EXPECT_TRUE(fs::exists(match[2].str()));
  EXPECT_TRUE(set.Prints("\nSummary: \n\n"));
}

// Each export type written and readable; the exit code says whether every requested export was written.
TEST_F(Qvm2Test, ExportsEveryTypeReadably)
{
  const fs::path wav = Write("tone.wav", WavBytes(SineSignal(48000, 2, 24, 48000 * 6)));
  const fs::path out = mDir.Path() / "reports";
  fs::create_directory(out);
  // Naming the types is enough to start the export. They all follow one key, because repeating the
  // key would keep only the last type.
  const Qvm2Run run =
      Run({"--input-file-path", wav.string(), "--export-folder-path", out.string() + "/", "--export-type",
           "PDF", "PNG", "SVG", "CSV", "DOLBY_CSV", "GRAPH_MEMORY", "TEXT_SUMMARY"});
  ASSERT_EQ(run.exitCode, 0) << run.out << run.err;
  // Exporting alone prints no summary.
  EXPECT_FALSE(run.Prints("Summary: "));
  // Filled from the run's own messages, so the checks below open the paths that were reported
  // instead of guessing names.
  std::map<std::string, fs::path> written;
  const std::regex line("\nFinished exporting: ([A-Z_]+)\n\nExport file path: ([^\n]+)\n");
  for (auto it = std::sregex_iterator(run.out.begin(), run.out.end(), line); it != std::sregex_iterator();
       ++it)
    written[(*it)[1]] = fs::path((*it)[2].str());
  // Seven different types have to be reported. The lookups further down would add an empty path
  // for a missing type, so the test stops here when the count is wrong.
  ASSERT_EQ(written.size(), 7u) << run.out;
  for (const auto& [type, path] : written)
  {
    SCOPED_TRACE(type);
    EXPECT_EQ(path.parent_path(), out);
    // Tests the start of the name only, which leaves room for additions after the input's name.
    EXPECT_EQ(path.stem().string().rfind("tone", 0), 0u);
    EXPECT_TRUE(fs::is_regular_file(path));
  }
  EXPECT_TRUE(RunTool("pdfinfo " + Quoted(written["PDF"])));
  const std::string png = ReadTestFile(written["PNG"]);
  // The first 24 bytes cover the 8-byte signature, the length and type of the first chunk, and
  // then the width at offset 16 and the height at offset 20. The ASSERT keeps the reads below
  // inside the string.
  ASSERT_GE(png.size(), 24u);
  EXPECT_EQ(png.substr(1, 3), "PNG");
  // PNG stores its numbers with the high byte first. Each character goes through uint8_t before it
  // is widened, because a negative char would spread its sign over the upper bytes.
  auto be32 = [&](std::size_t at)
  {
    return (uint32_t(uint8_t(png[at])) << 24) | (uint32_t(uint8_t(png[at + 1])) << 16) |
           (uint32_t(uint8_t(png[at + 2])) << 8) | uint32_t(uint8_t(png[at + 3]));
  };
  EXPECT_GT(be32(16), 100u);
  EXPECT_GT(be32(20), 100u);
  EXPECT_NE(ReadTestFile(written["SVG"]).find("<svg"), std::string::npos);
  const std::string csv = ReadTestFile(written["CSV"]);
  EXPECT_GT(std::count(csv.begin(), csv.end(), '\n'), 3);
  EXPECT_NE(csv.find("\r\n"), std::string::npos);
  EXPECT_NE(ReadTestFile(written["TEXT_SUMMARY"]).find("Integrated = "), std::string::npos);
  EXPECT_GT(fs::file_size(written["DOLBY_CSV"]), 0u);
  // The graph-memory file loads back as an input.
  const Qvm2Run loaded = Run({"--input-file-path", written["GRAPH_MEMORY"].string()});
  EXPECT_EQ(loaded.exitCode, 0) << loaded.out;
  // Both values are printed to one decimal, so they differ by nothing or by at least 0.1. The
  // limit of 0.051 therefore asks for the same printed number.
  EXPECT_NEAR(SummaryValue(loaded.out, "Integrated"),
              SummaryValue(Run({"--input-file-path", wav.string()}).out, "Integrated"), 0.051);
}

TEST_F(Qvm2Test, ExportTypeListsAndFailures)
{
  const fs::path wav = Write("tone.wav", WavBytes(SineSignal(48000, 2, 16, 48000 * 2)));
  const std::string in = wav.string();
  const std::string folder = mDir.Path().string();
  // The two failing rows differ in how far they get. An unknown type ends the list, so CSV is
  // written but the TEXT_SUMMARY after it is not. A folder that cannot be written to gives an
  // error for each type instead. In the second row the colon drops out of "my:report".
  const RunCase cases[] = {
      {{"--export-type", "PDF", "--export-type", "CSV"},
       0,
       {"Finished exporting: CSV\n\nExport file path: " + folder + "/tone.csv\n"},
       {"Finished exporting: PDF"}},
      {{"--export-type", "TEXT_SUMMARY", "CSV", "--export-file-name", "my:report"},
       0,
       {"Export file path: " + folder + "/myreport.txt\n", "Export file path: " + folder + "/myreport.csv\n"},
       {}},
      {{"--export"}, 0, {"\nFinished exporting\n\nExport file path: " + folder + "/tone."}, {"Summary: "}},
      {{"--export-type", "CSV", "--print-result"}, 0, {"Finished exporting: CSV", "\nSummary: \n\n"}, {}},
      {{"--export-type", "CSV", "BOGUS", "TEXT_SUMMARY"},
       1,
       {"Finished exporting: CSV\n", "\nInvalid export file type: BOGUS\n"},
       {"Finished exporting: TEXT_SUMMARY"}},
      {{"--export-type", "CSV", "TEXT_SUMMARY", "--export-folder-path", "/nowhere/reports"},
       1,
       {"Error exporting file: CSV\n", "Error exporting file: TEXT_SUMMARY\n"},
       {"Finished exporting"}},
  };
  for (const RunCase& c : cases)
  {
    // Each case writes its exports afresh: no earlier file takes their names.
    for (const auto& entry : fs::directory_iterator(mDir.Path()))
      if (entry.path().extension() != ".wav" && entry.is_regular_file())
        fs::remove(entry.path());
    ExpectOutcome(c, {"--input-file-path", in});
  }
}

TEST_F(Qvm2Test, JobErrorsPrintTheirTextAndExitWithOne)
{
  // Opens with the marks of a WAV file but has junk behind them, so it fails in decoding.
  const fs::path broken = Write("broken.wav", "RIFF....WAVEjunk");
  const fs::path text = Write("notes.txt", "not audio at all");
  // Seventeen channels is the first count outside the supported list, which runs to 16 and then
  // jumps to 24.
  const fs::path many = Write("many.wav", WavBytes(SineSignal(8000, 17, 16, 800)));
  // The names of this file and the next form a left and right pair, but this one has two channels
  // where a set needs mono files.
  const fs::path stereoL = Write("set.L.wav", WavBytes(SineSignal(48000, 2, 16, 4800)));
  const fs::path monoR = Write("set.R.wav", WavBytes(SineSignal(48000, 1, 16, 4800)));
  // Mono like its partner, but its name carries no channel letter, so the set cannot be put
  // together.
  const fs::path odd = Write("odd.wav", WavBytes(SineSignal(48000, 1, 16, 4800)));
  struct Case
  {
    std::vector<std::string> arguments;
    // Rows that end after "Analyze error: " leave the reason open and check only that an error is
    // shown.
    std::string line;
  } cases[] = {
      {{broken.string()}, "\nAnalyze error: An error occurred while decoding the file!\n"},
      {{text.string()}, "\nAnalyze error: "},
      {{many.string()},
       "\nAnalyze error: Only 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16, 24 channel "
       "configurations are "
       "supported!\n"},
      {{stereoL.string(), monoR.string()},
       "\nAnalyze error: An individual file must be mono if using multi-mono analysis!\n"},
      {{odd.string(), monoR.string()},
       "\nAnalyze error: The multi-mono channels are incorrect or missing!\n"},
      {{"/nowhere/missing.wav"}, "\nAnalyze error: "},
  };
  for (const Case& c : cases)
  {
    SCOPED_TRACE(c.arguments.front());
    // One key takes all paths of the row, so a row with two files becomes a multi-mono set.
    std::vector<std::string> arguments = {"--input-file-path"};
    arguments.insert(arguments.end(), c.arguments.begin(), c.arguments.end());
    const Qvm2Run run = Run(arguments);
    EXPECT_EQ(run.exitCode, 1);
    EXPECT_TRUE(run.Prints(c.line)) << run.out;
    EXPECT_FALSE(run.Prints("Summary: "));
  }
}

TEST_F(Qvm2Test, RefusedNormalisationPrintsItsHeadingsAndValues)
{
  // Quiet content with one full-scale spike: the gain to the target would clip it.
  PcmSignal pcm = SineSignal(48000, 2, 24, 48000 * 8);
  // Dividing by 2000 lowers the content by about 66 dB.
  for (int32_t& s : pcm.samples)
    s /= 2000;
  // Samples are interleaved, so index 192000 in stereo is frame 96000, the left channel two
  // seconds in. The value is the largest that 24 bits hold.
  pcm.samples[48000 * 4] = 8388607;
  const fs::path spiky = Write("spiky.wav", WavBytes(pcm));
  const Qvm2Run run = Run({"--input-file-path", spiky.string(), "--normalize"});
  EXPECT_EQ(run.exitCode, 1);
  // After the error sentence and an empty line come one or more lines of the form "heading :
  // value", and nothing may follow them.
  const std::regex refused("\nNormalize error: [^\n]+\n\n([^\n]+ : [^\n]+\n)+\n$");
  EXPECT_TRUE(std::regex_search(run.out, refused)) << run.out;
  EXPECT_TRUE(run.Prints("\n\nTARGET LOUDNESS : -23.0 LUFS\n")) << run.out;
}

TEST_F(Qvm2Test, StateFileInputLoadsAndADamagedOneFails)
{
  // The state is made by a meter in the test process, which also supplies the value that the child
  // has to print after loading it.
  auto other = MakeStateTestMeter();
  MeasureProgramme(*other, 12.0, 5);
  StateChunk chunk;
  ASSERT_TRUE(other->SaveState(chunk));
  // The length is passed along because the state is binary: a zero byte would end a plain C string
  // early.
  const std::string bytes(reinterpret_cast<const char*>(chunk.GetData()), chunk.Size());
  const double integrated = other->GetEngine().GetReadout(kReadoutIntegratedLufs);
  const fs::path good = Write("saved.qvms", bytes);
  // Keeps the first third of the bytes, so the file starts like a real state and then breaks off.
  const fs::path damaged = Write("damaged.qvms", bytes.substr(0, bytes.size() / 3));

  const Qvm2Run loaded = Run({"--input-file-path", good.string()});
  ASSERT_EQ(loaded.exitCode, 0) << loaded.out << loaded.err;
  EXPECT_TRUE(loaded.Prints("\nFinished loading\n\nChannel preset: ")) << loaded.out;
  EXPECT_NEAR(SummaryValue(loaded.out, "Integrated"), integrated, 0.051) << loaded.out;

  const Qvm2Run refused = Run({"--input-file-path", damaged.string()});
  EXPECT_EQ(refused.exitCode, 1);
  EXPECT_TRUE(refused.Prints("\nAnalyze error: Can't load the file.\n")) << refused.out;
  EXPECT_FALSE(refused.Prints("Summary: "));
}

TEST_F(Qvm2Test, PresetImportRunsAloneAndItsFailureIsShownOnStandardError)
{
  const fs::path wav = Write("tone.wav", WavBytes(SineSignal(48000, 2, 16, 48000)));
  const fs::path preset = mDir.Path() / "mine.qvmpreset";
  {
    // The inner block destroys this meter before the child starts, so the two share nothing but
    // the preset file.
    auto maker = MakeStateTestMeter();
    ASSERT_TRUE(SavePresetFile(*maker, "MY IMPORTED", preset.string()));
  }
  const Qvm2Run imported = Run({"--input-file-path", wav.string(), "--preset-import-path", preset.string()});
  EXPECT_EQ(imported.exitCode, 0) << imported.out << imported.err;
  EXPECT_TRUE(imported.Prints("\n\nPreset imported: " + preset.string() + "\n")) << imported.out;
  // The import ends the run, although an input file is given as well.
  EXPECT_FALSE(imported.Prints("Started analyzing"));
  // The next run finds it among the presets.
  const Qvm2Run chosen = Run({"--input-file-path", wav.string(), "--preset-name", "IMPORTED"});
  EXPECT_EQ(chosen.exitCode, 0);
  // Part of a name is enough: "IMPORTED" finds the preset saved as "MY IMPORTED", and the line
  // repeats the text that was asked for.
  EXPECT_TRUE(chosen.Prints("Preset selected: IMPORTED\n\n")) << chosen.out;

  const fs::path junk = Write("junk.qvmpreset", "not a preset");
  const Qvm2Run refused = Run({"--input-file-path", wav.string(), "--preset-import-path", junk.string()});
  EXPECT_EQ(refused.exitCode, 1);
  // A failed import leaves two messages: the path goes to standard output and the reason to
  // standard error.
  EXPECT_TRUE(refused.Prints("Error importing preset: " + junk.string() + "\n"));
  EXPECT_NE(refused.err.find("An error occurred while importing the preset."), std::string::npos)
      << refused.err;
}

TEST_F(Qvm2Test, EnableQuestionGoesToStandardErrorAndIsNotApplied)
{
  // A first start: news off and the enable question due. Without a window its box would take
  // its default answer, Yes.
  const fs::path wav = Write("tone.wav", WavBytes(SineSignal(48000, 2, 16, 48000)));
  const std::string question =
      "Enable Automatic Update Checks?: Ensure you have the latest software by enabling "
      "daily update checks.\nThis can be changed at any time in the meter settings.\n";
  // The second run must ask again; if the first had stored an answer, the question would be gone.
  for (int run = 0; run < 2; ++run)
  {
    SCOPED_TRACE(run);
    const Qvm2Run analysed = Run({"--input-file-path", wav.string()});
    EXPECT_EQ(analysed.exitCode, 0);
    EXPECT_NE(analysed.err.find(question), std::string::npos) << analysed.err;
    // Standard output carries the results, so the question must stay out of it.
    EXPECT_FALSE(analysed.Prints("Enable Automatic Update Checks?"));
  }
  // The stores the runs saved: news still off and the question still to be answered.
  Quorvan_Meter reader;
  const SettingsStore& settings = reader.GetSettingsStore();
  EXPECT_FALSE(settings.GetBool("Settings", "Enable News", false));
  EXPECT_TRUE(settings.GetBool("Settings", "Ask To Enable News 2", true));
}

TEST_F(Qvm2Test, ArgumentVectorsAndTheirOutcome)
{
  const fs::path wav = Write("tone.wav", WavBytes(SineSignal(48000, 2, 16, 48000 * 2)));
  // The child runs in the test's folder, so the relative "tone.wav" is reported with exactly this
  // absolute path.
  const std::string in = wav.string();
  // Six channels, for the rows that expect a surround configuration, once chosen automatically and
  // once by name.
  const std::string six = Write("six.wav", WavBytes(SineSignal(48000, 6, 16, 48000))).string();
  const std::string help = "\nThis command line tool can be used";
  const std::string lists = "\nAdditional info:\n\n";
  // Arguments that cannot be parsed and relative paths end the run with 1 before any analysis. An
  // unknown option, preset or channel configuration does not: the run goes on, with DEFAULT in
  // place of a preset that is not found, and exits with 0. Each text is searched for on its own,
  // so their order is checked only within one string.
  const RunCase cases[] = {
      {{"--h"}, 0, {"Quorvan Meter 2 - V2.5.14\n" + help, lists}, {"Command Line Tool"}},
      {{"--help", "--input-file-path", in}, 0, {help}, {"Started analyzing"}},
      {{"x", "--input-file-path", in},
       1,
       {"Error parsing argument: x\n"
        "Quorvan Meter 2 - V2.5.14\n",
        lists},
       {"Started analyzing"}},
      {{},
       1,
       {"Input file argument is mandatory!\nQuorvan Meter 2 - V2.5.14\n" + help},
       {"Started analyzing"}},
      {{"--input-file-path", "tone.wav"},
       1,
       {"Relative paths are not allowed: tone.wav\nPath will be normalized to: " + in + "\n", help},
       {"Started analyzing"}},
      {{"--input-file-path", in, "--export-folder-path", "./out"},
       1,
       {"Relative paths are not allowed: ./out\n", help},
       {"Started analyzing"}},
      {{"--input-file-path", in, "--normalize", "--normalize-folder-path", "norm"},
       1,
       {"Relative paths are not allowed: norm\n"},
       {"Started normalizing"}},
      {{"--input-file-path", in, "--preset-import-path", "p.qvmpreset"},
       1,
       {"Relative paths are not allowed: p.qvmpreset\n"},
       {"Started analyzing", "Preset imported"}},
      {{"--input-file-path", "/" + std::string(4096, 'a')}, 1, {help}, {"Started analyzing"}},
      {{"--input-file-path", in, "--unknown-option", "value"},
       0,
       {"Started analyzing: " + in, "Summary: "},
       {help}},
      {{"--preset-name=EBU", "SPOTIFY", "--input-file-path", in}, 0, {"Preset selected: SPOTIFY\n\n"}, {}},
      {{"--preset-name", "NO SUCH PRESET", "--input-file-path", in},
       0,
       {"Preset not found: NO SUCH PRESET\nPreset selected: DEFAULT\n\nStarted analyzing", "Summary: "},
       {}},
      {{"--preset-name", "STREAMING", "--input-file-path", in},
       0,
       {"Preset selected: STREAMING\n\n", "\nPreset Name: AES STREAMING\n"},
       {"Preset not found"}},
      {{"--channel-config", "STEREO", "--input-file-path", in},
       0,
       {"\nChannel preset: STEREO\n"},
       {"Channel config not found"}},
      {{"--channel-config", "SURROUND", "--input-file-path", in},
       0,
       {"Channel config not found: SURROUND\nStarted analyzing"},
       {}},
      {{"--channel-config", "NOPE", "--input-file-path", in}, 0, {"Channel config not found: NOPE\n"}, {}},
      {{"--input-file-path", six}, 0, {"\nChannel preset: 5.1 ITU\n"}, {}},
      {{"--channel-config", "5.1 FILM", "--input-file-path", six}, 0, {"\nChannel preset: 5.1 FILM\n"}, {}},
      {{"--input-file-path", in, "--preset-import-path", "/nowhere/p.qvmpreset"},
       1,
       {"Error importing preset: /nowhere/p.qvmpreset\n"},
       {"Started analyzing"}},
  };
  // The rows run one after another in the same folder, so settings that one run saves are there
  // for the next.
  for (const RunCase& c : cases)
    ExpectOutcome(c);
}
} // namespace
