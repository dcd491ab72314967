#pragma once
// The font files built into the program, under the names the editor registers them with.

#include <cstddef>
#include <span>
#include <string_view>

struct EmbeddedFont
{
  const char* name;          // registration name, e.g. "OpenSans-SemiBold"
  const unsigned char* data; // the whole font file; lives as long as the program
  std::size_t size;          // bytes
};

// The five Open Sans cuts in registration order: Regular, SemiBold, SemiBoldItalic, Bold, ExtraBold.
std::span<const EmbeddedFont> EmbeddedOpenSansFonts();

// The pixel font of the hidden game, "PressStart2P".
const EmbeddedFont& EmbeddedPixelFont();

// Any embedded font by its registration name; null when there is none of that name.
const EmbeddedFont* FindEmbeddedFont(std::string_view name);
