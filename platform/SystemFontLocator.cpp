/*
 * Looks up an installed font through fontconfig, which nearly always offers some substitute, so a
 * match counts only if it carries the requested family name. One process-wide mutex covers each
 * whole lookup, from initialization to cleanup. The result is written only on success.
 */
#include "platform/FontLocator.h"

#include <fontconfig/fontconfig.h>

#include <mutex>

namespace
{
std::mutex& FontconfigMutex()
{
  static std::mutex mutex;
  return mutex;
}
} // namespace

bool SystemFontLocator::Locate(const std::string& family, int style, LocatedFont& found)
{
  if (family.empty())
    return false;
  std::lock_guard<std::mutex> lock(FontconfigMutex());
  if (!FcInit())
    return false;
  FcConfig* config = nullptr; // the current configuration
  FcPattern* pattern = FcPatternCreate();
  FcPatternAddString(pattern, FC_FAMILY, reinterpret_cast<const FcChar8*>(family.c_str()));
  // Style 1 asks for bold and style 2 for italic; any other value asks for regular upright. The
  // match may still differ in style, as only its family is checked.
  FcPatternAddInteger(pattern, FC_WEIGHT, style == 1 ? FC_WEIGHT_BOLD : FC_WEIGHT_REGULAR);
  FcPatternAddInteger(pattern, FC_SLANT, style == 2 ? FC_SLANT_ITALIC : FC_SLANT_ROMAN);
  FcConfigSubstitute(config, pattern, FcMatchPattern);
  FcDefaultSubstitute(pattern);
  FcResult result = FcResultNoMatch;
  FcPattern* match = FcFontMatch(config, pattern, &result);
  bool ok = false;
  if (match != nullptr)
  {
    FcChar8* matchedFamily = nullptr;
    FcChar8* file = nullptr;
    FcChar8* styleName = nullptr;
    int index = 0;
    // Only the family itself: fontconfig's substitutes do not count as installed.
    bool sameFamily = false;
    // A font can list several family names, so each is compared, ignoring case.
    for (int i = 0; FcPatternGetString(match, FC_FAMILY, i, &matchedFamily) == FcResultMatch; ++i)
      if (FcStrCmpIgnoreCase(matchedFamily, reinterpret_cast<const FcChar8*>(family.c_str())) == 0)
        sameFamily = true;
    if (sameFamily && FcPatternGetString(match, FC_FILE, 0, &file) == FcResultMatch)
    {
      // Copied into the result now, because these strings belong to the match and end with
      // FcPatternDestroy.
      found.path = reinterpret_cast<const char*>(file);
      found.faceIndex = FcPatternGetInteger(match, FC_INDEX, 0, &index) == FcResultMatch ? index : 0;
      found.styleName = FcPatternGetString(match, FC_STYLE, 0, &styleName) == FcResultMatch
                            ? reinterpret_cast<const char*>(styleName)
                            : "";
      ok = true;
    }
    FcPatternDestroy(match);
  }
  FcPatternDestroy(pattern);
  return ok;
}
