/*
 * Checks a link's text and opens it in the browser only after that check. OpenNewsLink shows a
 * message and returns false when IsHttpsLink refuses; otherwise OpenURL's result is the answer.
 */
#include "meter/news/NewsLink.h"

#include "WDL/IPlug/graphics/IGraphics.h"

namespace
{
constexpr const char* kTitle = "News";
constexpr const char* kInsecureLinkMessage = "The news link is not a secure (https) address and was not opened.";
} // namespace

bool IsHttpsLink(const std::string& link)
{
  static constexpr char kScheme[] = "https://";
  constexpr size_t kLength = sizeof kScheme - 1;
  if (link.size() <= kLength)
    return false;
  for (size_t i = 0; i < kLength; ++i)
  {
    char c = link[i];
    if (c >= 'A' && c <= 'Z')
      c = static_cast<char>(c - 'A' + 'a');
    if (c != kScheme[i])
      return false;
  }
  // No blanks or control characters: the address goes to a desktop program as one argument.
  for (unsigned char c : link)
    if (c <= ' ' || c == 0x7F)
      return false;
  return true;
}

bool OpenNewsLink(IGraphics& graphics, const std::string& link)
{
  if (!IsHttpsLink(link))
  {
    graphics.ShowMessageBox(kInsecureLinkMessage, kTitle, kBoxOk, nullptr);
    return false;
  }
  const std::string confirm = "Open this page in your web browser?\n" + link;
  return graphics.OpenURL(link.c_str(), kTitle, confirm.c_str(), "The page could not be opened.");
}
