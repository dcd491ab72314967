/*
 * Turns a line's second, fraction and delay into a history position, possibly negative.
 */
#include "meter/export/LogSeriesSampler.h"

#include <cmath>

int64_t LogSeriesSampler::Index(double x, int64_t second) const
{
  const double r = static_cast<double>(rate);
  return rate * second + static_cast<int64_t>(std::trunc(r * x)) - static_cast<int64_t>(std::trunc(r * delay));
}
