// The editor window's font operations: the cache key, fonts from memory, files and the embedded
// resources, installed families, the entry-font cache and the bytes read back.

#include <gtest/gtest.h>

#include <fstream>

#include "resources/EmbeddedFonts.h"
#include "WDL/IPlug/graphics/IGraphicsWinFonts.h"
#include "tests/support/TempConfigDir.h"
#include "tests/WDL/IPlug/graphics/win_fixture.h"
#include "tests/support/FontconfigLeakSuppression.h"


namespace
{
// Computes 64-bit FNV-1a separately from the code under test, so an error in the real key hash
// cannot hide in its own expected value. Each byte is XORed in before the multiply, and the
// product wraps modulo 2^64. Reading the text as unsigned char keeps bytes above 127 from being
// sign-extended into the upper bits.
std::uint64_t Fnv1a(const std::string& text)
{
  std::uint64_t h = 0xcbf29ce484222325ull;
  for (unsigned char c : text)
    h = (h ^ c) * 0x100000001b3ull;
  return h;
}

// Relies on the order of the embedded list: the entry at index 0 must belong to the family "Open
// Sans", because the bytes test checks that name.
const EmbeddedFont& Regular()
{
  return EmbeddedOpenSansFonts()[0];
}

TEST(IGraphicsWinFonts, CacheKeyIsFnv1aOfNameAndScale)
{
  // The hashed text is the name, a hyphen, the scale with one decimal and an "x", so scale 1.0
  // must appear as "1.0x" and not "1x".
  EXPECT_EQ(FontCacheKeyHash("OpenSans-Regular", 1.0), Fnv1a("OpenSans-Regular-1.0x"));
  EXPECT_EQ(FontCacheKeyHash("A", 1.5), Fnv1a("A-1.5x"));
  EXPECT_NE(FontCacheKeyHash("A", 1.0), FontCacheKeyHash("A", 2.0));
}

TEST(IGraphicsWinFonts, MemoryFontsNeedRealFontBytes)
{
  WinEditorFixture fixture;
  EXPECT_EQ(fixture.editor->LoadFontFromMemory("x", nullptr, 10), nullptr);
  // "true" is itself a valid TrueType version tag, so a loader that checked only the first four
  // bytes would accept this. The array form lets sizeof count the embedded zeros, where strlen
  // would stop at 4.
  const char garbage[] = "true\0\0\0\0not a font at all";
  EXPECT_EQ(fixture.editor->LoadFontFromMemory("x", garbage, sizeof garbage), nullptr);
}

TEST(IGraphicsWinFonts, EveryMemoryLoadIsListedButTheEntryCacheKeepsOnePerName)
{
  WinEditorFixture a, b;
  // Both singletons outlive a single test, so the checks compare growth from these starting counts
  // and not absolute numbers.
  const int listed = MemoryFontList::Instance().Count();
  const int cached = EntryFontCache::Instance().Count();
  ASSERT_TRUE(
      a.editor->RegisterMemoryFont("Test-Cache-Regular", Regular().data, static_cast<int>(Regular().size)));
  // The second editor registers the same name again: the list grows by 2 in all, the entry cache
  // by 1. The name must not be used by another test in the process, or the cache would not grow.
  ASSERT_TRUE(
      b.editor->RegisterMemoryFont("Test-Cache-Regular", Regular().data, static_cast<int>(Regular().size)));
  EXPECT_EQ(MemoryFontList::Instance().Count(), listed + 2);
  EXPECT_EQ(EntryFontCache::Instance().Count(), cached + 1);
  EXPECT_TRUE(EntryFontCache::Instance().Find("Test-Cache-Regular", 1.0));
  EXPECT_FALSE(EntryFontCache::Instance().Find("Test-Cache-Regular", 2.0)) << "only scale 1 is cached";
}

TEST(IGraphicsWinFonts, MemoryFontGivesBackItsBytesWithTheFirstNamedFace)
{
  WinEditorFixture fixture;
  std::unique_ptr<PlatformFont> font(
      fixture.editor->LoadFontFromMemory("Test-Bytes", Regular().data, static_cast<int>(Regular().size)));
  ASSERT_NE(font, nullptr);
  // The returned data is a separate object that the unique_ptr does not cover; it has to be
  // released with its own Delete() once the checks have read it.
  PlatformFontData* data = font->GetFontData();
  EXPECT_EQ(data->faceIndex, 0);
  EXPECT_EQ(data->bytes.GetSize(), static_cast<int>(Regular().size));
  EXPECT_EQ(data->info.familyName, "Open Sans");
  data->Delete();
}

TEST(IGraphicsWinFonts, ResourcesAreTheEmbeddedFontsFoundByNameIgnoringCaseAndFilesByPath)
{
  TempConfigDir temp;
  WinEditorFixture fixture;
  // The family is still "Open Sans" for the bold face, since the weight belongs to the style name.
  std::unique_ptr<PlatformFont> resource(fixture.editor->LoadFontResource("R", "opensans-bold"));
  ASSERT_NE(resource, nullptr);
  PlatformFontData* data = resource->GetFontData();
  EXPECT_EQ(data->info.familyName, "Open Sans");
  data->Delete();

  const std::string path = (temp.Path() / "font.ttf").string();
  // The stream is a temporary, so it is flushed and closed at the end of this statement, before
  // the font is loaded from the path. Binary mode stops newline translation from altering the
  // bytes on Windows.
  std::ofstream(path, std::ios::binary)
      .write(reinterpret_cast<const char*>(Regular().data), static_cast<std::streamsize>(Regular().size));
  std::unique_ptr<PlatformFont> file(fixture.editor->LoadFontResource("F", path.c_str()));
  EXPECT_NE(file, nullptr);
  EXPECT_EQ(fixture.editor->LoadFontResource("M", (temp.Path() / "missing.ttf").string().c_str()), nullptr);
  EXPECT_EQ(fixture.editor->LoadFontResource("E", ""), nullptr);
}

TEST(IGraphicsWinFonts, InstalledFamiliesOnlyAndTheirStyleNames)
{
  WinEditorFixture fixture;
  // An unknown family must give null and not the nearest substitute that a font matcher would
  // offer.
  EXPECT_EQ(fixture.editor->GetPlatformFont("No Such Family Quorvan", 0), nullptr);
  // Style 1 asks for bold, as the two style name checks below show. Without the family on the
  // machine the test is skipped, but the unknown-family check has already run.
  std::unique_ptr<PlatformFont> bold(fixture.editor->GetPlatformFont("DejaVu Sans", 1));
  if (!bold)
    GTEST_SKIP() << "DejaVu Sans is not installed";
  auto* font = dynamic_cast<IGraphicsWinFont*>(bold.get());
  ASSERT_NE(font, nullptr);
  EXPECT_TRUE(font->IsFromSystem());
  EXPECT_EQ(font->GetStyleName(), "Bold");
  PlatformFontData* data = bold->GetFontData();
  EXPECT_EQ(data->faceIndex, 0);
  EXPECT_EQ(data->info.styleName, "Bold");
  data->Delete();
}

TEST(IGraphicsWinFonts, EntryDrawsWithTheStyleFontWhenCachedElseTheDefault)
{
  WinEditorFixture fixture;
  fixture.editor->GetBackend()->SetDefaultFontName("OpenSans-Regular");
  ASSERT_TRUE(fixture.editor->RegisterMemoryFont("Test-Entry-Font", Regular().data,
                                                 static_cast<int>(Regular().size)));
  WinControl* field = fixture.Add("field", RectF(0, 0, 100, 20));
  fixture.Open();
  TextStyle style;
  style.SetFontName("Test-Entry-Font");
  fixture.editor->CreateTextEntry(field, style, field->GetTargetRect(), 7, "1");
  EXPECT_EQ(fixture.editor->GetTextEntryFontName(), "Test-Entry-Font");
  // The first entry is cancelled and a tick run before the next one is created, so the second font
  // name comes from a fresh entry.
  fixture.editor->CancelTextEntry();
  fixture.Tick();
  style.SetFontName("Never-Registered");
  fixture.editor->CreateTextEntry(field, style, field->GetTargetRect(), 7, "1");
  EXPECT_EQ(fixture.editor->GetTextEntryFontName(), "OpenSans-Regular");
}

TEST(IGraphicsWinFonts, PaintsLoadTheFontsOncePerContextAndAgainForANewContextOrANewFont)
{
  WinEditorFixture fixture;
  IGraphicsWin* editor = fixture.editor;
  ASSERT_TRUE(editor->RegisterMemoryFont("Test-Once-Regular", Regular().data, static_cast<int>(Regular().size)));
  editor->SetWindowPixelSize(480, 240);
  editor->SetLogicalSize(480.f, 240.f);
  fixture.Add("label", RectF(10, 10, 200, 40)); // the background alone never makes a paint
  fixture.Open();
  // Every control is marked dirty before each tick, because a tick with nothing dirty paints
  // nothing and the load count would prove nothing.
  const auto paint = [&](int times)
  {
    for (int i = 0; i < times; ++i)
    {
      editor->SetAllControlsDirty(false);
      fixture.Tick();
    }
  };
  // Fetches the pointer anew on each call, since a resize replaces the context and a saved pointer
  // would go stale.
  const auto windowContext = [&] { return editor->GetBackend()->windowContext; };
  paint(20);
  ASSERT_NE(windowContext(), nullptr);
  EXPECT_EQ(editor->FontLoadCount(), 1) << "twenty paints into one context";
  EXPECT_GE(windowContext()->find_font("Test-Once-Regular"), 0);

  // A new size remakes the window context, often at the address of the one it replaces.
  const std::uint64_t before = windowContext()->serial;
  editor->SetWindowPixelSize(640, 320);
  paint(5);
  // The serial is compared because two contexts at the same address would look equal by pointer.
  ASSERT_NE(windowContext()->serial, before);
  EXPECT_EQ(editor->FontLoadCount(), 2);
  EXPECT_GE(windowContext()->find_font("Test-Once-Regular"), 0) << "the new context has the fonts";

  ASSERT_TRUE(editor->RegisterMemoryFont("Test-Once-Later", Regular().data, static_cast<int>(Regular().size)));
  paint(5);
  // The window size has not changed here, so the new registration alone causes the third load: one
  // for the first context, one for the resized one, one for the added font.
  EXPECT_EQ(editor->FontLoadCount(), 3);
  EXPECT_GE(windowContext()->find_font("Test-Once-Later"), 0) << "a font registered after the first paint";
}
} // namespace
