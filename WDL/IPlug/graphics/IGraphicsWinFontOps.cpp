// The editor window's font operations: installed families through the platform's font locator,
// fonts registered from memory or from a file or embedded resource, and the entry-font cache.

#include <algorithm>
#include <cctype>
#include <filesystem>
#include <fstream>
#include <iterator>

#include "resources/EmbeddedFonts.h"
#include "qgraphics/FontFileInfo.h"
#include "WDL/IPlug/graphics/IGraphicsWin.h"
#include "WDL/IPlug/graphics/IGraphicsWinFonts.h"

namespace
{
std::string Lower(std::string text)
{
  // The cast through unsigned char matters because std::tolower is undefined for negative values,
  // which bytes above 127 become where char is signed.
  std::transform(text.begin(), text.end(), text.begin(),
                 [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
  return text;
}

// The embedded font whose name matches, ignoring case; null when none does.
const EmbeddedFont* FindEmbeddedResource(const std::string& name)
{
  const std::string sought = Lower(name);
  for (const EmbeddedFont& font : EmbeddedOpenSansFonts())
    if (Lower(font.name) == sought)
      return &font;
  const EmbeddedFont& pixel = EmbeddedPixelFont();
  return Lower(pixel.name) == sought ? &pixel : nullptr;
}
} // namespace

// Only locates the face and reads no font data: bytes stays empty, which is how GetFontData knows
// to open the path later. Nothing here keeps the returned object, so the caller takes it over.
PlatformFont* IGraphicsWin::GetPlatformFont(const char* family, int style)
{
  if (family == nullptr || family[0] == '\0' || mServices.fonts == nullptr)
    return nullptr;
  LocatedFont located;
  if (!mServices.fonts->Locate(family, style, located))
    return nullptr;
  auto face = std::make_shared<PlatformFontFace>();
  face->path = located.path;
  face->faceIndex = located.faceIndex;
  face->family = family;
  face->bold = style == 1;
  face->italic = style == 2;
  // GetFontData looks for exactly this style name in the file. Style 2, for instance, gives
  // "Italic", and a value other than 1 or 2 counts as "Regular".
  const char* styleName = style == 1 ? "Bold" : style == 2 ? "Italic" : "Regular";
  return new IGraphicsWinFont(true, std::move(face), styleName);
}

PlatformFont* IGraphicsWin::LoadFontFromMemory(const char* name, const void* data, int size)
{
  // The mutex has to be recursive: LoadFontResource already holds it when it calls here, and Add
  // locks it once more.
  std::lock_guard<std::recursive_mutex> lock(MemoryFontList::Instance().Mutex());
  if (data == nullptr || size <= 0 || name == nullptr)
    return nullptr;
  const auto* bytes = static_cast<const std::uint8_t*>(data);
  const FontFileInfo info(bytes, static_cast<std::size_t>(size), 0);
  if (!info.IsValid())
    return nullptr; // not a font the platform can register
  // The list keeps its own copy, so the caller may free the bytes.
  auto face = std::make_shared<PlatformFontFace>();
  face->bytes.assign(bytes, bytes + size);
  face->faceIndex = 0;
  face->family = info.familyName;
  // The low macStyle bits are independent flags, so a value of 3 sets both bold and italic.
  face->bold = (info.macStyle & 1) != 0;
  face->italic = (info.macStyle & 2) != 0;
  face->underline = (info.macStyle & 4) != 0;
  // The list takes a copy of the shared pointer before the next line moves it; in the other order
  // the list would store a null face.
  MemoryFontList::Instance().Add(face, name, 1.0);
  return new IGraphicsWinFont(false, std::move(face), std::string());
}

PlatformFont* IGraphicsWin::LoadFontResource(const char* name, const char* source)
{
  std::lock_guard<std::recursive_mutex> lock(MemoryFontList::Instance().Mutex());
  if (source == nullptr || source[0] == '\0')
    return nullptr;
  // The program's resources are its embedded fonts.
  if (const EmbeddedFont* resource = FindEmbeddedResource(source))
  {
    // A matching embedded name settles the call: if its data is refused, source is not tried as a
    // path.
    if (resource->size <= 7)
      return nullptr;
    return LoadFontFromMemory(name, resource->data, static_cast<int>(resource->size));
  }
  // With an error_code the check reports false for an unreadable path instead of throwing.
  std::error_code error;
  if (!std::filesystem::is_regular_file(source, error))
    return nullptr;
  std::ifstream file(source, std::ios::binary);
  if (!file)
    return nullptr;
  const std::vector<char> content((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
  // The size travels on as an int, so larger files must stop here.
  if (content.empty() || content.size() > 0x7FFFFFFF)
    return nullptr;
  return LoadFontFromMemory(name, content.data(), static_cast<int>(content.size()));
}

void IGraphicsWin::CacheScaledFont(const char* name, PlatformFont* font)
{
  auto* winFont = dynamic_cast<IGraphicsWinFont*>(font);
  if (name == nullptr || winFont == nullptr || !winFont->GetFace())
    return;
  EntryFontCache& cache = EntryFontCache::Instance();
  // Held across Find and Add so that two editors cannot both miss the name and add it twice; the
  // first face cached under a name stays.
  std::lock_guard<std::recursive_mutex> lock(cache.Mutex());
  if (!cache.Find(name, 1.0))
    cache.Add(winFont->GetFace(), name, 1.0);
}
