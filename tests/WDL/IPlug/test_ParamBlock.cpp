/*
 * Checks how a plug-in's parameters are saved to and loaded from a byte chunk, and how one saved
 * value is replaced in place. A block is three int32 counts (two for parameters, which add up,
 * then one for size values), followed by the size values and the parameters as doubles. The tests
 * build a source plug-in or a hand-made block, load it into a differently filled plug-in, and
 * compare values, returned position and recorded refreshes. Loading returns the position after the
 * block or -1, and the failure tests also check what was left untouched.
 */
#include <gtest/gtest.h>

#include <random>

#include "tests/WDL/IPlug/TestPlugs.h"

namespace
{
// Gives every parameter its own range and step, as a real table would.
void InitParams(IPlugBase& plug)
{
  // Ranges depend on the index alone, so plug-ins with different parameter counts agree on the
  // parameters they share. The expected values below rely on this: index 0 is a bool, index 2 runs
  // from -60 to 0 in steps of 0.1, and index 3 from 0 to 86400 in steps of 1.
  for (int i = 0; i < plug.NParams(); ++i)
  {
    IParam* p = plug.GetParam(i);
    switch (i % 4)
    {
    case 0:
      p->InitBool(i % 8 == 0);
      break;
    case 1:
      p->InitEnum("", 1, 5);
      break;
    case 2:
      p->InitDouble("", -23.0, -60.0, 0.0, 0.1);
      break;
    default:
      p->InitDouble("", 0.0, 0.0, 86400.0, 1.0);
      break;
    }
  }
}

// Seeded values inside each parameter's range.
void Randomise(IPlugBase& plug, unsigned seed)
{
  // A fixed seed gives the same values on each run with the same library. Tests use different
  // seeds for source and destination, so that a load which did nothing would be noticed.
  std::mt19937 rng(seed);
  std::uniform_real_distribution<double> unit(0.0, 1.0);
  for (int i = 0; i < plug.NParams(); ++i)
    plug.GetParam(i)->SetNormalized(unit(rng));
}

std::vector<double> Values(const IPlugBase& plug)
{
  std::vector<double> values;
  for (int i = 0; i < plug.NParams(); ++i)
    values.push_back(plug.GetParam(i)->Value());
  return values;
}

// Contents of a block written by hand, for stored counts that a plug-in would not write itself.
// The first count can be set freely, even to a negative number.
struct StoredBlock
{
  std::vector<double> gui;
  std::vector<double> params;
  int32_t first = 0;
};

StateChunk WriteBlock(const StoredBlock& block)
{
  StateChunk chunk;
  chunk.Put(block.first);
  // The two parameter counts always add up to the number of values that follow. With first = -5
  // and 3 values the header holds -5 and 8.
  chunk.Put(static_cast<int32_t>(block.params.size()) - block.first);
  chunk.Put(static_cast<int32_t>(block.gui.size()));
  for (double v : block.gui)
    chunk.Put(v);
  for (double v : block.params)
    chunk.Put(v);
  return chunk;
}
} // namespace

TEST(ParamBlock, RoundTripRestoresEveryParameterAndRefreshesInOrder)
{
  RecordingPlug source;
  InitParams(source);
  Randomise(source, 1);
  StateChunk chunk;
  ASSERT_TRUE(source.SerializeParams(chunk));
  // Without a resize control the size count is zero, so the block is the 12-byte header plus 221
  // doubles, 1780 bytes.
  EXPECT_EQ(chunk.Size(), 12 + 221 * 8);

  RecordingPlug dest;
  InitParams(dest);
  Randomise(dest, 2);
  // Only the refreshes caused by the load itself may count in the order check below.
  dest.changes.clear();
  EXPECT_EQ(dest.UnserializeParams(chunk, 0), chunk.Size());
  EXPECT_EQ(Values(dest), Values(source));
  EXPECT_TRUE(dest.AllRefreshedInOrder());
}

