/*
 * Serves desktop requests without a screen: messages, links and file paths become lines on one
 * stream, and choosers report a cancel. The clipboard is a string held by this object, so other
 * programs do not see it. Folder lookups and downloads are forwarded to shared helper functions.
 * The stream is borrowed and is not closed here.
 */
#include "platform/NoWindowDesktop.h"

#include "platform/x11/StandardFolders.h"
#include "platform/x11/UrlDownload.h"

NoWindowDesktop::NoWindowDesktop(std::FILE* messages) : mMessages(messages != nullptr ? messages : stderr)
{
}

int NoWindowDesktop::MessageBox(void*, const std::string& message, const std::string& caption, int kindFlags)
{
  std::fprintf(mMessages, "%s: %s\n", caption.c_str(), message.c_str());
  // Flushed at once, so the line is out even if the process later ends abruptly.
  std::fflush(mMessages);
  return DesktopBox::DefaultAnswer(kindFlags);
}

bool NoWindowDesktop::ChooseFile(void*, bool, const std::string&, const std::string&,
                                 const std::vector<std::string>&, std::string&)
{
  // False without touching the output path, so the caller's value stays as it was.
  return false;
}

bool NoWindowDesktop::ChooseFolder(void*, const std::string&, std::string&)
{
  return false;
}

bool NoWindowDesktop::ChooseColor(void*, const std::string&, RgbColor&)
{
  return false;
}

bool NoWindowDesktop::GetClipboardText(std::string& text)
{
  // The flag tells a clipboard never set from one set to empty text, which still succeeds.
  if (!mClipboardHasText)
    return false;
  text = mClipboard;
  return true;
}

bool NoWindowDesktop::SetClipboardText(const std::string& text)
{
  mClipboard = text;
  mClipboardHasText = true;
  return true;
}

bool NoWindowDesktop::OpenUrl(const std::string& url)
{
  std::fprintf(mMessages, "Link: %s\n", url.c_str());
  std::fflush(mMessages);
  // False although the line was printed, since no browser was opened.
  return false;
}

bool NoWindowDesktop::DownloadUrl(const std::string& url, const std::string& destinationPath)
{
  return DownloadUrlToFile(url, destinationPath);
}

bool NoWindowDesktop::RevealFile(const std::string& path, bool)
{
  if (path.empty())
    return false;
  std::fprintf(mMessages, "File: %s\n", path.c_str());
  std::fflush(mMessages);
  return false;
}

std::string NoWindowDesktop::DesktopFolder()
{
  return GetDesktopFolderPath();
}

std::string NoWindowDesktop::DocumentsFolder()
{
  return GetDocumentsFolderPath();
}

std::string NoWindowDesktop::ProgramFolder()
{
  return GetProgramFolderPath();
}

std::string NoWindowDesktop::ModuleFolder(const void* addressInModule)
{
  return GetModuleFolderPath(addressInModule);
}

std::string NoWindowDesktop::HostExecutableName()
{
  return GetHostExecutableName();
}
