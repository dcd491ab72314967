// Prints what the global settings cost on the GUI thread with a full "Settings-Global" (one
// record per global parameter): one save of a parameter (every knob drag step does one), the
// load at construction, and a push of every pending value into a folder of presets; then
// two processes saving in a loop at once, each waiting for the other's lock.
// Runs in a temporary settings folder. Options: --saves <n> (default 2000), --presets <n>
// (default 50), --contended-seconds <s> (default 3).
#include "meter/presets/CustomPresets.h"
#include "meter/presets/GlobalSettings.h"
#include "meter/core/ParameterTable.h"
#include "meter/Quorvan_Meter.h"
#include "platform/posix/FileLock.h"

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <memory>
#include <string>
#include <sys/wait.h>
#include <unistd.h>

namespace
{
double Seconds(std::chrono::steady_clock::time_point since)
{
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - since).count();
}
// A child process saving one knob in a loop for `seconds`; writes its count of successful
// and failed saves into the pipe.
pid_t StartContendedSaver(int knob, double seconds, int pipeOut)
{
  const pid_t pid = fork();
  if (pid != 0)
    return pid;
  long counts[2] = {0, 0};
  {
    auto meter = std::make_unique<Quorvan_Meter>();
    const auto start = std::chrono::steady_clock::now();
    for (int i = 0; Seconds(start) < seconds; ++i)
    {
      meter->GetParam(knob)->Set(-20.0 + 0.1 * (i % 400));
      ++counts[GlobalSettings(*meter, GlobalSettingsExcludedParams()).SaveParameter(knob) ? 0 : 1];
    }
  }
  const bool written = write(pipeOut, counts, sizeof counts) == static_cast<ssize_t>(sizeof counts);
  _exit(written ? 0 : 1);
}
} // namespace

int main(int argc, char** argv)
{
  int saves = 2000;
  int presetCount = 50;
  double contendedSeconds = 3.0;
  for (int i = 1; i + 1 < argc; i += 2)
  {
    if (std::strcmp(argv[i], "--saves") == 0)
      saves = std::max(1, std::atoi(argv[i + 1]));
    else if (std::strcmp(argv[i], "--presets") == 0)
      presetCount = std::max(1, std::atoi(argv[i + 1]));
    else if (std::strcmp(argv[i], "--contended-seconds") == 0)
      contendedSeconds = std::max(0.1, std::atof(argv[i + 1]));
  }

  char folderTemplate[] = "/tmp/qv-global-settings-bench-XXXXXX";
  if (mkdtemp(folderTemplate) == nullptr)
  {
    std::perror("mkdtemp");
    return 1;
  }
  const std::string folder = folderTemplate;
  setenv("XDG_CONFIG_HOME", folder.c_str(), 1);
  setenv("HOME", folder.c_str(), 1);

  {
    auto meter = std::make_unique<Quorvan_Meter>();
    GlobalSettings settings(*meter, GlobalSettingsExcludedParams());
    int records = 0;
    for (int index = 0; index < meter->NParams(); ++index)
      if (settings.SaveParameter(index))
        ++records;

    const int knob = Param::InputGainCorrection;
    auto start = std::chrono::steady_clock::now();
    for (int i = 0; i < saves; ++i)
    {
      meter->GetParam(knob)->Set(-20.0 + 0.1 * (i % 400));
      GlobalSettings(*meter, GlobalSettingsExcludedParams()).SaveParameter(knob);
    }
    const double saveSeconds = Seconds(start) / saves;

    // The lock's own share of a save: taking and dropping it, uncontended.
    start = std::chrono::steady_clock::now();
    const std::string globalPath = GlobalSettings(*meter, GlobalSettingsExcludedParams()).GetPath();
    for (int i = 0; i < saves; ++i)
      const FileLock lock(globalPath);
    const double lockSeconds = Seconds(start) / saves;

    start = std::chrono::steady_clock::now();
    const int loads = 50;
    for (int i = 0; i < loads; ++i)
      GlobalSettings(*meter, GlobalSettingsExcludedParams()).Load();
    const double loadSeconds = Seconds(start) / loads;

    const std::string presetsFolder = CustomPresets(meter.get(), false).GetPresetsFolderPath();
    for (int n = 0; n < presetCount; ++n)
      SavePresetFile(*meter, "Preset " + std::to_string(n), presetsFolder + "/" + std::to_string(n));
    start = std::chrono::steady_clock::now();
    GlobalSettings(*meter, GlobalSettingsExcludedParams()).PushPendingToAllPresets();
    const double pushSeconds = Seconds(start);

    std::printf("Settings-Global with %d records (%d bytes of body)\n", records, 8 + 24 * records);
    std::printf("  save of one parameter (a knob drag step): %8.1f us  (mean of %d)\n", saveSeconds * 1e6,
                saves);
    std::printf("  of which the lock, taken and dropped:     %8.1f us  (mean of %d)\n", lockSeconds * 1e6,
                saves);
    std::printf("  load into the parameters and controls:    %8.1f us  (mean of %d)\n", loadSeconds * 1e6,
                loads);
    std::printf("  push of %d pending values into %d presets: %8.1f ms\n", records, presetCount,
                pushSeconds * 1e3);
  }
  {
    int pipes[2][2];
    pid_t savers[2];
    const int knobs[2] = {Param::InputGainCorrection, Param::GraphFillOpacity};
    for (int k = 0; k < 2; ++k)
    {
      if (pipe(pipes[k]) != 0)
      {
        std::perror("pipe");
        return 1;
      }
      savers[k] = StartContendedSaver(knobs[k], contendedSeconds, pipes[k][1]);
    }
    std::printf("two processes saving at once for %.1f s:\n", contendedSeconds);
    for (int k = 0; k < 2; ++k)
    {
      long counts[2] = {0, 0};
      int status = 0;
      waitpid(savers[k], &status, 0);
      if (read(pipes[k][0], counts, sizeof counts) != static_cast<ssize_t>(sizeof counts))
        std::printf("  process %d: no result\n", k + 1);
      else
        std::printf("  process %d: %8.0f saves per second (%ld failed)\n", k + 1, counts[0] / contendedSeconds,
                    counts[1]);
      close(pipes[k][0]);
      close(pipes[k][1]);
    }
  }
  std::error_code error;
  std::filesystem::remove_all(folder, error);
  return 0;
}
