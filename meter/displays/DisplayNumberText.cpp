/*
 * Formats numbers into stack buffers and copies out just the characters written, since
 * std::to_chars adds no terminating zero.
 */
#include "meter/displays/DisplayNumberText.h"

#include "common/Formatting.h"

#include <charconv>
#include <cmath>

std::string FormatTenths(double value)
{
  if (!std::isfinite(value))
    return std::isnan(value) ? "nan" : (value < 0 ? "-inf" : "inf");
  // The largest double takes 309 digits plus sign, point and one decimal.
  char buffer[400];
  const auto result = std::to_chars(buffer, buffer + sizeof buffer, RoundToOneDecimal(value),
                                    std::chars_format::fixed, 1);
  return std::string(buffer, result.ptr);
}

std::string FormatWhole(long long value)
{
  char buffer[24];
  const auto result = std::to_chars(buffer, buffer + sizeof buffer, value);
  return std::string(buffer, result.ptr);
}
