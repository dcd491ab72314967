// What keeping the meter's whole editor live costs: the editor the plug-in builds, over an
// in-memory window at 1390 x 630 with the default parameters, fed a stereo programme at 48 kHz.
// Each 6 ms of audio is processed between two display ticks and not counted; the editor's timer
// tick (the redraw check and the paint) runs as fast as it can on a manual clock, and the CPU
// time of this thread in those ticks is summed. Then whole frames are painted.
//   editor_live [--seconds S]   (20 by default)
//               [--page NAME]   with an in-editor window open on that page (export, export-range,
//                               export-content, export-dolby-csv); the window's own slides are
//                               measured too
// Prints, for GUI scale 1 and then 2: "scale: N", cpu_ms_per_display_second,
// full_frame_ms_median, full_frame_ms_p99; with a page also "page: NAME" first and
// slide_cpu_ms_per_display_second: the window closed and opened again, sliding out and in, every
// 0.6 s.
#include "WDL/IPlug/graphics/IGraphicsResize.h"
#include "WDL/IPlug/graphics/IGraphicsWin.h"
#include "common/LiveProgramme.h"
#include "meter/Quorvan_Meter.h"
#include "meter/editor/WindowPageNames.h"
#include "platform/HeadlessWindow.h"
#include "platform/ManualEventLoop.h"
#include "platform/NoWindowDesktop.h"
#include "platform/PlatformServices.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace
{
constexpr double kRate = 48000.0;
constexpr int kTickMs = 6;
constexpr int kFramesPerTick = 288; // 6 ms at 48 kHz
constexpr int kFullFrames = 100;

double ThreadCpuMs()
{
  timespec t{};
  clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
  return static_cast<double>(t.tv_sec) * 1000.0 + static_cast<double>(t.tv_nsec) / 1e6;
}

double Percentile(std::vector<double> v, double p)
{
  std::sort(v.begin(), v.end());
  const std::size_t i = std::min(v.size() - 1, static_cast<std::size_t>(p * static_cast<double>(v.size())));
  return v[i];
}

// The platform of one editor: a manual clock and loop, dialogs that answer as without a window,
// and in-memory windows.
struct BenchPlatform
{
  ManualClock clock;
  ManualEventLoop loop{&clock};
  NoWindowDesktop desktop;
  SystemFontLocator fonts;

  PlatformServices Services()
  {
    PlatformServices services;
    services.loop = &loop;
    services.clock = &clock;
    services.desktop = &desktop;
    services.fonts = &fonts;
    services.makeWindow = [](WindowSink& sink) { return std::unique_ptr<Window>(std::make_unique<HeadlessWindow>(sink)); };
    return services;
  }
};

void Run(float scale, double seconds, const std::optional<WindowPage>& page)
{
  BenchPlatform platform;
  auto meter = std::make_unique<Quorvan_Meter>(QuorvanInstanceInfo(), platform.Services());
  meter->SetInputChannelConnections(0, meter->NInChannels(), false);
  meter->SetInputChannelConnections(0, 2, true);
  meter->SetOutputChannelConnections(0, meter->NOutChannels(), false);
  meter->SetOutputChannelConnections(0, 2, true);
  meter->SetSampleRate(kRate);
  meter->Reset();

  auto* editor = dynamic_cast<IGraphicsWin*>(meter->GetEditorWindow());
  IGraphicsResize* resize = IGraphicsResize::FromPlug(meter.get());
  if (editor == nullptr || resize == nullptr || editor->OpenWindow(nullptr) == nullptr)
  {
    std::fprintf(stderr, "editor_live: the editor did not open\n");
    std::exit(1);
  }
  resize->SetWindowSize(1390.f, 630.f);
  resize->SetGUIScale(scale);
  resize->StoreSize();

  std::vector<double> left(kFramesPerTick), right(kFramesPerTick);
  std::vector<double> outLeft(kFramesPerTick), outRight(kFramesPerTick);
  std::vector<double*> inputs(static_cast<std::size_t>(meter->NInChannels()), left.data());
  std::vector<double*> outputs(static_cast<std::size_t>(meter->NOutChannels()), outLeft.data());
  inputs[1] = right.data();
  outputs[1] = outRight.data();
  LiveProgramme programme(kRate);
  // The window opens as from a state load and has faded in before the count starts.
  if (page)
  {
    meter->SetParamValue(page->pageParam, page->page, kParamSourceStateLoad);
    meter->SetParamValue(page->windowParam, 1, kParamSourceStateLoad);
    for (int tick = 0; tick < 100; ++tick)
      platform.loop.AdvanceMs(kTickMs);
  }

  const int ticks = static_cast<int>(seconds * 1000.0 / kTickMs);
  // The CPU time of `ticks` display ticks; with `slideEvery` > 0 the window closes and opens
  // again, from the editor, every that many ticks.
  auto measure = [&](int slideEvery) {
    double cpuMs = 0.0;
    for (int tick = 0; tick < ticks; ++tick)
    {
      programme.Fill(left.data(), right.data(), kFramesPerTick);
      meter->ProcessBlock(inputs.data(), outputs.data(), kFramesPerTick);
      const double before = ThreadCpuMs();
      if (slideEvery > 0 && tick % slideEvery == 0)
        meter->SetParamValue(page->windowParam, (tick / slideEvery) % 2 == 0 ? 0 : 1, kParamSourceEditor);
      platform.loop.AdvanceMs(kTickMs);
      cpuMs += ThreadCpuMs() - before;
    }
    return cpuMs / (ticks * kTickMs / 1000.0);
  };
  const double cpuPerSecond = measure(0);

  // Whole frames: every control drawn into the whole window.
  const int width = editor->GetWindowPixelWidth();
  const int height = editor->GetWindowPixelHeight();
  std::vector<double> full;
  for (int i = 0; i < kFullFrames; ++i)
  {
    editor->SetAllControlsDirty(false);
    const auto t0 = std::chrono::steady_clock::now();
    editor->OnExpose(0, 0, width, height);
    full.push_back(std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - t0).count());
  }

  std::printf("scale: %g\n", static_cast<double>(scale));
  std::printf("cpu_ms_per_display_second: %.2f\n", cpuPerSecond);
  std::printf("full_frame_ms_median: %.3f\n", Percentile(full, 0.5));
  std::printf("full_frame_ms_p99: %.3f\n", Percentile(full, 0.99));
  if (page)
    std::printf("slide_cpu_ms_per_display_second: %.2f\n", measure(100));
  std::fflush(stdout);
}
} // namespace

int main(int argc, char** argv)
{
  double seconds = 20.0;
  std::optional<WindowPage> page;
  for (int i = 1; i + 1 < argc; ++i)
    if (std::strcmp(argv[i], "--seconds") == 0)
      seconds = std::atof(argv[i + 1]);
    else if (std::strcmp(argv[i], "--page") == 0)
    {
      page = FindWindowPage(argv[i + 1]);
      if (!page)
      {
        std::fprintf(stderr, "editor_live: --page takes one of %s\n", NamedWindowPages().c_str());
        return 2;
      }
      std::printf("page: %s\n", argv[i + 1]);
    }
  if (!(seconds > 0.0))
  {
    std::fprintf(stderr, "editor_live: --seconds takes a positive number\n");
    return 2;
  }
  for (float scale : {1.f, 2.f})
    Run(scale, seconds, page);
  return 0;
}
