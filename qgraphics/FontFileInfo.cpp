#include "qgraphics/FontFileInfo.h"

#include "common/Utf.h"

#include <cstring>

namespace
{

// Big-endian reads; callers have checked that the bytes lie inside the data.
std::uint16_t ReadU16(const std::uint8_t* p)
{
  return static_cast<std::uint16_t>((p[0] << 8) | p[1]);
}
std::uint32_t ReadU32(const std::uint8_t* p)
{
  return (std::uint32_t{p[0]} << 24) | (std::uint32_t{p[1]} << 16) | (std::uint32_t{p[2]} << 8) | p[3];
}

// True when [offset, offset + length) lies inside `size` bytes (no overflow for any 64-bit inputs).
bool InRange(std::uint64_t offset, std::uint64_t length, std::uint64_t size)
{
  return offset <= size && length <= size - offset;
}

bool HasTag(const std::uint8_t* p, const char* tag)
{
  return std::memcmp(p, tag, 4) == 0;
}

// UTF-16BE code units to UTF-8, surrogate pairs joined; a lone surrogate becomes U+FFFD.
std::string Utf16BeToUtf8(const std::uint8_t* p, std::size_t units)
{
  std::u16string text(units, u'\0');
  for (std::size_t i = 0; i < units; ++i)
    text[i] = static_cast<char16_t>(ReadU16(p + 2 * i));
  return UTF16ToUTF8(text);
}

// Offset of face `faceIndex` from the start of the data, or -1 when the file is not recognised.
std::int64_t FaceOffset(const std::uint8_t* data, std::size_t size, int faceIndex)
{
  if (data == nullptr || size < 4 || faceIndex < 0)
    return -1;
  static const std::uint8_t kTrueType[4] = {0x00, 0x01, 0x00, 0x00};
  static const std::uint8_t kOldTrueType[4] = {'1', 0x00, 0x00, 0x00};
  if (std::memcmp(data, kTrueType, 4) == 0 || std::memcmp(data, kOldTrueType, 4) == 0 ||
      HasTag(data, "OTTO") || HasTag(data, "typ1"))
    return faceIndex == 0 ? 0 : -1;
  if (!HasTag(data, "ttcf") || size < 12)
    return -1;
  const std::uint32_t version = ReadU32(data + 4);
  if (version != 0x00010000 && version != 0x00020000)
    return -1;
  const std::uint32_t count = ReadU32(data + 8);
  if (static_cast<std::uint32_t>(faceIndex) >= count)
    return -1;
  const std::uint64_t entry = 12 + 4 * static_cast<std::uint64_t>(faceIndex);
  if (!InRange(entry, 4, size))
    return -1;
  return ReadU32(data + entry);
}

} // namespace

int FontFileInfo::CountFaces(const std::uint8_t* data, std::size_t size)
{
  if (FaceOffset(data, size, 0) < 0)
    return 0;
  if (!HasTag(data, "ttcf"))
    return 1;
  // Only faces whose directory entry lies inside the data count.
  const std::uint64_t count = ReadU32(data + 8);
  const std::uint64_t room = (size - 12) / 4;
  return static_cast<int>(count < room ? count : room);
}

void FontFileInfo::Clear()
{
  *this = FontFileInfo();
}

FontFileInfo::FontFileInfo(const std::uint8_t* data, std::size_t size, int faceIndex)
{
  const std::int64_t face = FaceOffset(data, size, faceIndex);
  if (face < 0 || !InRange(static_cast<std::uint64_t>(face), 12, size))
    return;
  const std::uint8_t* dir = data + face;
  const std::uint16_t tableCount = ReadU16(dir + 4);
  if (!InRange(static_cast<std::uint64_t>(face) + 12, 16 * std::uint64_t{tableCount}, size))
    return; // the table directory runs past the end: refuse the file

  fileData_ = data;
  fileSize_ = size;
  faceData = dir;

  std::uint32_t headLength = 0, hheaLength = 0;
  for (std::uint16_t i = 0; i < tableCount; ++i)
  {
    const std::uint8_t* record = dir + 12 + 16 * std::size_t{i};
    const std::uint32_t offset = ReadU32(record + 8);
    const std::uint32_t length = ReadU32(record + 12);
    if (headOffset == 0 && HasTag(record, "head"))
      headOffset = offset, headLength = length;
    else if (nameOffset == 0 && HasTag(record, "name"))
      nameOffset = offset, nameLength_ = length;
    else if (hheaOffset == 0 && HasTag(record, "hhea"))
      hheaOffset = offset, hheaLength = length;
  }
  if (headOffset == 0 || nameOffset == 0 || hheaOffset == 0)
    return; // the face is known, but without all three tables nothing more is read

  // A table that does not lie inside the data, or is too short for the fields read from it,
  // makes the whole face unusable.
  if (!InRange(headOffset, headLength, size) || headLength < 46 || !InRange(hheaOffset, hheaLength, size) ||
      hheaLength < 10 || !InRange(nameOffset, nameLength_, size) || nameLength_ < 6)
  {
    Clear();
    return;
  }

  unitsPerEm = ReadU16(data + headOffset + 18);
  macStyle = ReadU16(data + headOffset + 44);

  familyName = GetNameString(1, NamePlatform::Microsoft);
  if (familyName.empty())
    familyName = GetNameString(1, NamePlatform::Macintosh);
  styleName = GetNameString(2, NamePlatform::Microsoft);
  if (styleName.empty())
    styleName = GetNameString(2, NamePlatform::Macintosh);

  ascender = static_cast<std::int16_t>(ReadU16(data + hheaOffset + 4));
  descender = static_cast<std::int16_t>(ReadU16(data + hheaOffset + 6));
  lineGap = static_cast<std::int16_t>(ReadU16(data + hheaOffset + 8));
}

std::string FontFileInfo::GetNameString(int nameId, NamePlatform platform) const
{
  if (fileData_ == nullptr || nameOffset == 0 || !InRange(nameOffset, nameLength_, fileSize_) ||
      nameLength_ < 6)
    return {};
  const std::uint8_t* table = fileData_ + nameOffset;
  const std::uint16_t count = ReadU16(table + 2);
  const std::uint16_t storage = ReadU16(table + 4);
  const bool microsoft = platform == NamePlatform::Microsoft;
  const std::uint16_t wantPlatform = microsoft ? 3 : 1;
  const std::uint16_t wantEncoding = microsoft ? 1 : 0;
  const std::uint16_t wantLanguage = microsoft ? 0x409 : 0;

  for (std::uint32_t i = 0; i < count; ++i)
  {
    const std::uint64_t at = 6 + 12 * std::uint64_t{i};
    if (!InRange(at, 12, nameLength_))
      return {}; // the record list is cut off by the end of the table
    const std::uint8_t* record = table + at;
    if (ReadU16(record) != wantPlatform || ReadU16(record + 2) != wantEncoding ||
        ReadU16(record + 4) != wantLanguage || ReadU16(record + 6) != nameId)
      continue;
    const std::uint16_t length = ReadU16(record + 8);
    const std::uint64_t start = std::uint64_t{storage} + ReadU16(record + 10);
    if (!InRange(start, length, nameLength_))
      return {};
    const std::uint8_t* text = table + start;
    if (microsoft)
      return Utf16BeToUtf8(text, length / 2);
    return std::string(reinterpret_cast<const char*>(text), length);
  }
  return {};
}
