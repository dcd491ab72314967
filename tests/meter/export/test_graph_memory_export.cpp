// The graph-memory file: the plug-in state with its histories whatever the graph-saving choice
// and the host, loading back into another meter; failures leave the old file.
#include "tests/meter/support_state.h"

#include "meter/core/ParameterIndex.h"
#include "meter/export/GraphMemoryExport.h"
#include "tests/support/TempConfigDir.h"
#include "tests/support/TestFiles.h"

#include <gtest/gtest.h>

#include <fstream>
#include <sstream>
#include <string>

namespace
{
GraphMemorySource SourceOf(StateTestMeter& meter, const std::string& path)
{
  // The callback switches the meter's export flag for the writer. It holds a reference to the
  // meter, so the meter must outlive the source.
  return GraphMemorySource{meter, [&meter](bool running) { meter.SetStateExportRunning(running); }, path};
}

void SetGraphSaving(StateTestMeter& meter, double value)
{
  // Setting the value alone doesn't tell the meter; the second call runs its handling of the
  // change.
  meter.GetParam(Param::SaveGraphs)->Set(value);
  meter.HandleParamChange(Param::SaveGraphs, 2);
}
} // namespace

TEST(GraphMemoryExport, HoldsTheFullStateWhateverTheGraphSavingChoiceAndTheHost)
{
  TempConfigDir folder;
  const std::string path = (folder.Path() / "Quorvan Meter Export.qvms").string();
  struct Case { double graphSaving; int hostId; };
  // Runs the three graph-saving choices under one host and choice 0 again under another host id.
  // Each case has its own meter but writes to the same path, so later cases also replace an
  // existing file.
  for (const Case& c : {Case{0, kHostReaper}, Case{1, kHostReaper}, Case{2, kHostReaper}, Case{0, 33}})
  {
    auto meter = MakeStateTestMeter();
    meter->hostId = c.hostId;
    MeasureProgramme(*meter, 6.0, 11);
    SetGraphSaving(*meter, c.graphSaving);
    std::string error;
    ASSERT_TRUE(WriteGraphMemory(SourceOf(*meter, path), error)) << error;
    // The export must leave the user's choice as it was and have switched the running flag off
    // again. Both are checked before the test changes them itself.
    EXPECT_EQ(meter->GetParam(Param::SaveGraphs)->Value(), c.graphSaving);
    EXPECT_FALSE(meter->IsStateExportRunning());

    // Builds the expected bytes through the ordinary state save, with graph saving at 1 and the
    // export flag on. The file must match them byte for byte even when the user's choice was 0 or
    // 2.
    SetGraphSaving(*meter, 1);
    meter->SetStateExportRunning(true);
    const std::vector<uint8_t> expected = BytesOf(SaveChunk(*meter));
    meter->SetStateExportRunning(false);
    EXPECT_EQ(ReadTestFile(path), std::string(expected.begin(), expected.end())) << c.graphSaving << " " << c.hostId;
  }
}

TEST(GraphMemoryExport, DropsBackIntoAMeterKeepingItsParameters)
{
  TempConfigDir folder;
  const std::string path = (folder.Path() / "m.qvms").string();
  auto source = MakeStateTestMeter();
  MeasureProgramme(*source, 9.0, 12);
  std::string error;
  ASSERT_TRUE(WriteGraphMemory(SourceOf(*source, path), error)) << error;

  auto target = MakeStateTestMeter();
  // Differs from the source's setting on purpose: the import must bring in the histories and
  // readouts but leave this 5 alone.
  target->GetParam(Param::CsvTimeInterval)->Set(5);
  ASSERT_TRUE(target->ImportStateFile(path.c_str(), error)) << error;
  const LoudnessMeter& a = source->GetEngine();
  const LoudnessMeter& b = target->GetEngine();
  EXPECT_EQ(b.History100HzLength(), a.History100HzLength());
  EXPECT_EQ(b.History10HzLength(), a.History10HzLength());
  // Compares the first, middle and last positions; for 9 s at 100 a second these are 0, 450 and
  // 899.
  for (int64_t i : {int64_t(0), a.History100HzLength() / 2, a.History100HzLength() - 1})
    EXPECT_EQ(b.momentaryDb.Get(i), a.momentaryDb.Get(i)) << i;
  EXPECT_EQ(b.Readouts().integratedLufs.load(), a.Readouts().integratedLufs.load());
  EXPECT_EQ(b.Readouts().maxTruePeakDbtp.load(), a.Readouts().maxTruePeakDbtp.load());
  EXPECT_EQ(target->GetParam(Param::CsvTimeInterval)->Value(), 5);
}

TEST(GraphMemoryExport, AnUnwritablePathSaysSoAndLeavesNoFile)
{
  TempConfigDir folder;
  auto meter = MakeStateTestMeter();
  std::string error;
  // The folder "gone" is not created, so the file can't be opened there. An empty path must fail
  // with the same message.
  const std::string missing = (folder.Path() / "gone" / "m.qvms").string();
  EXPECT_FALSE(WriteGraphMemory(SourceOf(*meter, missing), error));
  EXPECT_EQ(error, "The file cannot be saved.");
  EXPECT_FALSE(std::filesystem::exists(missing));
  EXPECT_FALSE(WriteGraphMemory(SourceOf(*meter, ""), error));
  EXPECT_EQ(error, "The file cannot be saved.");
}
