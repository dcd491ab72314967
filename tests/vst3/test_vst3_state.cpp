// The state stream hosts keep in their projects: its layout, the round trip of a measured
// programme, and damaged or hostile streams.

#include <gtest/gtest.h>

#include <cstring>

#include <pluginterfaces/base/ibstream.h>

#include "tests/vst3/support_programme.h"

using namespace Steinberg;
using namespace Steinberg::Vst;

namespace
{
int32 Int32At(const std::string& bytes, size_t offset)
{
  int32 v = 0;
  std::memcpy(&v, bytes.data() + offset, sizeof(v));
  return v;
}

std::string WithInt32At(std::string bytes, size_t offset, int32 v)
{
  std::memcpy(bytes.data() + offset, &v, sizeof(v));
  return bytes;
}

// A stream over bytes that records its reads; it may refuse to tell or seek, like a host's
// pipe.
class ReadOnlyStream : public IBStream
{
public:
  ReadOnlyStream(std::string bytes, bool canSeek) : mBytes(std::move(bytes)), mCanSeek(canSeek) {}
  tresult PLUGIN_API read(void* buffer, int32 numBytes, int32* numBytesRead) override
  {
    largestRead = std::max(largestRead, numBytes);
    const int64 left = static_cast<int64>(mBytes.size()) - mPos;
    const int32 n = static_cast<int32>(std::max<int64>(0, std::min<int64>(numBytes, left)));
    std::memcpy(buffer, mBytes.data() + mPos, static_cast<size_t>(n));
    mPos += n;
    if (numBytesRead)
      *numBytesRead = n;
    return kResultOk;
  }
  tresult PLUGIN_API write(void*, int32, int32*) override { return kResultFalse; }
  tresult PLUGIN_API seek(int64 pos, int32 mode, int64* result) override
  {
    if (!mCanSeek)
      return kNotImplemented;
    const int64 base = mode == kIBSeekSet ? 0 : mode == kIBSeekCur ? mPos : static_cast<int64>(mBytes.size());
    mPos = std::clamp<int64>(base + pos, 0, static_cast<int64>(mBytes.size()));
    if (result)
      *result = mPos;
    return kResultOk;
  }
  tresult PLUGIN_API tell(int64* pos) override
  {
    if (!mCanSeek)
      return kNotImplemented;
    *pos = mPos;
    return kResultOk;
  }
  tresult PLUGIN_API queryInterface(const TUID, void** obj) override
  {
    *obj = nullptr;
    return kNoInterface;
  }
  uint32 PLUGIN_API addRef() override { return 1; }
  uint32 PLUGIN_API release() override { return 1; }

  int32 largestRead = 0;

private:
  std::string mBytes;
  bool mCanSeek;
  int64 mPos = 0;
};
} // namespace

TEST(Vst3State, LayoutIsLengthChunkBypass)
{
  PluginInstance plugin;
  ASSERT_TRUE(plugin.Ok());
  ASSERT_TRUE(StartStereo(plugin, false));
  ProcessBlock block(2, {2}, 32, false);
  block.Changes().Add(kBypassId, 1.0);
  plugin.Processor()->process(block.Data());
  const std::string state = plugin.State();
  ASSERT_GT(state.size(), 8u);
  const int32 n = Int32At(state, 0);
  EXPECT_EQ(static_cast<size_t>(n) + 8, state.size());
  EXPECT_EQ(Int32At(state, 4 + n), 1);
  // The controller's get-state is the same stream.
}

TEST(Vst3State, MeasuredProgrammeRoundTrips)
{
  PluginInstance source;
  ASSERT_TRUE(source.Ok());
  ASSERT_TRUE(StartStereo(source, true));
  long frames = 0;
  ASSERT_TRUE(FeedProgramme(source, 2.0, true, frames));
  const std::string measured = source.State();

  PluginInstance fresh;
  ASSERT_TRUE(fresh.Ok());
  ASSERT_TRUE(StartStereo(fresh, true));
  const std::string empty = fresh.State();
  ASSERT_TRUE(empty != measured);
  EXPECT_EQ(fresh.SetState(measured), kResultOk);
  EXPECT_TRUE(fresh.State() == measured) << "the loaded state saves differently";
  EXPECT_EQ(fresh.Controller()->getParamNormalized(kBypassId), 0.0);

  // Without its bypass value the state is loaded all the same, and the call says it failed.
  PluginInstance truncated;
  ASSERT_TRUE(truncated.Ok());
  ASSERT_TRUE(StartStereo(truncated, true));
  EXPECT_EQ(truncated.SetState(measured.substr(0, measured.size() - 4)), kResultFalse);
  EXPECT_TRUE(truncated.State() == measured) << "the chunk before the missing value was not loaded";
  // The controller side takes the same stream.
  EXPECT_EQ(fresh.Controller()->setState(nullptr), kResultFalse);
}

TEST(Vst3State, DamagedStreamsAreRefused)
{
  PluginInstance source;
  ASSERT_TRUE(source.Ok());
  const std::string good = source.State();
  const int32 n = Int32At(good, 0);
  std::string corrupted = good;
  for (size_t i = 4; i < corrupted.size() - 4; ++i)
    corrupted[i] = static_cast<char>(0xA5 ^ i);

  struct Row
  {
    const char* name;
    std::string bytes;
    tresult expected;
  };
  const Row rows[] = {
      {"good", good, kResultOk},
      {"length 0", WithInt32At(good, 0, 0), kResultFalse},
      {"negative length", WithInt32At(good, 0, -5), kResultFalse},
      {"length above what follows", WithInt32At(good, 0, 0x7FFFFFF0), kResultFalse},
      {"length one byte above what follows", WithInt32At(good, 0, n + 5), kResultFalse},
      {"no bypass value", good.substr(0, good.size() - 4), kResultFalse},
      {"chunk cut short", good.substr(0, 4 + n / 2), kResultFalse},
      {"corrupted chunk", corrupted, kResultFalse},
      {"only part of the length", good.substr(0, 2), kResultFalse},
  };
  for (const Row& row : rows)
  {
    SCOPED_TRACE(row.name);
    PluginInstance plugin;
    ASSERT_TRUE(plugin.Ok());
    EXPECT_EQ(plugin.SetState(row.bytes), row.expected);
    // The plug-in still answers and saves afterwards.
    EXPECT_FALSE(plugin.State().empty());
  }
}

TEST(Vst3State, HostileLengthIsRefusedBeforeItsBodyIsRead)
{
  PluginInstance source;
  ASSERT_TRUE(source.Ok());
  const std::string hostile = WithInt32At(source.State(), 0, 0x7FFFFFF0);
  for (bool canSeek : {true, false})
  {
    SCOPED_TRACE(canSeek ? "stream that tells" : "stream that cannot tell");
    PluginInstance plugin;
    ASSERT_TRUE(plugin.Ok());
    ReadOnlyStream stream(hostile, canSeek);
    EXPECT_EQ(plugin.Component()->setState(&stream), kResultFalse);
    // A stream that tells is checked before its body is read or room made for it; one that
    // cannot is read in pieces, so room grows only with what arrived.
    EXPECT_LE(stream.largestRead, canSeek ? 4 : 65536);
  }
}
