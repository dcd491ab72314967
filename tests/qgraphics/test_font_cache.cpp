// Fonts of the drawing layer: the per-context font cache, embedded fonts, fallback links and the
// lookup of installed families through fontconfig.

#include "resources/EmbeddedFonts.h"
#include "qgraphics/FontFileInfo.h"
#include "qgraphics/qg_font_cache.h"
#include "qgraphics/qg_system_fonts.h"

#include <ft2build.h>
#include FT_FREETYPE_H

#include <gtest/gtest.h>

#include <stdexcept>
#include <string>

namespace
{

// The tests load fonts into a qg_font_cache from memory and from files, then check the indices,
// names and FreeType faces it hands back. Indices count up from 0 in the order of loading, a
// repeated name returns the existing index, and a failed load returns -1 without using one up. The
// system font tests depend on families installed on the machine, which fontconfig locates. This
// helper turns the lookup's exception into its message, so a successful lookup yields "(no error)"
// and fails the comparison.
std::string FindErrorOf(const std::string& family)
{
  try
  {
    FindSystemFontFile(family);
  }
  catch (const std::runtime_error& e)
  {
    return e.what();
  }
  return "(no error)";
}

} // namespace

TEST(FontCache, EveryEmbeddedFontLoadsUnderItsRegistrationName)
{
  qg_font_cache cache;
  int expected = 0;
  auto fonts = EmbeddedOpenSansFonts();
  ASSERT_EQ(fonts.size(), 5u);
  const char* const names[] = {"OpenSans-Regular", "OpenSans-SemiBold", "OpenSans-SemiBoldItalic",
                               "OpenSans-Bold", "OpenSans-ExtraBold"};
  for (std::size_t i = 0; i < fonts.size(); ++i)
  {
    EXPECT_STREQ(fonts[i].name, names[i]);
    // The running counter proves that each font gets the next index and that none is taken for a
    // duplicate.
    EXPECT_EQ(cache.add_from_memory(fonts[i].name, fonts[i].data, fonts[i].size), expected++)
        << fonts[i].name;
  }
  const EmbeddedFont& pixel = EmbeddedPixelFont();
  EXPECT_STREQ(pixel.name, "PressStart2P");
  EXPECT_EQ(cache.add_from_memory(pixel.name, pixel.data, pixel.size), expected++);

  // The cache is searched by registration name, while family_name and style_name come from the
  // font file itself and are spelled differently.
  const qg_font_entry& semibold = cache.entry(cache.find("OpenSans-SemiBold"));
  ASSERT_NE(semibold.ft_face, nullptr);
  EXPECT_STREQ(semibold.ft_face->family_name, "Open Sans");
  EXPECT_STREQ(semibold.ft_face->style_name, "Semibold");
  EXPECT_NE(semibold.font_face, nullptr);
  EXPECT_TRUE(semibold.path.empty());
  // The entry points at the caller's bytes, so they have to stay in place for as long as the cache
  // uses the face.
  EXPECT_EQ(semibold.data, fonts[1].data); // not copied
  EXPECT_STREQ(cache.entry(cache.find("PressStart2P")).ft_face->family_name, "Press Start 2P");

  // The default control style names a font that is never registered.
  EXPECT_EQ(FindEmbeddedFont("Roboto-Regular"), nullptr);
  EXPECT_EQ(cache.find("Roboto-Regular"), -1);
}

TEST(FontCache, AddingAFontTwiceLoadsItOnce)
{
  qg_font_cache cache;
  const EmbeddedFont* bold = FindEmbeddedFont("OpenSans-Bold");
  ASSERT_NE(bold, nullptr);
  const int first = cache.add_from_memory("OpenSans-Bold", bold->data, bold->size);
  EXPECT_EQ(first, 0);
  const FT_Face face = cache.entry(first).ft_face;
  EXPECT_EQ(cache.add_from_memory("OpenSans-Bold", bold->data, bold->size), first);
  EXPECT_EQ(cache.count(), 1);
  // The same face pointer shows that the second call returned the existing entry instead of
  // loading the font again.
  EXPECT_EQ(cache.entry(first).ft_face, face);
  EXPECT_EQ(cache.find("OpenSans-bold"), -1); // names compare byte for byte
}

