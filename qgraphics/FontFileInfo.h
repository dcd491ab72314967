#pragma once
// Reader of TrueType/OpenType headers: finds one face of a font file or collection and reads
// its names and metrics. Every offset and length read from the file is checked against the
// data size, so a truncated or hostile file yields an empty info and is never read past its end.

#include <cstddef>
#include <cstdint>
#include <string>

class FontFileInfo
{
public:
  enum class NamePlatform
  {
    Microsoft, // platform 3, encoding 1 (Unicode BMP), language 0x409
    Macintosh, // platform 1, encoding 0 (Roman), language 0
  };

  FontFileInfo() = default;

  // Parses face `faceIndex` of the `size` bytes at `data` (not copied; they must outlive the info).
  // An unrecognised file, a wrong index or damaged tables leave the info empty (IsValid() false).
  FontFileInfo(const std::uint8_t* data, std::size_t size, int faceIndex);

  // True when the face was found and its "head", "name" and "hhea" tables were read.
  bool IsValid() const
  {
    return faceData != nullptr && headOffset != 0 && nameOffset != 0 && hheaOffset != 0;
  }

  // The name `nameId` of the chosen platform as UTF-8; empty when there is no such record or
  // its string does not lie inside the name table.
  std::string GetNameString(int nameId, NamePlatform platform) const;

  // Number of faces in the file: the font count of a collection, 1 for a single font file,
  // 0 for an unrecognised or truncated one.
  static int CountFaces(const std::uint8_t* data, std::size_t size);

  const std::uint8_t* faceData =
      nullptr;                  // start of the face's offset table inside the file; null when not found
  std::uint32_t headOffset = 0; // table offsets from the start of the file; 0 when absent
  std::uint32_t nameOffset = 0;
  std::uint32_t hheaOffset = 0;
  std::string familyName;
  std::string styleName;
  std::uint16_t macStyle = 0;
  std::uint16_t unitsPerEm = 0;
  std::int16_t ascender = 0;
  std::int16_t descender = 0;
  std::int16_t lineGap = 0;

private:
  void Clear();

  const std::uint8_t* fileData_ = nullptr;
  std::size_t fileSize_ = 0;
  std::uint32_t nameLength_ = 0; // byte length of the "name" table, checked against the file size
};
