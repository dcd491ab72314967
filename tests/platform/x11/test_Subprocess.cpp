#include <gtest/gtest.h>

#include <chrono>

#include "platform/x11/Subprocess.h"
#include "tests/platform/x11/support_fakeprograms.h"

TEST(RunProcess, CapturesOutputAndExitCode)
{
  const ProcessResult r = RunProcess({"/bin/sh", "-c", "printf 'a b\\n'; exit 3"});
  EXPECT_TRUE(r.started);
  EXPECT_TRUE(r.exited);
  EXPECT_EQ(r.exitCode, 3);
  EXPECT_EQ(r.output, "a b\n");
}

TEST(RunProcess, PassesEveryArgumentAsItIs)
{
  FakeProgramFolder fake;
  fake.AddProgram("echoargs", "", 0);
  const std::vector<std::string> args{"", " lead", "a'b\"c", "$HOME", "*", "--x=1", "ü"};
  std::vector<std::string> argv{"echoargs"};
  argv.insert(argv.end(), args.begin(), args.end());
  EXPECT_TRUE(RunProcess(argv).exited);
  EXPECT_EQ(fake.LoggedArguments("echoargs"), args);
}

TEST(RunProcess, MissingProgramIsNotStarted)
{
  FakeProgramFolder fake(false);
  EXPECT_FALSE(RunProcess({"qv-no-such-program"}).started);
  EXPECT_FALSE(RunProcess({}).started);
  EXPECT_TRUE(FindProgramOnPath("qv-no-such-program").empty());
  fake.AddProgram("qv-present", "", 0);
  EXPECT_EQ(FindProgramOnPath("qv-present"), (fake.Path() / "qv-present").string());
}

TEST(RunProcess, FeedsStandardInput)
{
  ProcessOptions options;
  options.input = "line one\nline two\n";
  const ProcessResult r = RunProcess({"/bin/cat"}, options);
  EXPECT_EQ(r.output, options.input);
}

TEST(RunProcess, StopsAProgramAtItsTimeLimit)
{
  ProcessOptions options;
  options.timeoutMs = 200;
  const auto start = std::chrono::steady_clock::now();
  const ProcessResult r = RunProcess({"/bin/sleep", "20"}, options);
  const auto seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  EXPECT_TRUE(r.timedOut);
  EXPECT_FALSE(r.exited);
  EXPECT_LT(seconds, 5.0);
}

TEST(RunProcess, LeavesALongRunningProgramWhenAskedToDetach)
{
  ProcessOptions options;
  options.detachAfterMs = 100;
  options.captureOutput = false;
  const auto start = std::chrono::steady_clock::now();
  const ProcessResult r = RunProcess({"/bin/sleep", "2"}, options);
  const auto seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  EXPECT_TRUE(r.started);
  EXPECT_FALSE(r.exited);
  EXPECT_LT(seconds, 1.5);
}

TEST(RunProcess, AChildThatKeepsTheOutputOpenDoesNotHoldTheCallerBack)
{
  ProcessOptions options;
  options.timeoutMs = 5000;
  const auto start = std::chrono::steady_clock::now();
  const ProcessResult r = RunProcess({"/bin/sh", "-c", "printf done; /bin/sleep 3 & exit 0"}, options);
  const auto seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  EXPECT_TRUE(r.exited);
  EXPECT_EQ(r.output, "done");
  EXPECT_LT(seconds, 2.0);
}
