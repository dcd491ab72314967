#pragma once
// The CSV table export: name/value rows (version, date, time codes, preset, readouts, source)
// and one row per time step of the momentary, short-term, dynamics and true-peak histories.

#include "meter/export/CsvColumns.h"

#include <algorithm>
#include <cstdint>
#include <vector>

struct ExportSource;

// Seconds per row of the row-interval setting (integer part): 0.1, 0.4, 1, 3, 5, 10, 30, 60;
// any other value 1.
double CsvRowInterval(int setting);
// count values of a history from `first`, spread over n rows: the maximum of each row's window
// when a row covers more than one position, else the position below the row's start. All 0
// when there is nothing to sample or the history holds fewer than first + count values.
template <typename History>
std::vector<float> SampleHistoryRows(const History& history, int64_t first, int64_t count, int64_t n);

CsvColumns BuildCsvTable(const ExportSource& source);
// Builds the table and writes it at the source's export path; false when it was not written.
bool WriteCsv(const ExportSource& source);

template <typename History>
std::vector<float> SampleHistoryRows(const History& history, int64_t first, int64_t count, int64_t n)
{
  std::vector<float> out(static_cast<size_t>(std::max<int64_t>(n, 0)), 0.0f);
  if (n <= 0 || count <= 0 || first < 0 || history.Length() < first + count)
    return out;
  const double step = static_cast<double>(count) / static_cast<double>(n);
  for (int64_t k = 0; k < n; ++k)
  {
    const double p = static_cast<double>(k) * step;
    const int64_t from = static_cast<int64_t>(p);
    if (step > 1.0)
    {
      const int64_t to = std::min(count, static_cast<int64_t>(p + step));
      float best = history.Get(first + from);
      for (int64_t j = from + 1; j < to; ++j)
        best = std::max(best, history.Get(first + j));
      out[static_cast<size_t>(k)] = best;
    }
    else
    {
      out[static_cast<size_t>(k)] = history.Get(first + std::min(from, count - 1));
    }
  }
  return out;
}
