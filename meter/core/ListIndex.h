#pragma once

#include <cmath>

// The entry of a list of `count` entries that an index parameter selects: the integer part of
// its value, clamped to the list. Automation or an old state can hold any value of the
// parameter's range (page parameters run to 1000), and a list must never be read past its end.
inline int ListIndex(double value, int count)
{
  if (count < 1 || !(value >= 1.0))
    return 0;
  const double whole = std::trunc(value);
  return whole >= static_cast<double>(count - 1) ? count - 1 : static_cast<int>(whole);
}
