// The font-file reader: recognition of files and collections, names, metrics, and refusal of
// truncated and hostile input (run under ASan so that any read past the data is caught).

#include "qgraphics/FontFileInfo.h"
#include "resources/EmbeddedFonts.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <fstream>
#include <iterator>
#include <memory>
#include <random>
#include <string>
#include <vector>

namespace
{

using Bytes = std::vector<std::uint8_t>;

// Writes big-endian, the byte order of font files, over two bytes that must already exist: it
// never grows the buffer, so callers size it first.
void PutU16(Bytes& b, std::size_t at, std::uint16_t v)
{
  b[at] = static_cast<std::uint8_t>(v >> 8);
  b[at + 1] = static_cast<std::uint8_t>(v);
}
// Splits the value into two big-endian halves, high half first. For example, 0x00010000 becomes
// the bytes 00 01 00 00.
void PutU32(Bytes& b, std::size_t at, std::uint32_t v)
{
  PutU16(b, at, static_cast<std::uint16_t>(v >> 16));
  PutU16(b, at + 2, static_cast<std::uint16_t>(v));
}
void AppendU16(Bytes& b, std::uint16_t v)
{
  b.push_back(static_cast<std::uint8_t>(v >> 8));
  b.push_back(static_cast<std::uint8_t>(v));
}

// One entry for NameTable. The text is stored byte for byte, so the caller picks the encoding that
// matches the platform: Utf16Be for platform 3, Latin for platform 1.
struct NameRecord
{
  std::uint16_t platform, encoding, language, nameId;
  Bytes text; // already encoded (UTF-16BE for Microsoft records)
};

// Copies code units without checking them, so surrogate halves pass through unchanged and the
// result is twice as long as the string has units.
Bytes Utf16Be(const std::u16string& s)
{
  Bytes out;
  for (char16_t c : s)
    AppendU16(out, static_cast<std::uint16_t>(c));
  return out;
}
Bytes Latin(const std::string& s)
{
  return Bytes(s.begin(), s.end());
}

// Lays out a name table as a 6-byte header, then 12 bytes per record, then the strings. The
// strings are gathered in a separate buffer because the records that describe them must all come
// first.
Bytes NameTable(const std::vector<NameRecord>& records)
{
  Bytes t;
  AppendU16(t, 0);
  AppendU16(t, static_cast<std::uint16_t>(records.size()));
  // Where the strings begin, counted from the start of the table: two records give 6 + 24 = 30.
  AppendU16(t, static_cast<std::uint16_t>(6 + 12 * records.size()));
  Bytes storage;
  for (const NameRecord& r : records)
  {
    AppendU16(t, r.platform);
    AppendU16(t, r.encoding);
    AppendU16(t, r.language);
    AppendU16(t, r.nameId);
    AppendU16(t, static_cast<std::uint16_t>(r.text.size()));
    // The string's offset within the string area is that area's size before the string is added,
    // so this must run ahead of the insert below.
    AppendU16(t, static_cast<std::uint16_t>(storage.size()));
    storage.insert(storage.end(), r.text.begin(), r.text.end());
  }
  t.insert(t.end(), storage.begin(), storage.end());
  return t;
}

// A minimal single-face font: offset table, "head", "hhea" and "name" tables, starting at `base`
// inside the returned bytes (so collections can place faces anywhere).
Bytes FaceAt(std::size_t base, const std::vector<NameRecord>& names, const char* sfntTag = nullptr)
{
  // The tables start zeroed at their full standard lengths, and only the fields that the tests
  // compare are filled in.
  Bytes head(54, 0);
  PutU16(head, 18, 1000);   // unitsPerEm
  PutU16(head, 44, 0x0003); // bold | italic
  Bytes hhea(36, 0);
  PutU16(hhea, 4, 800);
  // The descender is signed. Stored as two's complement, -200 becomes 0xFF38, so a reader that
  // took it as unsigned would report 65336.
  PutU16(hhea, 6, static_cast<std::uint16_t>(-200));
  PutU16(hhea, 8, 90);
  const Bytes name = NameTable(names);

  // The 12-byte offset table plus three 16-byte directory records, 60 bytes in all. The first
  // table follows directly.
  const std::size_t dirSize = 12 + 16 * 3;
  // The first `base` bytes are zero filler. They make out.size() an absolute position in the final
  // file, which is what the directory has to store.
  Bytes out(base + dirSize, 0);
  if (sfntTag != nullptr)
    std::memcpy(out.data() + base, sfntTag, 4);
  else
    PutU32(out, base, 0x00010000);
  // The table count, which has to agree with the three entries of the array below.
  PutU16(out, base + 4, 3);
  struct Table
  {
    const char* tag;
    const Bytes* data;
  } tables[] = {{"head", &head}, {"hhea", &hhea}, {"name", &name}};
  for (int i = 0; i < 3; ++i)
  {
    // Each record holds the tag at +0, a checksum at +4 that stays zero, the offset at +8 and the
    // length at +12.
    const std::size_t rec = base + 12 + 16 * static_cast<std::size_t>(i);
    std::memcpy(out.data() + rec, tables[i].tag, 4);
    // The current end of the buffer is where this table will land, so the offset is written before
    // the table is appended. With base 0, head starts at 60, hhea at 60 + 54 = 114 and name at 114
    // + 36 = 150.
    PutU32(out, rec + 8, static_cast<std::uint32_t>(out.size()));
    PutU32(out, rec + 12, static_cast<std::uint32_t>(tables[i].data->size()));
    out.insert(out.end(), tables[i].data->begin(), tables[i].data->end());
  }
  return out;
}

// Builds the two records the reader looks for first: platform 3, encoding 1, language 0x409
// (English US), with name ID 1 for the family and 2 for the style.
std::vector<NameRecord> MicrosoftNames(const std::u16string& family, const std::u16string& style)
{
  return {{3, 1, 0x409, 1, Utf16Be(family)}, {3, 1, 0x409, 2, Utf16Be(style)}};
}

// A collection of `count` faces, each with family "Face<i>".
Bytes Collection(std::uint32_t version, int count)
{
  // A 12-byte header followed by one 4-byte offset per face. Three faces give 24 bytes, so the
  // first face starts at 24.
  Bytes out(12 + 4 * static_cast<std::size_t>(count), 0);
  std::memcpy(out.data(), "ttcf", 4);
  PutU32(out, 4, version);
  PutU32(out, 8, static_cast<std::uint32_t>(count));
  for (int i = 0; i < count; ++i)
  {
    // The face has to know its final position before it is built, because its directory stores
    // offsets from the start of the whole file.
    const std::size_t base = out.size();
    PutU32(out, 12 + 4 * static_cast<std::size_t>(i), static_cast<std::uint32_t>(base));
    const std::string family = "Face" + std::to_string(i);
    Bytes face = FaceAt(base, MicrosoftNames(std::u16string(family.begin(), family.end()), u"Regular"));
    // FaceAt returns `base` filler bytes ahead of the face. They are skipped here, since `out`
    // already holds the real bytes for that range.
    out.insert(out.end(), face.begin() + static_cast<std::ptrdiff_t>(base), face.end());
  }
  return out;
}

// Offsets inside a face are absolute, so a face built at base 0 stands alone.
Bytes SimpleFont(const std::vector<NameRecord>& names)
{
  return FaceAt(0, names);
}

// Parses from an exactly sized heap copy, so that ASan sees any read past the end.
FontFileInfo ParseExact(const Bytes& bytes, int face, std::unique_ptr<std::uint8_t[]>& keep)
{
  // The returned object points into this buffer, so `keep` must outlive it, and another call with
  // the same `keep` frees the data under any earlier result. Empty input still gets one byte, so
  // the reader sees a valid pointer with size 0 rather than null.
  keep.reset(new std::uint8_t[bytes.size() ? bytes.size() : 1]);
  if (!bytes.empty())
    std::memcpy(keep.get(), bytes.data(), bytes.size());
  return FontFileInfo(keep.get(), bytes.size(), face);
}

Bytes ReadFile(const std::string& path)
{
  // A file that cannot be opened gives an empty vector, because the stream iterator then equals
  // the end iterator at once. Callers test for that.
  std::ifstream in(path, std::ios::binary);
  return Bytes(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

const char* const kNotoCjk = "/usr/share/fonts/opentype/noto/NotoSansCJK-Regular.ttc";

} // namespace

TEST(FontFileInfo, ReadsNamesAndMetricsOfASingleFont)
{
  const Bytes font = SimpleFont(MicrosoftNames(u"Test Family", u"Bold Italic"));
  const FontFileInfo info(font.data(), font.size(), 0);
  ASSERT_TRUE(info.IsValid());
  // In a single font the face begins at the first byte of the file. In a collection it begins
  // further in.
  EXPECT_EQ(info.faceData, font.data());
  EXPECT_EQ(info.familyName, "Test Family");
  EXPECT_EQ(info.styleName, "Bold Italic");
  EXPECT_EQ(info.unitsPerEm, 1000);
  EXPECT_EQ(info.macStyle, 3);
  EXPECT_EQ(info.ascender, 800);
  EXPECT_EQ(info.descender, -200);
  EXPECT_EQ(info.lineGap, 90);
}

TEST(FontFileInfo, RecognisesTheFileKindsByTheirFirstBytes)
{
  struct Row
  {
    // Null selects the numeric version 0x00010000. Otherwise exactly four bytes are copied, so a
    // tag may contain zero bytes.
    const char* tag;
    int face;
    bool valid;
  };
  const Row rows[] = {
      {nullptr, 0, true},  // 0x00010000
      {nullptr, 1, false}, // a single font has only face 0
      {"1\0\0\0", 0, true}, {"OTTO", 0, true}, {"typ1", 0, true}, {"true", 0, false}, {"wOFF", 0, false},
  };
  for (const Row& row : rows)
  {
    const Bytes font = FaceAt(0, MicrosoftNames(u"F", u"R"), row.tag);
    const FontFileInfo info(font.data(), font.size(), row.face);
    EXPECT_EQ(info.IsValid(), row.valid) << (row.tag ? row.tag : "0x00010000") << " face " << row.face;
    if (!row.valid)
    {
      // A refused file must leave the fields in their empty state, with nothing half read.
      EXPECT_EQ(info.faceData, nullptr);
      EXPECT_TRUE(info.familyName.empty());
      EXPECT_EQ(info.unitsPerEm, 0);
    }
  }
  // Null data is refused even when the size claims that there are bytes to read.
  EXPECT_FALSE(FontFileInfo(nullptr, 100, 0).IsValid());
  EXPECT_FALSE(FontFileInfo(nullptr, 0, 0).IsValid());
}

TEST(FontFileInfo, CollectionAcceptsOnlyIndicesBelowItsFontCount)
{
  // Both collection versions, 1.0 and 2.0, must be read alike; version 3.0 is refused further
  // down.
  for (std::uint32_t version : {0x00010000u, 0x00020000u})
  {
    const Bytes ttc = Collection(version, 3);
    EXPECT_EQ(FontFileInfo::CountFaces(ttc.data(), ttc.size()), 3);
    for (int i = 0; i < 3; ++i)
    {
      const FontFileInfo info(ttc.data(), ttc.size(), i);
      ASSERT_TRUE(info.IsValid()) << "face " << i;
      EXPECT_EQ(info.familyName, "Face" + std::to_string(i));
    }
    // Index 3 is the first one past the end of three faces. Together with -1 it checks both
    // bounds.
    EXPECT_FALSE(FontFileInfo(ttc.data(), ttc.size(), 3).IsValid());
    EXPECT_FALSE(FontFileInfo(ttc.data(), ttc.size(), -1).IsValid());
  }
  Bytes v3 = Collection(0x00030000, 3);
  EXPECT_FALSE(FontFileInfo(v3.data(), v3.size(), 0).IsValid());
}

TEST(FontFileInfo, FallsBackToMacintoshNamesAndCopiesThemAsTheyStand)
{
  // Platform 1 with encoding 0 and language 0, and no Microsoft record at all, so the names can
  // only come from the fallback.
  const Bytes font = SimpleFont({{1, 0, 0, 1, Latin("Mac Family")}, {1, 0, 0, 2, Latin("Plain")}});
  const FontFileInfo info(font.data(), font.size(), 0);
  ASSERT_TRUE(info.IsValid());
  EXPECT_EQ(info.familyName, "Mac Family");
  EXPECT_EQ(info.styleName, "Plain");
  // Asking for one platform by name does not fall back to the other.
  EXPECT_EQ(info.GetNameString(1, FontFileInfo::NamePlatform::Microsoft), "");
}

TEST(FontFileInfo, MicrosoftNamesAreUtf16BigEndianWithSurrogatePairs)
{
  // Six characters take twelve bytes, so a reader that confused the byte length with the character
  // count would return a wrong string.
  Bytes twelve = Utf16Be(u"Abcdef");
  ASSERT_EQ(twelve.size(), 12u);
  const std::u16string mixed = u"\u00e9\u4e2d\U0001F600x"; // é, 中, 😀 (a surrogate pair), x
  Bytes lone = Utf16Be(u"a");
  AppendU16(lone, 0xD800); // an unpaired high surrogate
  AppendU16(lone, 'b');
  const Bytes font = SimpleFont({{3, 1, 0x409, 1, twelve},
                                 {3, 1, 0x409, 2, Utf16Be(mixed)},
                                 {3, 1, 0x409, 4, lone},
                                 {3, 1, 0x407, 5, Utf16Be(u"German")}});
  const FontFileInfo info(font.data(), font.size(), 0);
  EXPECT_EQ(info.familyName, "Abcdef");
  // The same four characters in UTF-8, taking 2, 3, 4 and 1 bytes. The surrogate pair must come
  // out as one 4-byte sequence, not as two 3-byte ones.
  EXPECT_EQ(info.styleName, "\xC3\xA9\xE4\xB8\xAD\xF0\x9F\x98\x80x");
  // The unpaired half becomes U+FFFD (EF BF BD) and the text after it survives. The literal is
  // split because b is a hex digit and would otherwise be read as part of the \xBD escape.
  EXPECT_EQ(info.GetNameString(4, FontFileInfo::NamePlatform::Microsoft), "a\xEF\xBF\xBD"
                                                                          "b");
  EXPECT_EQ(info.GetNameString(5, FontFileInfo::NamePlatform::Microsoft),
            ""); // only English US records count
}

TEST(FontFileInfo, ReadsFamilyNamesOfTheEmbeddedFonts)
{
  struct Row
  {
    const char* registered;
    const char* family;
    const char* style;
  };
  // Weights other than regular and bold are part of the family name, so the style of
  // OpenSans-SemiBold is plain "Regular".
  const Row rows[] = {
      {"OpenSans-Regular", "Open Sans", "Regular"},
      {"OpenSans-SemiBold", "Open Sans Semibold", "Regular"},
      {"OpenSans-SemiBoldItalic", "Open Sans Semibold", "Italic"},
      {"OpenSans-Bold", "Open Sans", "Bold"},
      {"OpenSans-ExtraBold", "Open Sans Extrabold", "Regular"},
      {"PressStart2P", "Press Start 2P", "Regular"},
  };
  for (const Row& row : rows)
  {
    const EmbeddedFont* font = FindEmbeddedFont(row.registered);
    ASSERT_NE(font, nullptr) << row.registered;
    const FontFileInfo info(font->data, font->size, 0);
    ASSERT_TRUE(info.IsValid()) << row.registered;
    EXPECT_EQ(info.familyName, row.family) << row.registered;
    EXPECT_EQ(info.styleName, row.style) << row.registered;
    EXPECT_GT(info.unitsPerEm, 0) << row.registered;
    EXPECT_GT(info.ascender, 0) << row.registered;
    EXPECT_LE(info.descender, 0) << row.registered;
  }
}

TEST(FontFileInfo, ReadsEveryFaceOfTheNotoCjkCollection)
{
  const Bytes ttc = ReadFile(kNotoCjk);
  // Without the system font this test fails instead of being skipped.
  ASSERT_FALSE(ttc.empty()) << kNotoCjk << " (fonts-noto-cjk) is not installed";
  const int faces = FontFileInfo::CountFaces(ttc.data(), ttc.size());
  ASSERT_GE(faces, 4);
  std::vector<std::string> families;
  for (int i = 0; i < faces; ++i)
  {
    const FontFileInfo info(ttc.data(), ttc.size(), i);
    ASSERT_TRUE(info.IsValid()) << "face " << i;
    // Strictly greater, because the collection header comes before every face.
    EXPECT_GT(info.faceData, ttc.data()) << "face " << i;
    families.push_back(info.familyName);
  }
  for (const char* family : {"Noto Sans CJK JP", "Noto Sans CJK KR", "Noto Sans CJK SC", "Noto Sans CJK TC"})
    EXPECT_NE(std::find(families.begin(), families.end(), family), families.end()) << family;
  // The face count itself is the first index out of range.
  EXPECT_FALSE(FontFileInfo(ttc.data(), ttc.size(), faces).IsValid());
}

TEST(FontFileInfo, RefusesHostileOffsetsAndLengths)
{
  const Bytes good = SimpleFont(MicrosoftNames(u"Family", u"Style"));
  // Table record i sits at 12 + 16 i: head 0, hhea 1, name 2; offset at +8, length at +12.
  struct Row
  {
    const char* what;
    std::size_t at;
    std::uint32_t value;
    bool valid;
    const char* family;
  };
  // Each row damages one directory field of an otherwise valid font, so a refusal can only come
  // from that field. The length of 40, for instance, cuts head off before macStyle at offset 44.
  const Row rows[] = {
      {"table count far beyond the directory", 4, 0xFFFF0000u, false, ""},
      {"head offset past the end", 12 + 8, 0xFFFFFFF0u, false, ""},
      {"head length wraps around", 12 + 12, 0xFFFFFFFFu, false, ""},
      {"head too short for macStyle", 12 + 12, 40, false, ""},
      {"hhea length past the end", 28 + 12, 0x00100000u, false, ""},
      {"name offset past the end", 44 + 8, 0x7FFFFFFFu, false, ""},
      {"name table too short", 44 + 12, 4, false, ""},
  };
  for (const Row& row : rows)
  {
    Bytes bad = good;
    // The table count is only 16 bits wide, so the upper half of the value (0xFFFF) is written
    // alone and the field after it stays intact.
    if (row.at == 4)
      PutU16(bad, 4, static_cast<std::uint16_t>(row.value >> 16));
    else
      PutU32(bad, row.at, row.value);
    std::unique_ptr<std::uint8_t[]> keep;
    const FontFileInfo info = ParseExact(bad, 0, keep);
    EXPECT_EQ(info.IsValid(), row.valid) << row.what;
    EXPECT_EQ(info.familyName, row.family) << row.what;
  }

  // A name record whose string lies outside the name table gives an empty name, not a read past it.
  const std::size_t nameTable = good.size() - NameTable(MicrosoftNames(u"Family", u"Style")).size();
  for (std::uint16_t field : {8, 10}) // string length, string offset of record 0
  {
    Bytes bad = good;
    // Record 0 follows the 6-byte header. 0xFFF0 is 65520, far outside the 52-byte table, and
    // record 1 is left alone, so the style must still be read.
    PutU16(bad, nameTable + 6 + field, 0xFFF0);
    std::unique_ptr<std::uint8_t[]> keep;
    const FontFileInfo info = ParseExact(bad, 0, keep);
    EXPECT_TRUE(info.IsValid()) << field;
    EXPECT_EQ(info.familyName, "") << field;
    EXPECT_EQ(info.styleName, "Style") << field;
  }
  // A record count larger than the table holds stops at the table's end.
  {
    Bytes bad = good;
    // The count sits at offset 2 of the name table. The string area offset is unchanged, so the
    // real records still resolve.
    PutU16(bad, nameTable + 2, 0xFFFF);
    std::unique_ptr<std::uint8_t[]> keep;
    const FontFileInfo info = ParseExact(bad, 0, keep);
    EXPECT_EQ(info.familyName, "Family");
  }
  // A collection whose face offset points past the end, or whose directory is cut off.
  {
    Bytes ttc = Collection(0x00010000, 2);
    // Offset 16 is the second entry of the face offset list (12 + 4), so face 0 stays readable.
    PutU32(ttc, 16, 0xFFFFFFF0u);
    std::unique_ptr<std::uint8_t[]> keep;
    EXPECT_FALSE(ParseExact(ttc, 1, keep).IsValid());
    EXPECT_TRUE(ParseExact(ttc, 0, keep).IsValid());
    PutU32(ttc, 8, 0x40000000u); // claims a billion faces
    // The count is capped at the number of 4-byte offsets that fit after the header. This file has
    // 428 bytes, so (428 - 12) / 4 = 104.
    EXPECT_EQ(FontFileInfo::CountFaces(ttc.data(), ttc.size()), static_cast<int>((ttc.size() - 12) / 4));
    // This index is below the claimed count, so it has to be refused because its offset entry lies
    // outside the data.
    EXPECT_FALSE(ParseExact(ttc, 0x3FFFFFFF, keep).IsValid());
  }
}

TEST(FontFileInfo, EveryTruncationOfARealFontIsRefusedOrReadSafely)
{
  const EmbeddedFont* font = FindEmbeddedFont("OpenSans-Regular");
  ASSERT_NE(font, nullptr);
  const Bytes whole(font->data, font->data + font->size);
  const FontFileInfo full(whole.data(), whole.size(), 0);
  ASSERT_TRUE(full.IsValid());
  // The intact font tells where its tables start. Adding 4096 to the highest offset carries the
  // byte-by-byte steps well into the last of them.
  const std::size_t tablesEnd =
      std::max({std::size_t{full.headOffset}, std::size_t{full.nameOffset}, std::size_t{full.hheaOffset}}) +
      4096;
  // Every length up to past the last table read, then a stride through the rest.
  for (std::size_t n = 0; n < whole.size(); n += (n < tablesEnd ? 1 : 997))
  {
    const Bytes cut(whole.begin(), whole.begin() + static_cast<std::ptrdiff_t>(n));
    std::unique_ptr<std::uint8_t[]> keep;
    const FontFileInfo info = ParseExact(cut, 0, keep);
    if (info.IsValid())
    {
      // A cut font may still be accepted with its name missing, but it must never yield a partial
      // or garbled name.
      EXPECT_TRUE(info.familyName.empty() || info.familyName == "Open Sans") << n;
    }
  }
}

TEST(FontFileInfo, RandomlyCorruptedFontsNeverCrash)
{
  // A fixed seed makes each run produce the same damaged fonts, so a failure can be repeated.
  std::mt19937 random(20514);
  const Bytes single = SimpleFont(MicrosoftNames(u"Family", u"Style"));
  const Bytes ttc = Collection(0x00020000, 3);
  const EmbeddedFont* open = FindEmbeddedFont("OpenSans-Regular");
  ASSERT_NE(open, nullptr);
  // The header, table directory and first tables of the real font are where the reader looks.
  const Bytes real(open->data, open->data + open->size);
  for (const Bytes* source : {&single, &ttc, &real})
  {
    // Damage is kept to the first 1024 bytes, or to the whole file if it is shorter, so that it
    // hits the structures that steer the reader.
    const std::size_t span = std::min<std::size_t>(source->size(), 1024);
    for (int round = 0; round < 1500; ++round)
    {
      Bytes bad = *source;
      const int flips = 1 + static_cast<int>(random() % 8);
      for (int f = 0; f < flips; ++f)
        bad[random() % span] = static_cast<std::uint8_t>(random());
      // Cutting comes after the byte changes because those index up to `span`, which needs the
      // full length. The modulo makes the result strictly shorter, possibly empty.
      if (random() % 4 == 0)
        bad.resize(random() % bad.size());
      // Declared outside the face loop so that the last copy is still alive for CountFaces after
      // it.
      std::unique_ptr<std::uint8_t[]> keep;
      // The single fonts have only face 0, so the other indices also exercise name lookups on
      // refused fonts.
      for (int face = 0; face < 3; ++face)
      {
        const FontFileInfo info = ParseExact(bad, face, keep);
        for (int id = 0; id < 8; ++id)
        {
          (void)info.GetNameString(id, FontFileInfo::NamePlatform::Microsoft);
          (void)info.GetNameString(id, FontFileInfo::NamePlatform::Macintosh);
        }
      }
      (void)FontFileInfo::CountFaces(keep.get(), bad.size());
    }
  }
  // There is nothing to compare: the test passes if all 4500 damaged inputs are processed without
  // a crash or a sanitizer report.
  SUCCEED();
}
