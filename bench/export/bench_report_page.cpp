// The report page of a 24-hour measurement (or of the hours given as the argument): seconds and
// peak memory per page, at 3840 x 2160 and at 32000 x 8640, as PNG and as PDF. The panels draw
// a fixed number of points per unit of width, so the time should follow the page's pixels and
// not the history's length.
#include "bench/support/BenchHistories.h"
#include "meter/Quorvan_Meter.h"
#include "meter/core/ParameterIndex.h"
#include "meter/export/ReportPage.h"

#include <sys/resource.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <thread>

namespace
{
double PeakMegabytes()
{
  rusage usage{};
  getrusage(RUSAGE_SELF, &usage);
  return usage.ru_maxrss / 1024.0;
}
} // namespace

int main(int argc, char** argv)
{
  const long hours = argc > 1 ? std::clamp(std::strtol(argv[1], nullptr, 10), 1L, 24L) : 24L;
  auto meter = std::make_unique<Quorvan_Meter>();
  meter->GetParam(Param::RamUsageSettings)->Set(static_cast<double>(hours));
  meter->ApplyHistoryCapacity();
  const std::int64_t positions = hours * 3600LL * 100;
  {
    LoudnessMeter::HistoryRestore engine(meter->GetEngine());
    FillBenchHistories100Hz(engine, 0, positions);
  }
  meter->GetParam(Param::ExportContent)->Set(6);
  std::printf("history_positions: %lld\n", static_cast<long long>(meter->GetEngine().History100HzLength()));
  std::printf("memory_before_pages_mb: %.1f\n", PeakMegabytes());
  const std::filesystem::path folder = std::filesystem::temp_directory_path() / "qv_bench_report_page";
  std::filesystem::create_directories(folder);
  struct Page { const char* name; int width, height, type; };
  for (const Page& p : {Page{"3840x2160_pdf", 3840, 2160, 0}, Page{"3840x2160_png", 3840, 2160, 1},
                        Page{"32000x8640_pdf", 32000, 8640, 0}, Page{"32000x8640_png", 32000, 8640, 1}})
  {
    ReportPage page(*meter, meter->GetEngine());
    page.size = {p.width, p.width, p.height};
    page.exportPath = (folder / (std::string(p.name) + (p.type == 0 ? ".pdf" : ".png"))).string();
    // The audio thread's view: the longest wait for the plug-in's lock while the page is made.
    std::atomic<bool> drawing{true};
    double longestWaitMs = 0.0;
    std::thread audio([&] {
      while (drawing.load())
      {
        const auto asked = std::chrono::steady_clock::now();
        meter->GetSpinLock().Lock();
        const double waited = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - asked).count();
        meter->GetSpinLock().Unlock();
        longestWaitMs = std::max(longestWaitMs, waited);
        std::this_thread::sleep_for(std::chrono::microseconds(200));
      }
    });
    const auto start = std::chrono::steady_clock::now();
    const bool written = page.WriteImageFile(p.type);
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    drawing = false;
    audio.join();
    std::printf("page_%s_longest_lock_wait_ms: %.3f\n", p.name, longestWaitMs);
    std::printf("page_%s_seconds: %.3f%s\n", p.name, seconds, written ? "" : " (failed)");
    std::printf("page_%s_peak_memory_mb: %.1f\n", p.name, PeakMegabytes());
  }
  std::filesystem::remove_all(folder);
  return 0;
}
