#pragma once
// The operating-system text sent as the "os" value of the update check:
// "Linux-" + the kernel release + " " + the distribution's PRETTY_NAME from
// os-release, for example "Linux-6.1.0-18-amd64 Debian GNU/Linux 12 (bookworm)".
// It holds blanks and may hold any character: URL-encode it (UrlEncode in
// Formatting.h) wherever it is sent.

#include <string>

// Never fails: "Linux-Unknown " when the kernel release cannot be had; just
// "Linux-" + release when no os-release file names the distribution.
// (The name is the one every caller knows the update check's field by.)
std::string GetWindowsVersionString();

// The pieces, apart for tests: the text from a release and an os-release body.
std::string FormatSystemVersionString(const std::string& kernelRelease, const std::string& osReleaseText);
// PRETTY_NAME of an os-release body with its quoting removed; empty when absent.
std::string ParseOsReleasePrettyName(const std::string& osReleaseText);
