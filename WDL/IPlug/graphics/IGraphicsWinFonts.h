#pragma once
// The editor window's fonts: the platform font object, the process-wide list of fonts registered
// from memory and the process-wide cache of entry fonts by name and scale. On this platform a
// "platform font" is a description of a face (its bytes or file, face index, family and style)
// that the editor's own text entry draws with; the drawing layer loads faces from the same bytes.

#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "WDL/IPlug/graphics/PlatformFont.h"

// The face a platform font stands for. Immutable once made; shared by the caches and the fonts.
struct PlatformFontFace
{
  std::vector<std::uint8_t> bytes; // a copy of a memory font; empty for a file font
  std::string path;                // file of an installed family; empty for a memory font
  std::int32_t faceIndex = 0;
  std::string family;
  bool bold = false;
  bool italic = false;
  bool underline = false;
};

// 64-bit FNV-1a over the name followed by the scale as "-%.1fx" ("OpenSans-Regular-1.0x").
std::uint64_t FontCacheKeyHash(const std::string& name, double scale);

class IGraphicsWinFont : public PlatformFont
{
public:
  IGraphicsWinFont(bool fromSystem, std::shared_ptr<const PlatformFontFace> face, std::string styleName);
  // The face record (a `const PlatformFontFace*`).
  void* GetHandle() override { return const_cast<PlatformFontFace*>(mFace.get()); }
  // The font's bytes with the face whose style name matches the font's (any named face for a
  // font without a style name); face index -1 when none matches.
  PlatformFontData* GetFontData() override;

  bool IsFromSystem() const { return mFromSystem; }
  const std::string& GetStyleName() const { return mStyleName; }
  const std::shared_ptr<const PlatformFontFace>& GetFace() const { return mFace; }

private:
  bool mFromSystem;
  std::shared_ptr<const PlatformFontFace> mFace;
  std::string mStyleName;
};

// One entry of the two process-wide lists.
struct FontCacheEntry
{
  std::uint64_t keyHash = 0;
  std::string name;
  double scale = 1.0;
  std::shared_ptr<const PlatformFontFace> face;
};

// Fonts registered from memory by any editor of the process. Entries stay for the process's life.
class MemoryFontList
{
public:
  static MemoryFontList& Instance();
  // Held through a whole load from memory or from a resource.
  std::recursive_mutex& Mutex() { return mMutex; }
  void Add(std::shared_ptr<const PlatformFontFace> face, const std::string& name, double scale);
  int Count();

private:
  std::recursive_mutex mMutex;
  std::vector<FontCacheEntry> mEntries;
};

// The entry fonts by name and scale, shared by every editor of the process.
class EntryFontCache
{
public:
  static EntryFontCache& Instance();
  std::recursive_mutex& Mutex() { return mMutex; }
  // The first entry with the same hash, the exact scale and the same name; null when none.
  std::shared_ptr<const PlatformFontFace> Find(const std::string& name, double scale);
  void Add(std::shared_ptr<const PlatformFontFace> face, const std::string& name, double scale);
  int Count();

private:
  std::recursive_mutex mMutex;
  std::vector<FontCacheEntry> mEntries;
};
