/*
 * Turns a font family name into the bytes of its installed file. FindSystemFontFile loads a
 * fontconfig configuration, describes a regular upright face as a pattern, takes the best match,
 * lets MatchHasFamily reject a substitute, then reads the matched file whole. A failed lookup,
 * open or read throws, and the small deleters release the fontconfig objects and the file on those
 * paths too.
 */
#include "qgraphics/qg_system_fonts.h"

#include <fontconfig/fontconfig.h>

#include <cstdio>
#include <memory>
#include <stdexcept>
#include <sys/stat.h>

namespace
{

struct PatternDeleter
{
  void operator()(FcPattern* p) const { FcPatternDestroy(p); }
};
using PatternPtr = std::unique_ptr<FcPattern, PatternDeleter>;

struct ConfigDeleter
{
  void operator()(FcConfig* c) const { FcConfigDestroy(c); }
};

// unique_ptr skips its deleter for a null pointer, so fclose is not reached when fopen failed.
struct FileCloser
{
  void operator()(std::FILE* f) const { std::fclose(f); }
};

// fontconfig always answers with some font; only a match that carries the asked family
// (in any of its names, compared as fontconfig compares families) is that family.
bool MatchHasFamily(FcPattern* match, const std::string& family)
{
  FcChar8* name = nullptr;
  // A pattern can hold several family names, for instance one per language; the loop ends at the
  // first index past the last.
  for (int i = 0; FcPatternGetString(match, FC_FAMILY, i, &name) == FcResultMatch; ++i)
    if (FcStrCmpIgnoreCase(name, reinterpret_cast<const FcChar8*>(family.c_str())) == 0)
      return true;
  return false;
}

} // namespace

SystemFontFile FindSystemFontFile(const std::string& familyName)
{
  // A private configuration for the lookup: a plug-in must not change its host's fontconfig
  // state, and the few lookups (once, when text first meets a missing character) are cheap.
  std::unique_ptr<FcConfig, ConfigDeleter> ownConfig(FcInitLoadConfigAndFonts());
  FcConfig* config = ownConfig.get();
  if (config == nullptr)
    throw std::runtime_error("HRESULT failed");

  PatternPtr pattern(FcPatternCreate());
  if (!pattern)
    throw std::runtime_error("HRESULT failed");
  FcPatternAddString(pattern.get(), FC_FAMILY, reinterpret_cast<const FcChar8*>(familyName.c_str()));
  FcPatternAddInteger(pattern.get(), FC_WEIGHT, FC_WEIGHT_REGULAR);
  FcPatternAddInteger(pattern.get(), FC_WIDTH, FC_WIDTH_NORMAL);
  FcPatternAddInteger(pattern.get(), FC_SLANT, FC_SLANT_ROMAN);
  // Both substitutions have to run before FcFontMatch: the first applies the configuration's
  // rules, the second fills in properties left unset.
  FcConfigSubstitute(config, pattern.get(), FcMatchPattern);
  FcDefaultSubstitute(pattern.get());

  FcResult result = FcResultNoMatch;
  PatternPtr match(FcFontMatch(config, pattern.get(), &result));
  if (!match)
    throw std::runtime_error("HRESULT failed");
  if (!MatchHasFamily(match.get(), familyName))
    throw std::runtime_error("Font family not found: " + familyName);

  SystemFontFile font;
  font.familyName = familyName;
  FcChar8* file = nullptr;
  if (FcPatternGetString(match.get(), FC_FILE, 0, &file) == FcResultMatch && file != nullptr)
    font.filePath = reinterpret_cast<const char*>(file);
  int index = 0;
  if (FcPatternGetInteger(match.get(), FC_INDEX, 0, &index) == FcResultMatch)
    font.faceIndex = index;
  if (font.filePath.empty())
    throw std::runtime_error("Selected font has no accessible file URL on this system");

  std::unique_ptr<std::FILE, FileCloser> f(std::fopen(font.filePath.c_str(), "rb"));
  if (!f)
    throw std::runtime_error("CreateFileW failed");
  struct stat info
  {
  };
  // Opening a directory for reading can succeed, so the type is tested as well as the size. Asking
  // the open handle, not the path, ties the size to the file being read.
  if (fstat(fileno(f.get()), &info) != 0 || !S_ISREG(info.st_mode) || info.st_size <= 0)
    throw std::runtime_error("GetFileSizeEx failed or size invalid");
  font.fileBytes.resize(static_cast<std::size_t>(info.st_size));
  if (std::fread(font.fileBytes.data(), 1, font.fileBytes.size(), f.get()) != font.fileBytes.size())
  {
    font.fileBytes.clear();
    throw std::runtime_error("ReadFile failed or partial read");
  }
  return font;
}
