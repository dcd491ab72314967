#pragma once
// The platform's font object as the editor core sees it: what the window's font operations return
// (owned by the caller) and what the editor hands back to cache. The window class derives its own
// font from it.

#include <cstdint>

#include "qgraphics/FontFileInfo.h"
#include "common/HeapBuffer.h"

// The bytes of a font with the face found in them.
struct PlatformFontData
{
  FontFileInfo info;                             // its face data points into `bytes`
  HeapBuffer bytes{HeapBuffer::kLargeGranularity}; // owns the font bytes
  std::int32_t faceIndex = -1;                   // -1 when no face was found

  void Delete() { delete this; }
};

class PlatformFont
{
public:
  virtual ~PlatformFont() = default;
  // The platform font handle; null in the base.
  virtual void* GetHandle() { return nullptr; }
  // Owned by the caller (free with PlatformFontData::Delete). The base returns an empty record.
  virtual PlatformFontData* GetFontData() { return new PlatformFontData(); }
};
