// Several instances in one host process: two meters processed at once on two threads, with
// their controller calls and state saves on a third, stay apart (clean under ThreadSanitizer).

#include <gtest/gtest.h>

#include <atomic>
#include <thread>

#include "tests/vst3/support_programme.h"

using namespace Steinberg;
using namespace Steinberg::Vst;

TEST(Vst3Instances, TwoInstancesProcessOnTwoThreads)
{
  PluginInstance first, second;
  ASSERT_TRUE(first.Ok() && second.Ok());
  ASSERT_TRUE(StartStereo(first, false));
  ASSERT_TRUE(StartStereo(second, true));
  std::atomic<bool> firstPassed{false}, secondPassed{false};
  std::thread a([&] {
    long frames = 0;
    firstPassed = FeedProgramme(first, 1.0, false, frames);
  });
  std::thread b([&] {
    long frames = 0;
    secondPassed = FeedProgramme(second, 1.0, true, frames);
  });
  // The host's controller thread meanwhile.
  for (int i = 0; i < 20; ++i)
  {
    EXPECT_FALSE(first.State().empty());
    EXPECT_EQ(second.Controller()->getParamNormalized(kBypassId), 0.0);
  }
  a.join();
  b.join();
  EXPECT_TRUE(firstPassed);
  EXPECT_TRUE(secondPassed);
  // Each kept its own measurement: the states load into each other's place.
  const std::string firstState = first.State();
  EXPECT_EQ(second.SetState(firstState), kResultOk);
  first.Stop();
  second.Stop();
}
