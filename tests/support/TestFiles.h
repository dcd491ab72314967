#pragma once

#include <filesystem>
#include <string>

// A whole file's bytes, or an empty text when it cannot be read.
std::string ReadTestFile(const std::filesystem::path& path);
// Replaces the file's content with exactly these bytes.
void WriteTestFile(const std::filesystem::path& path, const std::string& bytes);
