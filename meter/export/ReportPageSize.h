#pragma once
// The report page's size in pixels: the chosen resolution, the width option for long
// programmes and the density of graph points.

#include <cstdint>

struct ReportPageSize
{
  int width = 1920;     // image width, after the width option
  int baseWidth = 1920; // the width the resolution chose
  int height = 1080;
};

inline constexpr int kReportMaxWidth = 32000;

// Param::ExportFileResolution: the 13 sizes, 1920 x 1080 for any other value.
ReportPageSize ReportSizeForResolution(int resolution);
// Param::ExportAdjustWidth applied to `size`: `recordedPositions` is the recorded graph length
// in 100 Hz positions (AUTO widths follow it). The height never changes.
ReportPageSize ExpandReportWidth(ReportPageSize size, int option, std::int64_t recordedPositions);
// Param::ExportContentDensity: 1, 2, 4 ... 64 graph points per half unit of width.
int ReportDensityFactor(int density);
