#pragma once
// The desktop services on Linux: zenity or kdialog for boxes and dialogs, the X clipboard through
// the process-wide owner window, xdg-open for links, libcurl for downloads, the XDG folders.

#include <functional>

#include "platform/Desktop.h"
#include "platform/x11/UrlDownload.h"

class X11Connection;

class X11Desktop : public Desktop
{
public:
  // connection may be null (no display: the clipboard then fails). whileModal runs while a dialog
  // program is open, so the editor keeps redrawing (it turns the event loop once).
  X11Desktop(X11Connection* connection, std::function<void()> whileModal);

  // Whether zenity or kdialog is installed; without one the dialogs answer as cancelled and the
  // editor shows kNoDialogProgramMessage in its own window instead.
  bool HasDialogProgram() const;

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
  X11Connection* mConnection;
  std::function<void()> mWhileModal;
};
