#pragma once
// The text settings that the editor and the controls pass to text drawing and measuring.

#include "qgraphics/qg_types.h"

#include <cstdint>
#include <cstring>

struct TextStyle
{
  static constexpr std::size_t kFontNameSize = 64;

  enum HAlign : std::int32_t
  {
    kLeft = 0,
    kCenter = 1,
    kRight = 2,
  };
  enum VAlign : std::int32_t
  {
    kTop = 0,
    kMiddle = 1,
    kBottom = 2,
  };

  char fontName[kFontNameSize] = "Roboto-Regular"; // zero-terminated; this default is never registered
  float size = 14.f;
  ColorARGB color{255, 0, 0, 0};
  ColorARGB entryBackground{255, 255, 255, 255}; // the text entry's colours
  ColorARGB entryText{255, 0, 0, 0};
  float rotation = 0.f; // degrees
  std::int32_t hAlign = kCenter;
  std::int32_t vAlign = kMiddle;

  TextStyle() = default;
  TextStyle(const char* font, float fontSize, const ColorARGB& textColor, std::int32_t h = kCenter,
            std::int32_t v = kMiddle)
      : size(fontSize), color(textColor), hAlign(h), vAlign(v)
  {
    SetFontName(font);
  }

  // Copies at most 63 bytes, so the name always keeps its terminator.
  void SetFontName(const char* name)
  {
    std::memset(fontName, 0, sizeof fontName);
    if (name != nullptr)
      std::strncpy(fontName, name, kFontNameSize - 1);
  }
};
