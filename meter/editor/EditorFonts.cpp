/*
 * Hands the editor's fonts to the graphics layer through two entry points. RegisterEmbeddedFonts
 * registers the compiled-in fonts under their names; RegisterFallbackFonts looks up the system
 * families, turns the hits into list entries and attaches each one to every Open Sans cut. Flags
 * in FontSetup and FallbackFontRegistry make repeated calls return at once.
 */
#include "meter/editor/EditorFonts.h"

#include "resources/EmbeddedFonts.h"
#include "WDL/IPlug/graphics/IGraphics.h"

#include <stdexcept>

void FallbackFontRegistry::LoadSystemFonts()
{
  if (lookedUp)
    return;
  // Set before the loop, so a family that fails is not tried again by this registry.
  lookedUp = true;
  for (const std::string& family : families)
  {
    ++lookups;
    try
    {
      SystemFontFile file = find(family);
      // Registered by path: the editor keeps no copy of the bytes.
      file.fileBytes.clear();
      // clear() alone keeps the capacity; this asks for the memory back.
      file.fileBytes.shrink_to_fit();
      found.push_back(std::move(file));
    }
    catch (const std::exception&)
    {
      // Not installed: the others still back the embedded fonts.
    }
  }
}

std::vector<FontListEntry> FallbackFontRegistry::ToFontList() const
{
  std::vector<FontListEntry> list;
  for (const SystemFontFile& file : found)
  {
    FontListEntry entry;
    entry.name = file.familyName;
    entry.path = file.filePath;
    // data stays null and size 0, so the path is what identifies the font.
    entry.faceIndex = file.faceIndex;
    list.push_back(std::move(entry));
  }
  return list;
}

std::vector<FontListEntry> MakeEmbeddedFontList()
{
  std::vector<FontListEntry> list;
  for (const EmbeddedFont& font : EmbeddedOpenSansFonts())
  {
    FontListEntry entry;
    entry.name = font.name;
    // Only the pointer is kept; the entry does not own the bytes.
    entry.data = font.data;
    entry.size = static_cast<int>(font.size);
    list.push_back(std::move(entry));
  }
  return list;
}

void RegisterEmbeddedFonts(IGraphics& graphics, FontSetup& setup)
{
  if (setup.registered)
    return;
  for (const FontListEntry& font : MakeEmbeddedFontList())
  {
    if (!font.path.empty())
      graphics.RegisterNamedFont(font.name.c_str(), font.path.c_str());
    else
      graphics.RegisterMemoryFont(font.name.c_str(), font.data, font.size);
  }
  // The pixel font is not in MakeEmbeddedFontList, so RegisterFallbackFonts gives it no fallbacks.
  const EmbeddedFont& pixel = EmbeddedPixelFont();
  graphics.RegisterMemoryFont(pixel.name, pixel.data, static_cast<int>(pixel.size));
  setup.registered = true;
}

void RegisterFallbackFonts(IGraphics& graphics, FallbackFontRegistry& registry)
{
  if (registry.registered)
    return;
  registry.registered = true;
  registry.LoadSystemFonts();
  const std::vector<FontListEntry> system = registry.ToFontList();
  for (const FontListEntry& face : MakeEmbeddedFontList())
    for (const FontListEntry& fallback : system)
      graphics.AddFallbackFont(face.name.c_str(), fallback.name.c_str(), fallback.data, fallback.size,
                               fallback.path.c_str(), fallback.faceIndex);
}
