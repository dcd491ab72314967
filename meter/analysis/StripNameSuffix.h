#pragma once

#include <string>

// path with as many characters cut from the end of its name (before the extension) as suffix
// has; the extension stays ("song_L.wav", "L" gives "song_.wav"). The cut characters are not
// compared with suffix; an empty suffix leaves path as it is.
std::string StripNameSuffix(const std::string& path, const std::string& suffix);
