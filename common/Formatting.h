#pragma once
// Formatting and lookup functions whose exact outputs are stored, sent or shown.

#include <cstdint>
#include <string>

// x * 10 rounded to the nearest integer (halves away from zero), then / 10.
double RoundToOneDecimal(double x);
// "January" .. "December" for 1 .. 12, else "Error".
std::string GetMonthName(int month);
// The current local time ("%X") and date ("%m/%d/%Y"), in the C locale's form whatever the
// process locale.
std::string CurrentTimeString();
std::string CurrentDateString();
// The factor of the text-size setting: 1.05 .. 1.5 for 1 .. 8, else 1.0.
double TextSizeFactor(int index);
// The window length of a graph, in 100 Hz steps (units of 10 ms, the history's
// resolution; 8,640,000 steps are 24 h): explicitSeconds x 100 when it is above
// 0, else from the time-span index.
int GraphTimeSpan(int index, int explicitSeconds);
// "45 sec", "1m 30s", "1h 0m 5s", "5 min", "2h 30m", "1 hrs"; "ERROR" when under
// a second or negative.
std::string FormatCentiseconds(int centiseconds);
// A duration in whole seconds (truncated toward zero): "59s", "1m 1s", "2m", "1h 2m", "1h";
// once there is an hour part the seconds are dropped (3605 gives "1h 0m"). The sign goes on the
// leading number ("-1s", "-1m 30s"). Not a number gives "0s"; beyond the int range is held at it.
std::string FormatDuration(double seconds);
// "hh:mm:ss" of |seconds|, hours not wrapped at 24, "-" in front of a negative time.
std::string FormatClockTime(int64_t seconds);
// Percent-encodes everything but the unreserved characters of URIs
// (A-Z a-z 0-9 - . _ ~), for values placed in a query string.
std::string UrlEncode(const std::string& text);

// Numbers a control shows, offers for typing or reads back, independent of the process locale
// (a host may set LC_NUMERIC to a comma-decimal locale): "." is always the decimal separator
// and no digit grouping is used.
// value with exactly `decimals` digits after the point (0 to 17), rounded to nearest; "-0.0"
// is written "0.0". Not a number gives "nan", infinities "inf" and "-inf".
std::string FormatFixed(double value, int decimals);
// The integer in decimal.
std::string FormatInteger(long long value);
// The readouts' text: value rounded to 0.1 (halves away from zero) and printed with one
// decimal, locale-independent; a value in (-0.05, 0) prints as "-0.0", as "%0.1f" of a
// negative zero does.
std::string FormatTenths(double value);
// A number typed or stored as text: optional blanks, an optional sign ("+" or "-"), digits with
// an optional "." part or an exponent, optional blanks. False (out untouched) for anything else,
// a "," decimal separator included.
bool ParseNumber(const std::string& text, double& out);
