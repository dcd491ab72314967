// Prints "name: value" lines for the CSV table at 0.1 s rows and the log of a 24-hour
// measurement: build and write seconds, and the longest time a second thread, taking the
// plug-in's spin lock in a loop as the audio thread would, waited for it.
#include "bench/support/BenchHistories.h"
#include "meter/Quorvan_Meter.h"
#include "meter/core/ParameterIndex.h"
#include "meter/export/CsvTableExport.h"
#include "meter/export/ExportSource.h"
#include "meter/export/LogReportExport.h"

#include <atomic>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <functional>
#include <memory>
#include <thread>

namespace
{
using Clock = std::chrono::steady_clock;
constexpr int64_t kPositions100Hz = 24 * 3600 * 100;

void Fill(LoudnessMeter& meter)
{
  LoudnessMeter::HistoryRestore engine(meter);
  FillBenchHistories100Hz(engine, 0, kPositions100Hz);
  for (int64_t i = 0; i < kPositions100Hz / 10; ++i)
  {
    engine.momentaryPower.Set(i, 5e-3f);
    engine.shortTermPower.Set(i, 5e-3f);
    engine.integratedDb.Set(i, -23.f);
    engine.loudnessRangeDb.Set(i, 6.f);
    engine.states10.Set(i, 1);
  }
}

// Runs the export while another thread takes and releases the lock; prints both figures.
void Run(const char* name, Quorvan_Meter& meter, const std::function<bool()>& exportOnce)
{
  std::atomic<bool> done{false};
  double longestWaitMs = 0.0;
  std::thread audio([&] {
    while (!done.load())
    {
      const Clock::time_point start = Clock::now();
      meter.GetSpinLock().Lock();
      const double waited = std::chrono::duration<double, std::milli>(Clock::now() - start).count();
      meter.GetSpinLock().Unlock();
      longestWaitMs = std::max(longestWaitMs, waited);
      std::this_thread::sleep_for(std::chrono::microseconds(200));
    }
  });
  const Clock::time_point start = Clock::now();
  const bool ok = exportOnce();
  const double seconds = std::chrono::duration<double>(Clock::now() - start).count();
  done.store(true);
  audio.join();
  std::printf("%s seconds: %.2f\n%s longest lock wait ms: %.3f\n%s written: %s\n", name, seconds, name, longestWaitMs,
              name, ok ? "yes" : "no");
}
} // namespace

int main()
{
  auto meter = std::make_unique<Quorvan_Meter>();
  meter->GetParam(Param::RamUsageSettings)->Set(24);
  meter->ApplyHistoryCapacity();
  Fill(meter->GetEngine());
  const std::filesystem::path folder = std::filesystem::temp_directory_path() / "qv_bench_export";
  std::filesystem::create_directories(folder);
  const AnalysedFileRecord file;
  ExportSource source{*meter, meter->GetEngine(), meter->GetRecalculation(), file, "DEFAULT", "", 0};
  std::printf("history 100 Hz positions: %lld\n", static_cast<long long>(meter->GetEngine().History100HzLength()));

  meter->GetParam(Param::CsvTimeInterval)->Set(0);
  source.exportPath = (folder / "table.csv").string();
  Run("csv 0.1 s", *meter, [&] { return WriteCsv(source); });
  source.exportPath = (folder / "log.csv").string();
  Run("log", *meter, [&] { return WriteDolbyCsv(source); });
  std::filesystem::remove_all(folder);
  return 0;
}