TEST(ParamBlock, WithAResizeControlTheBlockCarriesItsSevenValues)
{
  RecordingPlug source;
  InitParams(source);
  Randomise(source, 3);
  FakeResizeControl sourceSizes;
  for (int i = 0; i < 7; ++i)
    sourceSizes.GetGuiSizeValue(i)->Set(100.0 * (i + 1));
  source.SetResizeControl(&sourceSizes);
  StateChunk chunk;
  ASSERT_TRUE(source.SerializeParams(chunk));
  // 12 header bytes, 7 size values of 8 bytes and 221 parameters of 8 bytes: 12 + 56 + 1768 =
  // 1836.
  EXPECT_EQ(chunk.Size(), 1836);

  RecordingPlug dest;
  InitParams(dest);
  FakeResizeControl destSizes;
  dest.SetResizeControl(&destSizes);
  EXPECT_EQ(dest.UnserializeParams(chunk, 0), 1836);
  for (int i = 0; i < 7; ++i)
    EXPECT_EQ(destSizes.GetGuiSizeValue(i)->Value(), 100.0 * (i + 1));
  EXPECT_EQ(Values(dest), Values(source));

  // A plug-in without a resize control steps over the stored sizes.
  RecordingPlug bare;
  InitParams(bare);
  EXPECT_EQ(bare.UnserializeParams(chunk, 0), 1836);
  EXPECT_EQ(Values(bare), Values(source));
}

TEST(ParamBlock, ReadsAtAPositionAndReturnsThePositionAfterTheBlock)
{
  RecordingPlug source;
  InitParams(source);
  Randomise(source, 4);
  StateChunk chunk;
  // The int32 and the double in front take 4 + 8 = 12 bytes, so the block starts at 12 and ends at
  // 1792, where the trailer must be found.
  chunk.Put(int32_t(99));
  chunk.Put(0.5);
  ASSERT_TRUE(source.SerializeParams(chunk));
  chunk.Put(int32_t(1234));

  RecordingPlug dest;
  InitParams(dest);
  const int next = dest.UnserializeParams(chunk, 12);
  EXPECT_EQ(next, 12 + 12 + 221 * 8);
  int32_t trailer = 0;
  EXPECT_EQ(chunk.Get(&trailer, next), next + 4);
  EXPECT_EQ(trailer, 1234);
  EXPECT_EQ(Values(dest), Values(source));
}

TEST(ParamBlock, EmptyChunkFailsSetsNothingAndStillRefreshes)
{
  RecordingPlug plug;
  InitParams(plug);
  Randomise(plug, 5);
  const std::vector<double> before = Values(plug);
  plug.changes.clear();
  StateChunk empty;
  EXPECT_EQ(plug.UnserializeParams(empty, 0), -1);
  // A failed load must keep the old values, yet the refreshes still have to run in full and in
  // order.
  EXPECT_EQ(Values(plug), before);
  EXPECT_TRUE(plug.AllRefreshedInOrder());
}

TEST(ParamBlock, EveryTruncationPointFailsAndKeepsWhatWasNotRead)
{
  RecordingPlug source;
  InitParams(source);
  Randomise(source, 6);
  FakeResizeControl sourceSizes;
  for (int i = 0; i < 7; ++i)
    sourceSizes.GetGuiSizeValue(i)->Set(10.0 + i);
  source.SetResizeControl(&sourceSizes);
  StateChunk full;
  ASSERT_TRUE(source.SerializeParams(full));
  const std::vector<double> stored = Values(source);

  RecordingPlug dest;
  InitParams(dest);
  FakeResizeControl destSizes;
  dest.SetResizeControl(&destSizes);
  // The complete block is 1836 bytes, so the cuts run from 0 to 1835 and even the longest one
  // lacks the last byte of parameter 220.
  for (int cut = 0; cut < full.Size(); ++cut)
  {
    // An earlier cut has already overwritten part of the destination, so parameters and size
    // values are put back before each load. The -1.0 marks a size value that was not read, since
    // the stored ones are 10 to 16.
    Randomise(dest, 7);
    for (int i = 0; i < 7; ++i)
      destSizes.GetGuiSizeValue(i)->Set(-1.0);
    const std::vector<double> before = Values(dest);
    dest.changes.clear();

    StateChunk truncated;
    truncated.PutBytes(full.GetData(), cut);
    ASSERT_EQ(dest.UnserializeParams(truncated, 0), -1) << "cut at byte " << cut;
    ASSERT_TRUE(dest.AllRefreshedInOrder()) << "cut at byte " << cut;

    // Whole values before the cut are read; nothing at or after it changes.
    const int guiComplete = cut < 12 ? 0 : std::min(7, (cut - 12) / 8);
    for (int i = 0; i < 7; ++i)
      ASSERT_EQ(destSizes.GetGuiSizeValue(i)->Value(), i < guiComplete ? 10.0 + i : -1.0)
          << "cut at byte " << cut << ", size value " << i;
    // The parameters start at byte 68, after the header and 56 bytes of size values. A cut at 83
    // leaves (83 - 68) / 8 = 1 whole parameter.
    const int paramsComplete = cut < 12 + 56 ? 0 : (cut - 12 - 56) / 8;
    const std::vector<double> after = Values(dest);
    for (int i = 0; i < dest.NParams(); ++i)
      ASSERT_EQ(after[i], i < paramsComplete ? stored[i] : before[i])
          << "cut at byte " << cut << ", parameter " << i;
  }
}

