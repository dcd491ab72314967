#pragma once
// Resamples a measurement history to one value per second of the log: the value a given delay
// before each line's time, or the maximum or the count above a threshold of the second's values.

#include "common/Formatting.h"

#include <algorithm>
#include <cstdint>
#include <vector>

struct LogSeriesSampler
{
  double delay = 0.0; // seconds subtracted from each line's time
  int64_t rate = 100; // values per second of the source
  double fill = 0.0;  // the value outside the source; the start of a count

  // Lines for seconds a to b (none when b < a), each at that second plus the fraction x.
  // length: the source's published length; values at or beyond it count as outside.
  template <typename History, typename Out>
  void SamplePoints(const History& history, int64_t length, std::vector<Out>& out, double x, int64_t a,
                    int64_t b) const
  {
    out.clear();
    for (int64_t line = 0; a + line <= b; ++line)
    {
      const int64_t index = Index(x, a + line);
      out.push_back(index >= 0 && index < length ? static_cast<Out>(history.Get(index)) : static_cast<Out>(fill));
    }
  }
  // The maximum of fill and the second's values.
  template <typename History>
  void SampleWindowMaxima(const History& history, int64_t length, std::vector<float>& out, double x, int64_t a,
                          int64_t b) const
  {
    out.clear();
    for (int64_t line = 0; a + line <= b; ++line)
    {
      const int64_t index = Index(x, a + line);
      double best = fill;
      for (int64_t i = std::max<int64_t>(index, 0); i < index + rate && i < length; ++i)
        best = std::max(best, static_cast<double>(history.Get(i)));
      out.push_back(static_cast<float>(best));
    }
  }
  // fill plus the number of the second's values that round (to 0.1) above the threshold.
  template <typename History>
  void CountPeaks(const History& history, int64_t length, std::vector<int>& out, double x, int64_t a, int64_t b,
                  double threshold) const;

  int64_t Index(double x, int64_t second) const;
};

template <typename History>
void LogSeriesSampler::CountPeaks(const History& history, int64_t length, std::vector<int>& out, double x, int64_t a,
                                  int64_t b, double threshold) const
{
  out.clear();
  for (int64_t line = 0; a + line <= b; ++line)
  {
    const int64_t index = Index(x, a + line);
    int count = static_cast<int>(fill);
    for (int64_t i = std::max<int64_t>(index, 0); i < index + rate && i < length; ++i)
      if (RoundToOneDecimal(history.Get(i)) > threshold)
        ++count;
    out.push_back(count);
  }
}
