#pragma once
// Lookup of installed font files by family name (through fontconfig) and the system families
// that back the embedded fonts for characters they lack.

#include <array>
#include <cstdint>
#include <string>
#include <vector>

struct SystemFontFile
{
  std::string familyName;              // as asked
  std::string filePath;                // UTF-8
  std::vector<std::uint8_t> fileBytes; // the whole file
  std::int32_t faceIndex = 0;          // face within a collection file
};

// Finds the regular (weight 400, normal width, upright) face of an installed family and reads
// its file. Throws std::runtime_error:
//   "Font family not found: <name>" when no installed family has that name (fontconfig's
//       substitutes do not count);
//   "HRESULT failed" when fontconfig cannot be initialised or matches nothing;
//   "Selected font has no accessible file URL on this system" when the match has no file;
//   "CreateFileW failed", "GetFileSizeEx failed or size invalid", "ReadFile failed or partial read"
//       when the file cannot be opened, has no size, or cannot be read whole.
SystemFontFile FindSystemFontFile(const std::string& familyName);

// Families tried, in this order, for characters the embedded fonts lack: CJK (one Pan-CJK
// collection covers Japanese, Korean and both Chinese scripts), Latin/Greek/Cyrillic, wide
// symbol and script coverage, Thai.
inline constexpr std::array<const char*, 4> kFallbackFontFamilies = {
    "Noto Sans CJK JP",
    "Noto Sans",
    "DejaVu Sans",
    "Loma",
};
