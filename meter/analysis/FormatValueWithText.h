#pragma once

#include <string>

// One number and one text put into a printf format ("add %.1f LU\n", "%.1f %s\n"), with "." as
// the decimal separator whatever the process locale. The format may hold "%%", one
// floating-point conversion and, after it, one "%s"; any other conversion, or a failure of the
// formatting itself, throws std::runtime_error("Error during formatting.").
std::string FormatValueWithText(const std::string& format, double value, const std::string& text);
