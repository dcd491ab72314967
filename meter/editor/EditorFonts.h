#pragma once
// The fonts the meter's editor draws with: the embedded Open Sans cuts and the pixel font, and
// the system families registered as their fallbacks once some text needs characters they lack.

#include "qgraphics/qg_system_fonts.h"

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

class IGraphics;

// One font to register: embedded data (path empty) or a file.
struct FontListEntry
{
  std::string name;
  const void* data = nullptr;
  int size = 0;
  std::string path;
  int faceIndex = 0;
};

// The system families that back the embedded fonts, looked up once.
struct FallbackFontRegistry
{
  // Tried in this order; a family that is not installed is skipped.
  std::vector<std::string> families{kFallbackFontFamilies.begin(), kFallbackFontFamilies.end()};
  std::vector<SystemFontFile> found;
  bool lookedUp = false;
  bool registered = false;
  // The lookup (replaceable for tests); throws when a family is not found.
  std::function<SystemFontFile(const std::string&)> find = &FindSystemFontFile;
  // How many lookups ran.
  int lookups = 0;

  void LoadSystemFonts();
  // The found fonts as font list entries: their files and faces (the file bytes are not kept).
  std::vector<FontListEntry> ToFontList() const;
};

struct FontSetup
{
  bool registered = false;
  FallbackFontRegistry fallbacks;
};

// The five Open Sans cuts in registration order.
std::vector<FontListEntry> MakeEmbeddedFontList();
// Registers the five Open Sans cuts, then "PressStart2P", with the editor from their embedded
// data; once per font set (a second call does nothing).
void RegisterEmbeddedFonts(IGraphics& graphics, FontSetup& setup);
// Registers every found system font as a fallback of every embedded cut, once per registry.
void RegisterFallbackFonts(IGraphics& graphics, FallbackFontRegistry& registry);
