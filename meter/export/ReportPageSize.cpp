/*
 * Turns the menu choices for resolution, width and density into the report page's pixel size and
 * point count, without keeping any state.
 */
#include "meter/export/ReportPageSize.h"

#include "meter/controls/ExportOptionMenus.h"

#include <algorithm>

ReportPageSize ReportSizeForResolution(int resolution)
{
  static const ReportPageSize kSizes[] = {
      {1280, 1280, 720},   {1920, 1920, 1080}, {2560, 2560, 1080}, {2560, 2560, 1440}, {3440, 3440, 1440},
      {2560, 2560, 1600},  {2880, 2880, 1800}, {3840, 3840, 2160}, {5120, 5120, 2160}, {5120, 5120, 2880},
      {6016, 6016, 3384},  {7680, 7680, 4320}, {15360, 15360, 8640},
  };
  if (resolution < 0 || resolution >= static_cast<int>(std::size(kSizes)))
    return ReportPageSize{};
  return kSizes[resolution];
}

ReportPageSize ExpandReportWidth(ReportPageSize size, int option, std::int64_t recordedPositions)
{
  // Option 0 and options above 20 leave the chosen width, and baseWidth stays as the resolution
  // set it in every case.
  if (option == 0)
    return size;
  if (option == 1)
    size.width = kReportMaxWidth;
  else if (option >= 2 && option <= 11)
  {
    // AUTO widths only widen the page. The limit is applied while the value is still a double, so
    // a very long recording ends at 32000 instead of overflowing int.
    const double wanted = ExportWidthFactor(option) * static_cast<double>(std::max<std::int64_t>(recordedPositions, 0));
    if (wanted > size.width)
      size.width = static_cast<int>(std::min(wanted, static_cast<double>(kReportMaxWidth)));
  }
  else if (option >= 12 && option <= 20)
    size.width = static_cast<int>(ExportWidthFactor(option) * size.width);
  size.width = std::min(size.width, kReportMaxWidth);
  return size;
}

int ReportDensityFactor(int density)
{
  // Density 3 gives 1 << 3 = 8.
  return density >= 0 && density <= 6 ? 1 << density : 1;
}
