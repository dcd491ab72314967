#pragma once
// Desktop services of the command-line analyser, which never opens a window and never talks to
// an X server: messages go to standard error (so none is lost), questions take their box's
// default answer, dialogs are cancelled, the clipboard lives in memory, and links are printed
// instead of opened. Folders and downloads work as on the desktop.

#include <cstdio>
#include <string>
#include <vector>

#include "platform/Desktop.h"
#include "platform/x11/UrlDownload.h"

class NoWindowDesktop : public Desktop
{
public:
  // The stream messages go to; standard error unless a test gives another.
  explicit NoWindowDesktop(std::FILE* messages = nullptr);

  int MessageBox(void* owner, const std::string& message, const std::string& caption, int kindFlags) override;
  bool ChooseFile(void* owner, bool save, const std::string& initialFile, const std::string& initialFolder,
                  const std::vector<std::string>& extensions, std::string& chosenPath) override;
  bool ChooseFolder(void* owner, const std::string& title, std::string& chosenFolder) override;
  bool ChooseColor(void* owner, const std::string& caption, RgbColor& color) override;
  bool GetClipboardText(std::string& text) override;
  bool SetClipboardText(const std::string& text) override;
  bool OpenUrl(const std::string& url) override;
  bool DownloadUrl(const std::string& url, const std::string& destinationPath) override;
  UrlDownloadOperation DownloadOperation() override { return UrlDownloadToFileOperation(); }
  bool RevealFile(const std::string& path, bool select) override;
  std::string DesktopFolder() override;
  std::string DocumentsFolder() override;
  std::string ProgramFolder() override;
  std::string ModuleFolder(const void* addressInModule) override;
  std::string HostExecutableName() override;

private:
  std::FILE* mMessages;
  bool mClipboardHasText = false;
  std::string mClipboard;
};
