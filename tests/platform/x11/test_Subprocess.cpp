/*
 * Runs real child processes and checks what RunProcess reports about them: output, exit code, time
 * limits, detaching and lost exit statuses. System tools supply the timing and output, while
 * FakeProgramFolder provides programs whose arguments are logged. The timing cases compare elapsed
 * steady-clock time with a bound below the child's own run time. The SIGCHLD cases run in a forked
 * child, and their verdict comes back as its exit code.
 */
#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include "platform/x11/Subprocess.h"
#include "tests/platform/x11/support_fakeprograms.h"
#include "platform/x11/DesktopDialogs.h"
#include "platform/x11/Subprocess.h"
#include "tests/platform/x11/support_fakeprograms.h"

namespace
{
// Runs body in a forked child that ignores SIGCHLD, as some hosts set it; the child's exit
// code is body's result (-1 when the child did not end normally).
int RunWithSigchldIgnored(const std::function<int()>& body)
{
  // The signal setting belongs to a process, so changing it in a fork leaves the test program's
  // own waits working. _exit ends the child without running the exit handlers or flushing the
  // stdio buffers it inherited from the test program.
  const pid_t pid = ::fork();
  if (pid == 0)
  {
    ::signal(SIGCHLD, SIG_IGN);
    ::_exit(body());
  }
  int status = 0;
  // The test for a failed fork comes first, since waitpid with -1 would wait for any child.
  if (pid < 0 || ::waitpid(pid, &status, 0) != pid || !WIFEXITED(status))
    return -1;
  // The low 8 bits of body's result are what arrives here, so its values must lie in 0 to 255.
  return WEXITSTATUS(status);
}
} // namespace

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
  // cat reads until end of input, so this call ends only if the child's input is closed after the
  // text.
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
  // The background sleep inherits standard output and holds it open for 3 s after the shell has
  // ended. Waiting for end of file would break the 2 s bound below.
  const ProcessResult r = RunProcess({"/bin/sh", "-c", "printf done; /bin/sleep 3 & exit 0"}, options);
  const auto seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  EXPECT_TRUE(r.exited);
  EXPECT_EQ(r.output, "done");
  EXPECT_LT(seconds, 2.0);
}

// With SIGCHLD ignored the system discards every exit status: none may be made up as 0.
TEST(RunProcess, AStatusLostToAnIgnoredSigchldIsNeverSuccess)
{
  // The codes start at 1, so that 0 is left for a lost status that is not reported as one.
  enum { kReadAsSuccess = 1, kReadAsOtherCode = 2, kUnknown = 3, kNotStarted = 4 };
  const int code = RunWithSigchldIgnored([] {
    const ProcessResult r = RunProcess({"/bin/sh", "-c", "exit 3"});
    if (!r.started)
      return int(kNotStarted);
    if (r.exited)
      return r.exitCode == 0 ? int(kReadAsSuccess) : int(kReadAsOtherCode);
    return r.statusLost && r.exitCode == -1 ? int(kUnknown) : 0;
  });
  EXPECT_EQ(code, kUnknown);
}

TEST(RunProcess, AZenityNoIsNeverReadAsYesWhenSigchldIsIgnored)
{
  FakeProgramFolder fake(/*keepSystemPath=*/false);
  fake.AddProgram("zenity", "", 1);
  const struct
  {
    int type;
    int allowedAnswer;
  } rows[] = {{kMessageBoxYesNo, kAnswerNo}, {kMessageBoxYesNoCancel, kAnswerCancel}};
  for (const auto& row : rows)
  {
    const int answer = RunWithSigchldIgnored([&] {
      const MessageBoxOutcome outcome = RunMessageBox("Overwrite the file?", "Quorvan Meter", row.type);
      // 100 marks a dialog status other than Cancelled. It must differ from both allowed answers,
      // or a wrong status would pass.
      return outcome.status == DialogStatus::Cancelled ? outcome.answer : 100;
    });
    EXPECT_EQ(answer, row.allowedAnswer) << row.type;
    EXPECT_TRUE(fake.Ran("zenity"));
  }
}
