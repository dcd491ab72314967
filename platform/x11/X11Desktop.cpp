/*
 * Implements the Desktop interface by passing each call to the dialog, link, folder, download and
 * clipboard helpers and turning their outcomes into the interface's plain results. The dialog
 * calls and OpenUrl also hand over mWhileModal, the callback for the time they wait. Only the
 * clipboard calls use the X connection, so the rest do not depend on it being there.
 */
#include "platform/x11/X11Desktop.h"

#include "platform/x11/DesktopDialogs.h"
#include "platform/x11/DesktopLinks.h"
#include "platform/x11/StandardFolders.h"
#include "platform/x11/UrlDownload.h"
#include "platform/x11/X11Clipboard.h"
#include "platform/x11/X11Connection.h"

X11Desktop::X11Desktop(X11Connection* connection, std::function<void()> whileModal)
  : mConnection(connection), mWhileModal(std::move(whileModal))
{
}

bool X11Desktop::HasDialogProgram() const
{
  return FindDialogProgram() != DialogProgram::NoProgram;
}

// The owner argument is ignored here, as in the other dialogs of this class.
int X11Desktop::MessageBox(void*, const std::string& message, const std::string& caption, int kindFlags)
{
  const MessageBoxOutcome outcome = RunMessageBox(message, caption, kindFlags, mWhileModal);
  // No program to ask: the box's default button, as an unattended answer.
  return outcome.status == DialogStatus::Unavailable ? DesktopBox::DefaultAnswer(kindFlags) : outcome.answer;
}

bool X11Desktop::ChooseFile(void*, bool save, const std::string& initialFile, const std::string& initialFolder,
                            const std::vector<std::string>& extensions, std::string& chosenPath)
{
  // The helper takes the extensions as one string: "wav" and "aif" become "wav aif", with no
  // leading space because the list is still empty at the first.
  std::string list;
  for (const std::string& e : extensions)
    list += (list.empty() ? "" : " ") + e;
  return RunFileDialog(save, initialFile, initialFolder, list, chosenPath, mWhileModal) == DialogStatus::Chosen;
}

bool X11Desktop::ChooseFolder(void*, const std::string& title, std::string& chosenFolder)
{
  return RunFolderDialog(chosenFolder, mWhileModal, title) == DialogStatus::Chosen;
}

bool X11Desktop::ChooseColor(void*, const std::string& caption, RgbColor& color)
{
  // The dialog works on a copy, so color keeps its old value unless the user chose one.
  DialogRgb rgb{color.red, color.green, color.blue};
  if (RunColorDialog(rgb, caption.empty() ? nullptr : caption.c_str(), mWhileModal) != DialogStatus::Chosen)
    return false;
  color.red = rgb.red;
  color.green = rgb.green;
  color.blue = rgb.blue;
  return true;
}

bool X11Desktop::GetClipboardText(std::string& text)
{
  // Cleared first, so the caller gets empty text even when there is no connection.
  text.clear();
  return mConnection && X11Clipboard::For(*mConnection).GetText(text);
}

bool X11Desktop::SetClipboardText(const std::string& text)
{
  return mConnection && X11Clipboard::For(*mConnection).SetText(text);
}

bool X11Desktop::OpenUrl(const std::string& url)
{
  return OpenUrlWithDesktop(url, mWhileModal);
}

// Unlike OpenUrl, this passes no mWhileModal, so the callback is not offered to the download.
bool X11Desktop::DownloadUrl(const std::string& url, const std::string& destinationPath)
{
  return DownloadUrlToFile(url, destinationPath);
}

bool X11Desktop::RevealFile(const std::string& path, bool select)
{
  return RevealFileInFileManager(path, select);
}

std::string X11Desktop::DesktopFolder()
{
  return GetDesktopFolderPath();
}

std::string X11Desktop::DocumentsFolder()
{
  return GetDocumentsFolderPath();
}

std::string X11Desktop::ProgramFolder()
{
  return GetProgramFolderPath();
}

std::string X11Desktop::ModuleFolder(const void* addressInModule)
{
  return GetModuleFolderPath(addressInModule);
}

std::string X11Desktop::HostExecutableName()
{
  return GetHostExecutableName();
}
