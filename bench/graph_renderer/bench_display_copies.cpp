// The display copies' side of the live editor: one sync while 6 ms of new data arrive, with an
// hour and with 24 hours of history (only the new positions are copied, so the two match), and
// how long the A/B swap holds the plug-in's lock with those histories.
#include "bench/support/SyntheticHistory.h"
#include "meter/Quorvan_Meter.h"
#include "meter/displays/DisplayBuffers.h"
#include "meter/editor/MeterDisplayLinks.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <memory>
#include <vector>

namespace
{
using Clock = std::chrono::steady_clock;

double Median(std::vector<double> v)
{
  std::sort(v.begin(), v.end());
  return v[v.size() / 2];
}

void Fill(LoudnessMeter& meter, int64_t from, int64_t to) { FillSyntheticHistory(meter, from, to); }

void Measure(const char* label, int64_t positions)
{
  auto meter = std::make_unique<Quorvan_Meter>();
  meter->GetParam(Param::RamUsageSettings)->Set(24);
  meter->ApplyHistoryCapacity();
  LoudnessMeter& engine = meter->GetEngine();
  Fill(engine, 0, positions);
  DisplayLinks links = MakeDisplayLinks(*meter);
  Clock::time_point lockStart;
  double lockMs = 0.0;
  const auto write = links.writeState;
  const auto read = links.readState;
  links.writeState = [&](StateChunk& chunk, bool force) {
    lockStart = Clock::now();
    write(chunk, force);
  };
  links.readState = [&](StateChunk& chunk, int position) {
    const int result = read(chunk, position);
    lockMs = std::chrono::duration<double, std::milli>(Clock::now() - lockStart).count();
    return result;
  };
  DisplayBuffers copies;
  copies.SetLinks(links);
  copies.Sync(); // the first sync copies everything
  // 6 ms of data per tick: 0.6 positions.
  std::vector<double> times;
  int64_t end = positions;
  for (int tick = 0; tick < 3000; ++tick)
  {
    const int64_t next = positions + (tick + 1) * 6 / 10;
    Fill(engine, end, next);
    end = next;
    const auto t0 = Clock::now();
    copies.Sync();
    times.push_back(std::chrono::duration<double, std::milli>(Clock::now() - t0).count());
  }
  std::printf("display_update_ms_%s: %.4f\n", label, Median(times));
  // A then B: the hour is written into A, B (empty) read; the lock is held from the write to the read.
  meter->GetParam(Param::StateAB)->Set(1);
  copies.RequestABSwap();
  copies.Sync();
  std::printf("ab_swap_lock_ms_%s: %.1f\n", label, lockMs);
}
} // namespace

int main()
{
  Measure("1h", 360000);
  Measure("24h", 8640000);
  return 0;
}
