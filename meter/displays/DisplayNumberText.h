#pragma once
// The number texts of the readouts, bars and scales. Printed without the C locale's
// LC_NUMERIC (std::to_chars), so a German system still shows "-23.0", not "-23,0".

#include <string>

// value rounded to 0.1 (halves away from zero) and printed with one decimal; a value in
// (-0.05, 0) prints as "-0.0", as "%0.1f" of a negative zero does.
std::string FormatTenths(double value);
// A whole number, "%d".
std::string FormatWhole(long long value);