TEST(ParamBlock, LargerStoredCountsAreReadUpToTheCurrentOnesAndSkipped)
{
  RecordingPlug wider(ConfigWithParams(230));
  InitParams(wider);
  Randomise(wider, 8);
  FakeResizeControl nineSizes(9);
  // The ninth size value has no counterpart in the reading plug-in, so it must be stepped over;
  // otherwise the parameters would be read 16 bytes too early.
  nineSizes.GetGuiSizeValue(8)->Set(555.0);
  wider.SetResizeControl(&nineSizes);
  StateChunk chunk;
  ASSERT_TRUE(wider.SerializeParams(chunk));
  chunk.Put(int32_t(77));

  RecordingPlug plug;
  InitParams(plug);
  FakeResizeControl sevenSizes;
  plug.SetResizeControl(&sevenSizes);
  const int next = plug.UnserializeParams(chunk, 0);
  // 12 + 72 + 1840 = 1924, counted from the stored counts of 9 and 230 and not from the reader's
  // own 7 and 221.
  EXPECT_EQ(next, 12 + 9 * 8 + 230 * 8) << "the whole stored block is consumed";
  int32_t trailer = 0;
  chunk.Get(&trailer, next);
  EXPECT_EQ(trailer, 77);
  const std::vector<double> widerValues = Values(wider);
  EXPECT_EQ(Values(plug), std::vector<double>(widerValues.begin(), widerValues.begin() + 221));
}

TEST(ParamBlock, SmallerStoredCountsLeaveTheRestUnchanged)
{
  StoredBlock block;
  block.params.assign(200, 1.0);
  StateChunk chunk = WriteBlock(block);

  RecordingPlug plug;
  InitParams(plug);
  Randomise(plug, 9);
  const std::vector<double> before = Values(plug);
  EXPECT_EQ(plug.UnserializeParams(chunk, 0), chunk.Size());
  const std::vector<double> after = Values(plug);
  for (int i = 0; i < 221; ++i)
    EXPECT_EQ(after[i], i < 200 ? plug.GetParam(i)->Constrain(1.0) : before[i]) << "parameter " << i;
}

TEST(ParamBlock, StoredValuesAreConstrained)
{
  StoredBlock block;
  block.params.assign(221, 1e9);
  // The value falls between two steps of 0.1 and must land on the nearer one, -23.0. The 1e9
  // elsewhere tests the upper limits.
  block.params[2] = -23.04;
  RecordingPlug plug;
  InitParams(plug);
  StateChunk chunk = WriteBlock(block);
  EXPECT_EQ(plug.UnserializeParams(chunk, 0), chunk.Size());
  EXPECT_EQ(plug.GetParam(0)->Value(), 1.0);
  EXPECT_DOUBLE_EQ(plug.GetParam(2)->Value(), -23.0);
  EXPECT_EQ(plug.GetParam(3)->Value(), 86400.0);
}

TEST(ParamBlock, NegativeStoredCountsAreRefused)
{
  for (int which = 0; which < 3; ++which)
  {
    StateChunk chunk;
    // One of the three counts is -1 in each round, while the others keep the normal 0, 221, 0. The
    // values that follow are complete, so only the count can cause the refusal.
    for (int k = 0; k < 3; ++k)
      chunk.Put(int32_t(k == which ? -1 : (k == 1 ? 221 : 0)));
    for (int i = 0; i < 221; ++i)
      chunk.Put(0.0);
    RecordingPlug plug;
    InitParams(plug);
    Randomise(plug, 10);
    const std::vector<double> before = Values(plug);
    EXPECT_EQ(plug.UnserializeParams(chunk, 0), -1) << "negative count " << which;
    EXPECT_EQ(Values(plug), before) << "negative count " << which;
  }
}

TEST(ParamBlock, SerializeIntoAFullChunkReportsFailure)
{
  RecordingPlug plug;
  StateChunk chunk;
  chunk.SetReadOnly(true);
  // Read-only mode only measures, so a null pointer and a huge length need no memory. Just 100
  // bytes are left below the int32 limit, far fewer than the 1780 the block needs.
  chunk.PutBytes(nullptr, std::numeric_limits<int32_t>::max() - 100);
  EXPECT_FALSE(plug.SerializeParams(chunk));
}

