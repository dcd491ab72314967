#pragma once
// The desktop services the editor asks for: message boxes, file, folder and colour dialogs, the
// clipboard, links, downloads, revealing a file, the standard folders and the host executable's
// name. Implementations: the X11 desktop (zenity or kdialog, X selections, xdg-open), the
// ScriptedDesktop of the tests and the NoWindowDesktop of the command-line analyser. Texts are
// UTF-8. GUI thread only, except DownloadUrl and the operation DownloadOperation returns.

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

// Answers and kinds numbered as the editor's message boxes number them.
namespace DesktopBox
{
inline constexpr int kOk = 1;
inline constexpr int kCancel = 2;
inline constexpr int kYes = 6;
inline constexpr int kNo = 7;

inline constexpr int kKindOk = 0;
inline constexpr int kKindOkCancel = 1;
inline constexpr int kKindYesNoCancel = 3;
inline constexpr int kKindYesNo = 4;
inline constexpr int kKindMask = 0xF;
inline constexpr int kDefaultButton2 = 0x100;
inline constexpr int kDefaultButton3 = 0x200;

// The answer of the box's default button (the first unless the kind flags say otherwise).
int DefaultAnswer(int kindFlags);
} // namespace DesktopBox

// Downloads a URL into a file and tells whether the file now holds the whole answer.
using UrlDownloadOperation = std::function<bool(const std::string& url, const std::string& destinationPath)>;

struct RgbColor
{
  std::uint8_t red = 0;
  std::uint8_t green = 0;
  std::uint8_t blue = 0;
};

class Desktop
{
public:
  virtual ~Desktop() = default;

  // Modal: returns the answer. `owner` is the native window the box belongs to (may be null).
  virtual int MessageBox(void* owner, const std::string& message, const std::string& caption,
                         int kindFlags) = 0;
  // False when cancelled. Extensions are plain words ("wav", "flac"); empty allows every file.
  virtual bool ChooseFile(void* owner, bool save, const std::string& initialFile,
                          const std::string& initialFolder, const std::vector<std::string>& extensions,
                          std::string& chosenPath) = 0;
  virtual bool ChooseFolder(void* owner, const std::string& title, std::string& chosenFolder) = 0;
  virtual bool ChooseColor(void* owner, const std::string& caption, RgbColor& color) = 0;

  virtual bool GetClipboardText(std::string& text) = 0;
  virtual bool SetClipboardText(const std::string& text) = 0;

  virtual bool OpenUrl(const std::string& url) = 0;
  // Blocks until the download ends; any thread.
  virtual bool DownloadUrl(const std::string& url, const std::string& destinationPath) = 0;
  // The same download as an operation that holds nothing of this desktop or of an editor, so
  // that a download thread may still run it after both are gone.
  virtual UrlDownloadOperation DownloadOperation() = 0;
  virtual bool RevealFile(const std::string& path, bool select) = 0;

  // Folders without a trailing separator; empty when unknown.
  virtual std::string DesktopFolder() = 0;
  virtual std::string DocumentsFolder() = 0;
  // Folders of the running program and of the module holding `addressInModule`, with their
  // trailing separator; empty when unknown.
  virtual std::string ProgramFolder() = 0;
  virtual std::string ModuleFolder(const void* addressInModule) = 0;
  virtual std::string HostExecutableName() = 0;
};
