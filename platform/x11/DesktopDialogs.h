#pragma once
// The system message box and the file, folder and colour dialogs through the desktop's dialog
// program: zenity, else kdialog, each started with an argument vector. The argument builders and
// answer readers are apart from the runners so they can be checked without a display.

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "platform/x11/Subprocess.h"

enum class DialogProgram
{
  NoProgram,
  Zenity,
  KDialog,
};

// Message-box kinds (the low four bits of the type) and answers, with the values the editor's
// in-window box uses too.
inline constexpr int kMessageBoxOk = 0;
inline constexpr int kMessageBoxOkCancel = 1;
inline constexpr int kMessageBoxAbortRetryIgnore = 2;
inline constexpr int kMessageBoxYesNoCancel = 3;
inline constexpr int kMessageBoxYesNo = 4;
inline constexpr int kMessageBoxRetryCancel = 5;
inline constexpr int kMessageBoxIconError = 0x10;
inline constexpr int kMessageBoxIconQuestion = 0x20;
inline constexpr int kMessageBoxIconWarning = 0x30;
inline constexpr int kMessageBoxIconInformation = 0x40;

inline constexpr int kAnswerOk = 1;
inline constexpr int kAnswerCancel = 2;
inline constexpr int kAnswerAbort = 3;
inline constexpr int kAnswerRetry = 4;
inline constexpr int kAnswerIgnore = 5;
inline constexpr int kAnswerYes = 6;
inline constexpr int kAnswerNo = 7;

// What the editor shows in its own window when neither program is installed.
inline constexpr const char* kNoDialogProgramMessage =
  "No dialog program was found. Install zenity (or kdialog) to use this dialog.";

// zenity when it is on PATH, else kdialog, else None.
DialogProgram FindDialogProgram();

struct DialogRgb
{
  std::uint8_t red = 0, green = 0, blue = 0;
};

// ---- argument vectors (argv[0] is the program name) ----
std::vector<std::string> MessageBoxArguments(DialogProgram program, const std::string& message,
                                             const std::string& caption, int type);
// action 1 saves, anything else opens; extensions is blank-separated ("wav flac") or empty.
std::vector<std::string> FileDialogArguments(DialogProgram program, bool save, const std::string& initialFile,
                                             const std::string& initialFolder, const std::string& extensions);
std::vector<std::string> FolderDialogArguments(DialogProgram program, const std::string& title = "Choose a Directory");
std::vector<std::string> ColorDialogArguments(DialogProgram program, DialogRgb initial, const char* caption);

// ---- answers ----
// The answer code of a finished (or failed) message box of that type.
int MessageBoxAnswer(DialogProgram program, int type, const ProcessResult& result);
// The chosen path, empty when cancelled. A save name without an extension gets the first one of
// the list, as a typed name would.
std::string FileDialogAnswer(const ProcessResult& result, bool save, const std::string& extensions);
// Reads "rgb(r,g,b)", "rgba(r,g,b,a)", "#rrggbb" or "#rgb"; false when cancelled or unreadable.
bool ColorDialogAnswer(const ProcessResult& result, DialogRgb& chosen);

// ---- runners: modal on the calling thread; whileWaiting keeps the caller's loop turning ----
enum class DialogStatus
{
  Chosen,      // OK: the result holds the choice
  Cancelled,   // the user cancelled or closed the dialog
  Unavailable, // no dialog program, or it could not be started
};

struct MessageBoxOutcome
{
  DialogStatus status = DialogStatus::Unavailable;
  int answer = kAnswerOk; // the answer; without a program, the answer of closing the box
};

MessageBoxOutcome RunMessageBox(const std::string& message, const std::string& caption, int type,
                                const std::function<void()>& whileWaiting = {});
DialogStatus RunFileDialog(bool save, const std::string& initialFile, const std::string& initialFolder,
                           const std::string& extensions, std::string& chosenPath,
                           const std::function<void()>& whileWaiting = {});
// The chosen folder without a trailing "/".
DialogStatus RunFolderDialog(std::string& chosenFolder, const std::function<void()>& whileWaiting = {},
                             const std::string& title = "Choose a Directory");
DialogStatus RunColorDialog(DialogRgb& color, const char* caption, const std::function<void()>& whileWaiting = {});

// The answer a box of that type gives when it is closed without pressing a button.
int MessageBoxCloseAnswer(int type);
