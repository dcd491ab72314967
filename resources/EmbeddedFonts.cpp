/*
 * Gives access to font files built into the program, singly by name or as a group. Function-local
 * statics hold records that point at byte arrays defined elsewhere, and FindEmbeddedFont searches
 * them. What is handed out refers to static storage, so callers must not free it.
 */
#include "resources/EmbeddedFonts.h"

#include <array>

namespace qv_resources_data
{
// Generated at build time by embed_file.cmake.
extern const unsigned char open_sans_regular[];
// The arrays are declared without a bound, so sizeof cannot be applied to them here and the length
// needs its own symbol.
extern const std::size_t open_sans_regular_size;
extern const unsigned char open_sans_semibold[];
extern const std::size_t open_sans_semibold_size;
extern const unsigned char open_sans_semibold_italic[];
extern const std::size_t open_sans_semibold_italic_size;
extern const unsigned char open_sans_bold[];
extern const std::size_t open_sans_bold_size;
extern const unsigned char open_sans_extrabold[];
extern const std::size_t open_sans_extrabold_size;
extern const unsigned char press_start_2p[];
extern const std::size_t press_start_2p_size;
} // namespace qv_resources_data

namespace
{

using namespace qv_resources_data;

// The sizes are defined in other translation units, so the tables are filled at first use.
const std::array<EmbeddedFont, 5>& OpenSansTable()
{
  static const std::array<EmbeddedFont, 5> table{{
      {"OpenSans-Regular", open_sans_regular, open_sans_regular_size},
      {"OpenSans-SemiBold", open_sans_semibold, open_sans_semibold_size},
      {"OpenSans-SemiBoldItalic", open_sans_semibold_italic, open_sans_semibold_italic_size},
      {"OpenSans-Bold", open_sans_bold, open_sans_bold_size},
      {"OpenSans-ExtraBold", open_sans_extrabold, open_sans_extrabold_size},
  }};
  return table;
}

} // namespace

std::span<const EmbeddedFont> EmbeddedOpenSansFonts()
{
  return OpenSansTable();
}

const EmbeddedFont& EmbeddedPixelFont()
{
  static const EmbeddedFont font{"PressStart2P", press_start_2p, press_start_2p_size};
  return font;
}

// Names are compared by exact content, case included. The pixel font is checked separately because
// the table does not hold it; an unknown name gives null.
const EmbeddedFont* FindEmbeddedFont(std::string_view name)
{
  for (const EmbeddedFont& font : OpenSansTable())
    if (name == font.name)
      return &font;
  const EmbeddedFont& pixel = EmbeddedPixelFont();
  return name == pixel.name ? &pixel : nullptr;
}
