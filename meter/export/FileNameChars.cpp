/*
 * Deletes the refused characters from a name in place, keeping the rest in order.
 */
#include "meter/export/FileNameChars.h"

#include <algorithm>
#include <cstring>

void RemoveInvalidFileNameChars(std::string& name)
{
  // strchr also matches its string's terminator, so a zero byte needs its own test to stay.
  name.erase(std::remove_if(name.begin(), name.end(),
                            [](char c) { return c != '\0' && std::strchr(kInvalidFileNameChars, c) != nullptr; }),
             name.end());
}
