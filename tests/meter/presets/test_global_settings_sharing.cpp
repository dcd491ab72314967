// "Settings-Global" shared between instances: two processes saving at once under the file's
// lock, a lock held past the bound, and failed writes reported to every caller.
#include "meter/presets/GlobalSettings.h"

#include "meter/presets/CustomPresets.h"
#include "WDL/IPlug/graphics/IGraphics.h"
#include "meter/core/ParameterIndex.h"
#include "meter/core/ParameterTable.h"
#include "meter/Quorvan_Meter.h"
#include "meter/QuorvanStateImport.h"
#include "meter/presets/SettingsFile.h"
#include "common/SettingsStore.h"
#include "platform/posix/FileLock.h"
#include "tests/meter/recording_message_box.h"
#include "tests/support/TempConfigDir.h"
#include "tests/support/TestFiles.h"

#include <gtest/gtest.h>

#include <chrono>
#include <csignal>
#include <filesystem>
#include <functional>
#include <memory>
#include <set>
#include <string>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

namespace fs = std::filesystem;

namespace
{
constexpr int kVersion = 20514;

// Returns a new object on each call, so a setting such as the lock wait applies only to the object
// it was made on.
GlobalSettings SettingsOf(Quorvan_Meter& meter)
{
  return GlobalSettings(meter, GlobalSettingsExcludedParams());
}

// Every parameter that "Settings-Global" takes, split by parity into the two savers' shares.
std::vector<int> SavedParams(Quorvan_Meter& meter, int share)
{
  const GlobalSettings settings = SettingsOf(meter);
  std::vector<int> params;
  // The two shares do not overlap, so a record lost to the other process's write cannot be
  // restored by that process. GlobalSettingsChanged is left out because a successful save sets it
  // itself.
  for (int index = 0; index < meter.NParams(); ++index)
    if (index % 2 == share && !settings.IsExcluded(index) && index != Param::GlobalSettingsChanged)
      params.push_back(index);
  return params;
}

// A child process that saves its share of the parameters in a loop for `seconds`; exits 0
// when every save reported success.
pid_t StartSaver(int share, double seconds)
{
  // The parent returns at once with the child's id; everything below runs in the child only.
  const pid_t pid = fork();
  if (pid != 0)
    return pid;
  bool allSaved = true;
  {
    // Built after the fork, so each child works on its own meter and shares only the files with
    // the others. The block destroys it before _exit, which runs no destructors.
    Quorvan_Meter meter;
    const std::vector<int> params = SavedParams(meter, share);
    const auto end = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
    for (int round = 0; std::chrono::steady_clock::now() < end; ++round)
      for (int index : params)
      {
        IParam* param = meter.GetParam(index);
        // Alternates between the two ends of the range from round to round, so each save has a new
        // value to write.
        param->SetNormalized((round % 2) ? 1.0 : 0.0);
        // The save stands left of &&, so it still runs after an earlier one has failed.
        allSaved = SettingsOf(meter).SaveParameter(index) && allSaved;
      }
  }
  // _exit skips the exit handlers and stream flushing inherited from the parent, so the child
  // neither repeats buffered test output nor runs the test program's cleanup.
  _exit(allSaved ? 0 : 1);
}

// Waits until the child has ended. A child killed by a signal also counts as a failure, because
// WIFEXITED is false for it.
bool ExitedCleanly(pid_t pid)
{
  int status = 0;
  return waitpid(pid, &status, 0) == pid && WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

// Every write of a regular file larger than `bytes` fails with EFBIG while this lives (the
// tests run as any user, so a read-only folder would not stop root).
class FileSizeLimit
{
public:
  // The signal is ignored before the limit drops; by default SIGXFSZ ends the process, and then
  // the write could not return its error. The limit covers the whole process, so it should live
  // only around the operation under test.
  explicit FileSizeLimit(rlim_t bytes)
  {
    mOldHandler = std::signal(SIGXFSZ, SIG_IGN);
    getrlimit(RLIMIT_FSIZE, &mOld);
    rlimit limited = mOld;
    // Only the soft limit is lowered. The hard limit stays, so the old value can be put back
    // without special rights.
    limited.rlim_cur = bytes;
    setrlimit(RLIMIT_FSIZE, &limited);
  }
  ~FileSizeLimit()
  {
    // Undone in reverse order: while the limit is still low, the signal must stay ignored.
    setrlimit(RLIMIT_FSIZE, &mOld);
    std::signal(SIGXFSZ, mOldHandler);
  }

private:
  rlimit mOld{};
  void (*mOldHandler)(int) = nullptr;
};

// The box is added as a control, made the editor's message box and then switched on, so that a
// message from the meter is recorded in its list and the test can read it.
RecordingMessageBox* AttachMessageBox(Quorvan_Meter& meter)
{
  IGraphics* editor = meter.GetEditorWindow();
  auto* box = new RecordingMessageBox();
  editor->AddControl(box);
  editor->SetMessageBoxControl(box);
  editor->EnableCustomMessageBox(true);
  return box;
}
} // namespace

TEST(GlobalSettingsSharing, TwoProcessesSavingAtOnceKeepEveryRecordOfBoth)
{
  TempConfigDir config;
  auto meter = std::make_unique<Quorvan_Meter>();
  const std::string path = SettingsOf(*meter).GetPath();
  // Both savers rewrite the same file as a whole. Without a lock around reading and writing, one
  // could write back a list read before the other's save and drop that record.
  const pid_t first = StartSaver(0, 1.5);
  const pid_t second = StartSaver(1, 1.5);
  // Meanwhile every read finds a whole file that passes its checksum.
  int reads = 0, whole = 0;
  // Shorter than the 1.5 seconds each child saves for, so the reads fall while the savers are at
  // work.
  const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(1200);
  while (std::chrono::steady_clock::now() < end)
  {
    std::vector<GlobalRecord> records;
    ++reads;
    // The checked read tells a file that could not be read from one with no records; ReadRecords
    // gives an empty list for both.
    if (SettingsOf(*meter).ReadRecordsChecked(records))
      ++whole;
    usleep(2000);
  }
  // Waiting for both children comes before the final read, so the records are checked when no more
  // saves can arrive.
  EXPECT_TRUE(ExitedCleanly(first)) << "every save of the first process succeeded";
  EXPECT_TRUE(ExitedCleanly(second)) << "every save of the second process succeeded";
  EXPECT_EQ(whole, reads);

  std::vector<GlobalRecord> records;
  ASSERT_TRUE(SettingsOf(*meter).ReadRecordsChecked(records));
  std::set<int> stored;
  for (const GlobalRecord& record : records)
    EXPECT_TRUE(stored.insert(record.paramIdx).second) << "one record per parameter: " << record.paramIdx;
  for (int share : {0, 1})
    for (int index : SavedParams(*meter, share))
      EXPECT_EQ(stored.count(index), 1u) << "parameter " << index << " of process " << share;
  // A backup would mean that one of the saves had found the file damaged.
  EXPECT_FALSE(fs::exists(SettingsOf(*meter).GetDamagedBackupPath()));
}

TEST(GlobalSettingsSharing, ALockHeldPastTheBoundFailsTheSaveAndLeavesTheFile)
{
  TempConfigDir config;
  auto meter = std::make_unique<Quorvan_Meter>();
  GlobalSettings settings = SettingsOf(*meter);
  ASSERT_TRUE(settings.WriteEmpty());
  const std::string before = ReadTestFile(settings.GetPath());
  meter->GetParam(Param::GlobalSettingsChanged)->Set(0.0);

  // The lock is taken on the path that FileLock derives from the settings file, so it is the same
  // one the operations below wait for.
  FileLockHolder holder(FileLock::LockPathFor(settings.GetPath()));
  ASSERT_TRUE(holder.Held());
  // The wait belongs to this object, which is why the test keeps one instance instead of calling
  // SettingsOf again.
  settings.SetLockWaitMs(200);
  const auto start = std::chrono::steady_clock::now();
  EXPECT_FALSE(settings.SaveParameter(Param::CompressGraphs));
  EXPECT_GE(std::chrono::steady_clock::now() - start, std::chrono::milliseconds(200)) << "it waited";
  // The reset, the clearing and the push need the lock as well, so each gives false while it is
  // held.
  EXPECT_FALSE(settings.WriteEmpty());
  EXPECT_FALSE(settings.ClearPendingFlags());
  EXPECT_FALSE(settings.PushPendingToAllPresets());
  EXPECT_EQ(meter->GetParam(Param::GlobalSettingsChanged)->Value(), 0.0);
  EXPECT_EQ(ReadTestFile(settings.GetPath()), before);

  holder.Release();
  EXPECT_TRUE(settings.SaveParameter(Param::CompressGraphs)) << "the next save after the release";
  EXPECT_EQ(meter->GetParam(Param::GlobalSettingsChanged)->Value(), 1.0);
}

TEST(GlobalSettingsSharing, FailedWritesReachTheirCallers)
{
  // The steps are split so that arrange and checkAfter can write normally, and only failWhileFull
  // runs under the size limit.
  struct Row
  {
    const char* name;
    // Prepares the files, runs the operation while no file can be written, then checks.
    std::function<void(Quorvan_Meter&)> arrange;
    std::function<void(Quorvan_Meter&)> failWhileFull;
    std::function<void(Quorvan_Meter&)> checkAfter;
  };
  const Row rows[] = {
      {"a save gives false and leaves 215 unset",
       [](Quorvan_Meter& meter) { meter.GetParam(Param::GlobalSettingsChanged)->Set(0.0); },
       [](Quorvan_Meter& meter) { EXPECT_FALSE(SettingsOf(meter).SaveParameter(Param::CompressGraphs)); },
       [](Quorvan_Meter& meter) {
         EXPECT_EQ(meter.GetParam(Param::GlobalSettingsChanged)->Value(), 0.0);
         // The global file was removed before the row began, so an empty list shows that the
         // failed save left no partial record behind.
         EXPECT_TRUE(SettingsOf(meter).ReadRecords().empty());
       }},
      {"RESET ALL SETTINGS shows its error",
       [](Quorvan_Meter& meter) { AttachMessageBox(meter); },
       [](Quorvan_Meter& meter) { MakeRestoreDefaultsAnswer(meter)(6); },
       [](Quorvan_Meter& meter) {
         auto* box = dynamic_cast<RecordingMessageBox*>(meter.GetEditorWindow()->GetMessageBoxControl());
         ASSERT_NE(box, nullptr);
         ASSERT_EQ(box->boxes.size(), 1u);
         EXPECT_EQ(box->boxes[0].title, "Error");
         EXPECT_EQ(box->boxes[0].text, kRestoreDefaultsFailedMessage);
       }},
      {"a failed push keeps the marks pending",
       [](Quorvan_Meter& meter) {
         const CustomPresets presets(&meter, false);
         ASSERT_TRUE(SavePresetFile(meter, "Preset", presets.GetPresetsFolderPath() + "/0"));
         meter.GetParam(Param::CompressGraphs)->Set(1.0);
         // Done without the limit, so the file ends with a pending record that the failing push
         // has to deal with.
         ASSERT_TRUE(SettingsOf(meter).SaveParameter(Param::CompressGraphs));
       },
       [](Quorvan_Meter& meter) { EXPECT_FALSE(SettingsOf(meter).PushPendingAndClear()); },
       [](Quorvan_Meter& meter) {
         const std::vector<GlobalRecord> records = SettingsOf(meter).ReadRecords();
         ASSERT_FALSE(records.empty());
         // The marks may be cleared only after the presets have been written. Otherwise the value
         // would count as stored and not be offered again.
         EXPECT_EQ(records.back().flag, GlobalSettings::kFlagPending);
         EXPECT_TRUE(SettingsOf(meter).PushPendingAndClear()) << "offered again, and now it goes through";
         EXPECT_EQ(SettingsOf(meter).ReadRecords().back().flag, GlobalSettings::kFlagStored);
       }},
  };
  for (const Row& row : rows)
  {
    SCOPED_TRACE(row.name);
    TempConfigDir config;
    auto meter = std::make_unique<Quorvan_Meter>();
    // The meter wrote this file when it was constructed; without it each row starts with no global
    // file.
    fs::remove(SettingsOf(*meter).GetPath());
    row.arrange(*meter);
    {
      // With a limit of 0 not even the first byte of a regular file can be written. The block
      // lifts the limit before the results are read.
      const FileSizeLimit full(0);
      row.failWhileFull(*meter);
    }
    row.checkAfter(*meter);
  }
}

TEST(GlobalSettingsSharing, AFailedMigrationLeavesTheKeyUnsetAndTheNextStartMigrates)
{
  TempConfigDir config;
  {
    SettingsStore old;
    old.Open(GetSettingsFilePath("Settings", true), true, kSettingsScrambleKey);
    old.SetInt("Settings", "Meter Version", 20503);
    old.SetInt("Settings", "Compress Graphs", 1);
    ASSERT_TRUE(old.Save(true));
  }
  const std::string globalPath = GetSettingsFilePath("Settings-Global", false);
  {
    // Declared outside the limited block, so the meter is constructed while writes fail but
    // inspected after they work again. It is destroyed before the second meter starts.
    std::unique_ptr<Quorvan_Meter> failed;
    {
      const FileSizeLimit full(0);
      failed = std::make_unique<Quorvan_Meter>();
    }
    // Had the key been set in spite of the failed write, it alone would stop the next start from
    // migrating and the old settings would be lost.
    EXPECT_FALSE(failed->GetSettingsStore().HasKey("Settings", "Default Settings Migrated"));
    EXPECT_FALSE(fs::exists(globalPath));
  }
  const auto meter = std::make_unique<Quorvan_Meter>();
  // The second start finds the key unset and no global file, so it migrates from 20503 and applies
  // the legacy value in the same construction.
  EXPECT_EQ(meter->GetSettingsStore().GetInt("Settings", "Default Settings Migrated", -1), 20503);
  EXPECT_EQ(meter->GetParam(Param::CompressGraphs)->Value(), 1.0);
  std::vector<GlobalRecord> records;
  EXPECT_TRUE(GlobalSettings(*meter, GlobalSettingsExcludedParams()).ReadRecordsChecked(records));
}
