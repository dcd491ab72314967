#pragma once
// Opening a link that the downloaded "News" file names (the news box's main button, the update
// badge): the file comes from a server, so only a secure web address goes to the browser, and
// the user sees it and confirms before it opens.

#include <string>

class IGraphics;

bool IsHttpsLink(const std::string& link);
// Asks, then opens; a link that is not https is refused with a message. True when it opened.
bool OpenNewsLink(IGraphics& graphics, const std::string& link);
