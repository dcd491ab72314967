#pragma once
// Family name to font file, for the editor's installed-family fonts.

#include <cstdint>
#include <string>

struct LocatedFont
{
  std::string path;           // UTF-8
  std::int32_t faceIndex = 0; // face within a collection file
  std::string styleName;      // the face's own style name
};

class FontLocator
{
public:
  virtual ~FontLocator() = default;
  // style: 0 regular, 1 bold, 2 italic. Only installed families count (no substitutes).
  virtual bool Locate(const std::string& family, int style, LocatedFont& found) = 0;
};

// Through fontconfig.
class SystemFontLocator : public FontLocator
{
public:
  bool Locate(const std::string& family, int style, LocatedFont& found) override;
};
