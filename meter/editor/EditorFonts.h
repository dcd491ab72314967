#pragma once
// The fonts the meter's editor draws with: the embedded Open Sans cuts and the pixel font, and
// the system families tried as fallbacks for text those cannot draw.

#include <array>

class IGraphics;

struct FontSetup
{
  bool registered = false;
  // Looked up in this order when a context first meets characters the embedded fonts lack.
  std::array<const char*, 6> fallbackFamilies{"Yu Gothic UI",       "Malgun Gothic", "Microsoft YaHei",
                                              "Microsoft JhengHei", "Segoe UI",      "Leelawadee UI"};
};

// Registers the five Open Sans cuts, then "PressStart2P", with the editor from their embedded
// data; once per font set (a second call does nothing).
void RegisterEmbeddedFonts(IGraphics& graphics, FontSetup& setup);
