#pragma once
// Text helpers for paths and lines: recovering a file path from dropped text,
// and splitting and joining text.

#include <string>
#include <vector>

// The text between the first `startMarker` and the next `endCharacter` behind
// it, with every "%20" read as a blank (no other escape is decoded); the whole
// text when either is not found.
std::string ExtractBetween(const std::string& text, const std::string& startMarker, char endCharacter);

// One file path that can be opened for reading, taken from what a drag source
// delivered (a plain path, or HTML with a file link); the text itself when none
// is found. Only regular files count: anything else (a FIFO, a device) is
// checked with stat and never opened, so a drop cannot block.
std::string ExtractDroppedFilePaths(const std::string& text);

// True when the path names a regular file this process can open for reading.
bool CanOpenFileForReading(const std::string& path);

// The lines with "\n" between them and none at the end.
std::string JoinLines(const std::vector<std::string>& lines);
// Cut at each "\n"; a final "\n" adds no empty line; the empty text gives none.
std::vector<std::string> SplitLines(const std::string& text);
// Cut at each occurrence of `delimiter` (which must not be empty; an empty
// delimiter gives the whole text as one piece). The empty text gives one
// empty piece.
std::vector<std::string> SplitString(const std::string& text, const std::string& delimiter);
