#pragma once

#include <cmath>
#include <type_traits>

// A stored history element as it may enter a series: a non-finite real (only a damaged
// or hostile chunk holds one) becomes the series' empty value.
template <typename T>
T Sanitised(T value, T empty)
{
  if constexpr (std::is_floating_point_v<T>)
    return std::isfinite(value) ? value : empty;
  else
    return value;
}
