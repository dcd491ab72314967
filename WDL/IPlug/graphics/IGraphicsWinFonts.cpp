/*
 * Supplies the font objects of the editor window and the two process-wide lists that share their
 * faces. A font and the lists hold the same immutable face record through shared pointers, so it
 * lives as long as one of them needs it. GetFontData turns the record into bytes, from memory or
 * from the file, and searches them for the fitting face. Both lists store a key hash with each
 * entry and guard their vector with a recursive mutex, which a caller may already hold.
 */
#include "WDL/IPlug/graphics/IGraphicsWinFonts.h"

#include <cstdio>
#include <fstream>
#include <iterator>

#include "qgraphics/FontFileInfo.h"

std::uint64_t FontCacheKeyHash(const std::string& name, double scale)
{
  char suffix[64];
  // One decimal is kept, so scales 1.0 and 1.04 hash alike; Find therefore compares the exact
  // scale as well.
  std::snprintf(suffix, sizeof suffix, "-%.1fx", scale);
  std::uint64_t hash = 14695981039346656037ull;
  auto mix = [&hash](const char* text, std::size_t length)
  {
    for (std::size_t i = 0; i < length; ++i)
    {
      // Without the cast, a negative char would sign-extend and flip the upper bits of the hash
      // too.
      hash ^= static_cast<unsigned char>(text[i]);
      hash *= 1099511628211ull;
    }
  };
  mix(name.data(), name.size());
  mix(suffix, std::char_traits<char>::length(suffix));
  return hash;
}

IGraphicsWinFont::IGraphicsWinFont(bool fromSystem, std::shared_ptr<const PlatformFontFace> face,
                                   std::string styleName)
    : mFromSystem(fromSystem), mFace(std::move(face)), mStyleName(std::move(styleName))
{
}

// Returns a new object even on failure, then without a matching face, so callers must check the
// face index rather than for null.
PlatformFontData* IGraphicsWinFont::GetFontData()
{
  auto* data = new PlatformFontData();
  if (!mFace)
    return data;
  if (!mFace->bytes.empty())
  {
    if (data->bytes.Resize(static_cast<int>(mFace->bytes.size())) == nullptr)
      return data;
    std::copy(mFace->bytes.begin(), mFace->bytes.end(), static_cast<std::uint8_t*>(data->bytes.Get()));
  }
  else
  {
    std::ifstream file(mFace->path, std::ios::binary);
    if (!file)
      return data;
    std::vector<char> content((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
    if (content.empty() || content.size() > 0x7FFFFFFF ||
        data->bytes.Resize(static_cast<int>(content.size())) == nullptr)
    {
      data->bytes.Resize(0);
      return data;
    }
    std::copy(content.begin(), content.end(), static_cast<char*>(data->bytes.Get()));
  }

  const auto* bytes = static_cast<const std::uint8_t*>(data->bytes.Get());
  const auto size = static_cast<std::size_t>(data->bytes.GetSize());
  // No face count is needed: the search ends at the first index the parser rejects. For "Bold" in
  // a collection holding "Regular" and "Bold", it stops with index 1.
  for (int index = 0;; ++index)
  {
    FontFileInfo info(bytes, size, index);
    if (!info.IsValid())
      break;
    const bool matches = mStyleName.empty() ? !info.styleName.empty() : info.styleName == mStyleName;
    if (matches)
    {
      data->info = info;
      data->faceIndex = index;
      break;
    }
  }
  return data;
}

MemoryFontList& MemoryFontList::Instance()
{
  static MemoryFontList list;
  return list;
}

void MemoryFontList::Add(std::shared_ptr<const PlatformFontFace> face, const std::string& name, double scale)
{
  std::lock_guard<std::recursive_mutex> lock(mMutex);
  // Duplicates are kept: registering the same name twice gives two entries.
  mEntries.push_back({FontCacheKeyHash(name, scale), name, scale, std::move(face)});
}

int MemoryFontList::Count()
{
  std::lock_guard<std::recursive_mutex> lock(mMutex);
  return static_cast<int>(mEntries.size());
}

EntryFontCache& EntryFontCache::Instance()
{
  static EntryFontCache cache;
  return cache;
}

std::shared_ptr<const PlatformFontFace> EntryFontCache::Find(const std::string& name, double scale)
{
  std::lock_guard<std::recursive_mutex> lock(mMutex);
  const std::uint64_t hash = FontCacheKeyHash(name, scale);
  // The hash is a cheap first test; comparing scale and name keeps a collision from returning the
  // wrong face.
  for (const FontCacheEntry& entry : mEntries)
    if (entry.keyHash == hash && entry.scale == scale && entry.name == name)
      return entry.face;
  return nullptr;
}

void EntryFontCache::Add(std::shared_ptr<const PlatformFontFace> face, const std::string& name, double scale)
{
  std::lock_guard<std::recursive_mutex> lock(mMutex);
  mEntries.push_back({FontCacheKeyHash(name, scale), name, scale, std::move(face)});
}

int EntryFontCache::Count()
{
  std::lock_guard<std::recursive_mutex> lock(mMutex);
  return static_cast<int>(mEntries.size());
}