TEST(PatchParamInChunk, ReplacesOneValueIncludingIndexZero)
{
  RecordingPlug plug;
  InitParams(plug);
  Randomise(plug, 11);
  StateChunk chunk;
  ASSERT_TRUE(plug.SerializeParams(chunk));
  std::vector<double> expected = Values(plug);
  Randomise(plug, 12); // the current values must not leak into the stored ones

  for (int index : {0, 1, 110, 220})
  {
    ASSERT_TRUE(plug.PatchParamInChunk(chunk, index, 0.75)) << "index " << index;
    // The patched value is stored as given: index 0 is a bool, yet 0.75 has to come back exactly.
    // Constraining happens on loading.
    expected[index] = 0.75;
  }
  ASSERT_EQ(chunk.Size(), 12 + 221 * 8);
  for (int i = 0; i < 221; ++i)
  {
    double v = 0;
    chunk.Get(&v, 12 + i * 8);
    EXPECT_EQ(v, expected[i]) << "parameter " << i;
  }
}

TEST(PatchParamInChunk, RefusesIndicesOutOfRangeAndUnreadableBlocks)
{
  RecordingPlug plug;
  InitParams(plug);
  StateChunk chunk;
  ASSERT_TRUE(plug.SerializeParams(chunk));
  const std::vector<uint8_t> original(chunk.GetData(), chunk.GetData() + chunk.Size());
  auto unchanged = [&](const StateChunk& c)
  {
    return c.Size() == static_cast<int>(original.size()) &&
           std::equal(original.begin(), original.end(), c.GetData());
  };
  EXPECT_FALSE(plug.PatchParamInChunk(chunk, -1, 1.0));
  EXPECT_FALSE(plug.PatchParamInChunk(chunk, 221, 1.0));
  EXPECT_TRUE(unchanged(chunk));

  // The cuts fall inside the header (0, 8, 11), right after it (12) and among the values. At 100
  // bytes parameter 5 is complete, at bytes 52 to 59, but the patch must still refuse because the
  // block as a whole is short.
  for (int cut : {0, 8, 11, 12, 100, int(original.size()) - 1})
  {
    StateChunk truncated;
    truncated.PutBytes(original.data(), cut);
    EXPECT_FALSE(plug.PatchParamInChunk(truncated, 5, 1.0)) << "cut at " << cut;
    EXPECT_EQ(truncated.Size(), cut);
    if (cut > 0)
    {
      EXPECT_TRUE(std::equal(original.begin(), original.begin() + cut, truncated.GetData()));
    }
  }
  StoredBlock negative;
  // The counts become -5 and 8, whose sum matches the 3 stored values, so a check of the sum alone
  // would accept this block.
  negative.first = -5;
  negative.params.assign(3, 0.0);
  StateChunk bad = WriteBlock(negative);
  EXPECT_FALSE(plug.PatchParamInChunk(bad, 5, 1.0));
}

TEST(PatchParamInChunk, FillsMissingValuesFromTheCurrentOnesAndWritesCurrentCounts)
{
  RecordingPlug plug;
  InitParams(plug);
  Randomise(plug, 13);
  FakeResizeControl sizes;
  for (int i = 0; i < 7; ++i)
    sizes.GetGuiSizeValue(i)->Set(1000.0 + i);
  plug.SetResizeControl(&sizes);

  StoredBlock block;
  block.gui = {1.0, 2.0, 3.0};
  block.params.assign(100, 0.0);
  StateChunk chunk = WriteBlock(block);
  // The old block is 836 bytes, with 3 size values and 100 parameters, and index 150 lies beyond
  // it. Patching has to rebuild the block at the current counts, which gives 1836 bytes.
  ASSERT_TRUE(plug.PatchParamInChunk(chunk, 150, 1.0));

  ASSERT_EQ(chunk.Size(), 1836);
  int32_t first = -1, second = -1, gui = -1;
  chunk.Get(&first, 0);
  chunk.Get(&second, 4);
  chunk.Get(&gui, 8);
  EXPECT_EQ(first, 0);
  EXPECT_EQ(second, 221);
  EXPECT_EQ(gui, 7);
  for (int l = 0; l < 7; ++l)
  {
    double v = 0;
    chunk.Get(&v, 12 + l * 8);
    EXPECT_EQ(v, l < 3 ? l + 1.0 : 1000.0 + l) << "size value " << l;
  }
  for (int m = 0; m < 221; ++m)
  {
    double v = -1;
    chunk.Get(&v, 68 + m * 8);
    // Three sources meet here: the patched value at 150, the stored zeros below 100, and the
    // plug-in's current values for the rest.
    const double expected = m == 150 ? 1.0 : (m < 100 ? 0.0 : plug.GetParam(m)->Value());
    EXPECT_EQ(v, expected) << "parameter " << m;
  }
}