TEST(FontCache, UnloadableFontsAreAbsent)
{
  qg_font_cache cache;
  // The remaining 60 bytes are zero, so FreeType finds no font format to open.
  const unsigned char junk[64] = {'j', 'u', 'n', 'k'};
  EXPECT_EQ(cache.add_from_memory("Junk", junk, sizeof junk), -1);
  EXPECT_EQ(cache.add_from_memory("Empty", nullptr, 0), -1);
  EXPECT_EQ(cache.add_from_file("Missing", "/nonexistent/font.ttf"), -1);
  EXPECT_EQ(cache.add_from_file("NoPath", ""), -1);
  // Four failed loads leave no placeholder entries behind.
  EXPECT_EQ(cache.count(), 0);
  EXPECT_EQ(cache.find("Junk"), -1);
}

TEST(FontCache, FallbackLinksAreKeptOnceAndOnlyForCachedFonts)
{
  qg_font_cache cache;
  const EmbeddedFont* regular = FindEmbeddedFont("OpenSans-Regular");
  const int index = cache.add_from_memory(regular->name, regular->data, regular->size);
  cache.link_fallback(index, "Noto Sans CJK JP");
  cache.link_fallback(index, "Loma");
  // The repeated name is dropped and the first order is kept. The two calls after it use indices
  // outside the cache, which holds one font, and have no effect.
  cache.link_fallback(index, "Noto Sans CJK JP");
  cache.link_fallback(-1, "Loma");
  cache.link_fallback(5, "Loma");
  ASSERT_EQ(cache.entry(index).fallback_names.size(), 2u);
  // A link is just a name: neither family has been added to this cache.
  EXPECT_EQ(cache.entry(index).fallback_names[0], "Noto Sans CJK JP");
  EXPECT_EQ(cache.entry(index).fallback_names[1], "Loma");
  cache.clear();
  EXPECT_EQ(cache.count(), 0);
  EXPECT_EQ(cache.find(regular->name), -1);
}

TEST(SystemFonts, FindsInstalledFamiliesAndTheirFiles)
{
  for (const char* family : kFallbackFontFamilies)
  {
    const SystemFontFile font = FindSystemFontFile(family);
    EXPECT_EQ(font.familyName, family);
    EXPECT_FALSE(font.filePath.empty()) << family;
    ASSERT_FALSE(font.fileBytes.empty()) << family;
    // The low 16 bits hold the face number inside the file; FreeType uses the upper bits for a
    // named instance of a variable font.
    const FontFileInfo info(font.fileBytes.data(), font.fileBytes.size(), font.faceIndex & 0xFFFF);
    ASSERT_TRUE(info.IsValid()) << family;
    EXPECT_EQ(info.familyName, family);
  }
}

TEST(SystemFonts, AFamilyInsideACollectionKeepsItsFaceIndex)
{
  // kr is declared before the cache and so destroyed after it, which keeps the font bytes alive
  // while the cache's face reads from them.
  const SystemFontFile kr = FindSystemFontFile("Noto Sans CJK KR");
  EXPECT_NE(kr.faceIndex, 0) << "the KR face is not the first of the collection";
  EXPECT_GT(FontFileInfo::CountFaces(kr.fileBytes.data(), kr.fileBytes.size()), 1);
  const FontFileInfo info(kr.fileBytes.data(), kr.fileBytes.size(), kr.faceIndex);
  EXPECT_EQ(info.familyName, "Noto Sans CJK KR");

  qg_font_cache cache;
  const int index = cache.add_from_memory("KR", kr.fileBytes.data(), kr.fileBytes.size(), kr.faceIndex);
  ASSERT_GE(index, 0);
  EXPECT_EQ(cache.entry(index).face_index, kr.faceIndex);
  EXPECT_STREQ(cache.entry(index).ft_face->family_name, "Noto Sans CJK KR");
  // The same face loaded from its path under another name becomes a separate entry at the next
  // index.
  EXPECT_EQ(cache.add_from_file("KR file", kr.filePath, kr.faceIndex), index + 1);
  EXPECT_STREQ(cache.entry(index + 1).ft_face->family_name, "Noto Sans CJK KR");
}

TEST(SystemFonts, AFamilyThatIsNotInstalledIsNotFound)
{
  // fontconfig answers these with a substitute; the substitute must not count.
  for (const char* family : {"Yu Gothic UI", "Segoe UI", "No Such Family 20514"})
    EXPECT_EQ(FindErrorOf(family), std::string("Font family not found: ") + family);
  // An empty name must fail too, and not return whatever default font fontconfig would pick; the
  // message then ends after the colon and space.
  EXPECT_EQ(FindErrorOf(""), "Font family not found: ");
}
