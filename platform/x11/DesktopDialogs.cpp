/*
 * Shows message, file, folder and colour dialogs by running zenity or kdialog and reading back the
 * exit code and output. Each runner finds a program, builds its arguments, waits in RunProcess and
 * turns the result into an answer. The builder and the reader for one dialog must agree on the
 * button order and the output format, so change them together. For message boxes both take labels
 * and answers from the table in KindOf. A missing program or a failed start is reported as
 * Unavailable, apart from a cancelled dialog.
 */
#include "platform/x11/DesktopDialogs.h"

#include "platform/posix/FileUri.h"

#include <cstdio>
#include <cstdlib>

namespace
{
struct Button
{
  // Shown on the button and, with zenity, also compared with the printed output to tell which
  // extra button was pressed.
  const char* label;
  int answer;
};

// The buttons of each kind in the order Windows shows them, and the answer of closing the box.
struct BoxKind
{
  Button buttons[3];
  // Entries of the array from this count on have no label and must not be read.
  int buttonCount;
  int closeAnswer;
};

const BoxKind& KindOf(int type)
{
  // The row number is the message-box kind, so the rows must stay in the order of the constants
  // kMessageBoxOk (0) to kMessageBoxRetryCancel (5).
  static const BoxKind kKinds[] = {
    {{{"OK", kAnswerOk}}, 1, kAnswerOk},
    {{{"OK", kAnswerOk}, {"Cancel", kAnswerCancel}}, 2, kAnswerCancel},
    {{{"Abort", kAnswerAbort}, {"Retry", kAnswerRetry}, {"Ignore", kAnswerIgnore}}, 3, kAnswerAbort},
    {{{"Yes", kAnswerYes}, {"No", kAnswerNo}, {"Cancel", kAnswerCancel}}, 3, kAnswerCancel},
    {{{"Yes", kAnswerYes}, {"No", kAnswerNo}}, 2, kAnswerNo},
    {{{"Retry", kAnswerRetry}, {"Cancel", kAnswerCancel}}, 2, kAnswerCancel},
  };
  // The low four bits choose the row: 0x34, a warning with Yes and No, gives 4. Kinds 6 to 15 have
  // no row and fall back to the plain OK box.
  const int kind = type & 0xF;
  return kKinds[kind >= 0 && kind <= 5 ? kind : 0];
}

// The button that answers like closing the box takes zenity's cancel place, so Escape and the
// window's close button give that answer; the first button is OK, any other one is extra.
const Button* CloseButton(const BoxKind& kind)
{
  for (int i = 1; i < kind.buttonCount; ++i)
    if (kind.buttons[i].answer == kind.closeAnswer)
      return &kind.buttons[i];
  // A box with one button has no cancel place and gets null; MessageBoxArguments asks only when
  // there are at least two buttons.
  return kind.buttonCount > 1 ? &kind.buttons[kind.buttonCount - 1] : nullptr;
}

// Splits at blanks only, and runs of blanks yield no empty words: "wav  flac " gives "wav" and
// "flac". An empty text gives an empty list.
std::vector<std::string> SplitWords(const std::string& text)
{
  std::vector<std::string> words;
  std::size_t i = 0;
  while (i < text.size())
  {
    while (i < text.size() && text[i] == ' ')
      ++i;
    std::size_t end = i;
    while (end < text.size() && text[end] != ' ')
      ++end;
    if (end > i)
      words.push_back(text.substr(i, end - i));
    i = end;
  }
  return words;
}

// The dialog programs end their output with a line end, which would otherwise become part of a
// path or spoil a label comparison.
std::string TrimLineEnd(std::string text)
{
  while (!text.empty() && (text.back() == '\n' || text.back() == '\r'))
    text.pop_back();
  return text;
}

std::string HexColor(DialogRgb c)
{
  // Exactly enough for "#", six hex digits and the terminator.
  char text[8];
  std::snprintf(text, sizeof text, "#%02x%02x%02x", c.red, c.green, c.blue);
  return text;
}

// Joins folder and file with a single slash. With no file, the folder still gets its closing
// slash, so that the dialog opens inside it instead of selecting it in its parent: "/home/a"
// becomes "/home/a/". When both are empty the result is empty and the dialog picks its own start.
std::string StartPath(const std::string& file, const std::string& folder)
{
  if (folder.empty())
    return file;
  if (file.empty())
    return folder.back() == '/' ? folder : folder + "/";
  return (folder.back() == '/' ? folder : folder + "/") + file;
}

// Sets only the callback that runs while the dialog is open; the other options keep their
// defaults.
ProcessOptions ModalOptions(const std::function<void()>& whileWaiting)
{
  ProcessOptions options;
  options.whileWaiting = whileWaiting;
  return options;
}
} // namespace

// The search runs again for each dialog, as no result is kept here.
DialogProgram FindDialogProgram()
{
  if (!FindProgramOnPath("zenity").empty())
    return DialogProgram::Zenity;
  if (!FindProgramOnPath("kdialog").empty())
    return DialogProgram::KDialog;
  return DialogProgram::NoProgram;
}

int MessageBoxCloseAnswer(int type)
{
  return KindOf(type).closeAnswer;
}

std::vector<std::string> MessageBoxArguments(DialogProgram program, const std::string& message,
                                             const std::string& caption, int type)
{
  const BoxKind& kind = KindOf(type);
  // The icon sits in the next four bits and matters only for a box with one button, where it
  // selects the kind of dialog. Question, information and no icon all end in the plain form.
  const int icon = type & 0xF0;
  if (program == DialogProgram::Zenity)
  {
    // "--option=value" keeps a text that starts with "-" from being read as an option.
    std::vector<std::string> args{"zenity"};
    if (kind.buttonCount == 1)
      args.push_back(icon == kMessageBoxIconError     ? "--error"
                     : icon == kMessageBoxIconWarning ? "--warning"
                                                      : "--info");
    else
      args.push_back("--question");
    args.push_back("--title=" + caption);
    args.push_back("--text=" + message);
    // Without this, zenity would read the text as Pango markup, and a message with "<" or "&"
    // would not show as written.
    args.push_back("--no-markup");
    if (kind.buttonCount > 1)
    {
      // For Yes, No and Cancel, the closing button is Cancel: "Yes" becomes the OK label, "Cancel"
      // the cancel label and "No" an extra button.
      const Button* close = CloseButton(kind);
      args.push_back(std::string("--ok-label=") + kind.buttons[0].label);
      args.push_back(std::string("--cancel-label=") + close->label);
      for (int i = 1; i < kind.buttonCount; ++i)
        if (&kind.buttons[i] != close)
          args.push_back(std::string("--extra-button=") + kind.buttons[i].label);
    }
    return args;
  }
  if (program == DialogProgram::KDialog)
  {
    std::vector<std::string> args{"kdialog", "--title", caption};
    if (kind.buttonCount == 1)
    {
      args.push_back(icon == kMessageBoxIconError ? "--error" : icon == kMessageBoxIconWarning ? "--sorry" : "--msgbox");
      args.push_back(message);
      return args;
    }
    // kdialog answers with the place of the button, so the labels must be passed in table order:
    // MessageBoxAnswer uses exit code 0, 1 or 2 directly as an index.
    args.push_back(kind.buttonCount == 3 ? "--yesnocancel" : "--yesno");
    args.push_back(message);
    args.push_back("--yes-label");
    args.push_back(kind.buttons[0].label);
    args.push_back("--no-label");
    args.push_back(kind.buttons[1].label);
    if (kind.buttonCount == 3)
    {
      args.push_back("--cancel-label");
      args.push_back(kind.buttons[2].label);
    }
    return args;
  }
  return {};
}

// Turns the end of the process into an answer code. It expects the same program and type that were
// given to MessageBoxArguments, since the meaning of exit codes and labels depends on both.
int MessageBoxAnswer(DialogProgram program, int type, const ProcessResult& result)
{
  const BoxKind& kind = KindOf(type);
  // A process that did not end by itself, for example one killed by a signal, counts as closing
  // the box.
  if (!result.exited)
    return kind.closeAnswer;
  // With a single button there is nothing to tell apart, so the exit code does not matter.
  if (kind.buttonCount == 1)
    return kind.buttons[0].answer;
  if (program == DialogProgram::Zenity)
  {
    if (result.exitCode == 0)
      return kind.buttons[0].answer;
    // An extra button prints its label and exits with 1; Escape and the cancel button print nothing.
    const std::string pressed = TrimLineEnd(result.output);
    for (int i = 1; i < kind.buttonCount; ++i)
      if (pressed == kind.buttons[i].label)
        return kind.buttons[i].answer;
    return kind.closeAnswer;
  }
  if (program == DialogProgram::KDialog)
  {
    // 0, 1 and 2 are the yes, no and cancel places.
    if (result.exitCode >= 0 && result.exitCode < kind.buttonCount)
      return kind.buttons[result.exitCode].answer;
    return kind.closeAnswer;
  }
  return kind.closeAnswer;
}

// Each program wants the filter in its own form. For "wav flac", display is "*.wav;*.flac" and
// patterns is "*.wav *.flac"; zenity takes the name first and then the patterns, kdialog the
// patterns first and then the name. With no extensions the filter is left out and the dialog shows
// all files.
std::vector<std::string> FileDialogArguments(DialogProgram program, bool save, const std::string& initialFile,
                                             const std::string& initialFolder, const std::string& extensions)
{
  const std::vector<std::string> words = SplitWords(extensions);
  std::string display, patterns;
  for (const std::string& w : words)
  {
    display += (display.empty() ? "*." : ";*.") + w;
    patterns += (patterns.empty() ? "*." : " *.") + w;
  }
  const std::string start = StartPath(initialFile, initialFolder);
  if (program == DialogProgram::Zenity)
  {
    std::vector<std::string> args{"zenity", "--file-selection"};
    if (save)
      args.push_back("--save");
    if (!start.empty())
      args.push_back("--filename=" + start);
    if (!words.empty())
      args.push_back("--file-filter=" + display + " | " + patterns);
    return args;
  }
  if (program == DialogProgram::KDialog)
  {
    // kdialog takes the start path and the filter by position, so an empty start becomes "." to
    // keep the filter from being read as the path.
    std::vector<std::string> args{"kdialog", save ? "--getsavefilename" : "--getopenfilename",
                                  start.empty() ? std::string(".") : start};
    if (!words.empty())
      args.push_back(patterns + "|" + display);
    return args;
  }
  return {};
}

std::vector<std::string> FolderDialogArguments(DialogProgram program, const std::string& title)
{
  if (program == DialogProgram::Zenity)
    return {"zenity", "--file-selection", "--directory", "--title=" + title};
  if (program == DialogProgram::KDialog)
    return {"kdialog", "--title", title, "--getexistingdirectory"};
  return {};
}

std::vector<std::string> ColorDialogArguments(DialogProgram program, DialogRgb initial, const char* caption)
{
  if (program == DialogProgram::Zenity)
  {
    std::vector<std::string> args{"zenity", "--color-selection", "--color=" + HexColor(initial)};
    // A null or empty caption leaves the program's own title in place.
    if (caption && *caption)
      args.push_back(std::string("--title=") + caption);
    return args;
  }
  if (program == DialogProgram::KDialog)
  {
    std::vector<std::string> args{"kdialog"};
    if (caption && *caption)
    {
      args.push_back("--title");
      args.push_back(caption);
    }
    args.push_back("--getcolor");
    args.push_back("--default");
    args.push_back(HexColor(initial));
    return args;
  }
  return {};
}

// Empty stands for no choice, whatever the reason, and RunFileDialog reports that as Cancelled.
std::string FileDialogAnswer(const ProcessResult& result, bool save, const std::string& extensions)
{
  if (!result.exited || result.exitCode != 0)
    return std::string();
  std::string path = TrimLineEnd(result.output);
  // One path only: anything after a line end is not part of it.
  const std::size_t lineEnd = path.find('\n');
  if (lineEnd != std::string::npos)
    path.erase(lineEnd);
  // A path ending in a slash names a folder, not a file.
  if (path.empty() || path.back() == '/')
    return std::string();
  if (save)
  {
    const std::vector<std::string> words = SplitWords(extensions);
    // Only the last part is searched for a dot, so one in a folder name does not count: with "wav
    // flac", "/a.b/take" becomes "/a.b/take.wav", while "/a.b/take.1" stays as it is.
    const std::size_t slash = path.rfind('/');
    const std::string name = path.substr(slash == std::string::npos ? 0 : slash + 1);
    if (!words.empty() && name.find('.') == std::string::npos)
      path += "." + words[0];
  }
  return path;
}

// The channels are collected in a local array first, so chosen is left untouched when the text
// turns out to be unreadable.
bool ColorDialogAnswer(const ProcessResult& result, DialogRgb& chosen)
{
  if (!result.exited || result.exitCode != 0)
    return false;
  const std::string text = TrimLineEnd(result.output);
  int channel[3] = {0, 0, 0};
  if (text.size() == 7 && text[0] == '#')
  {
    for (int i = 0; i < 3; ++i)
    {
      // Channel i has its two digits at positions 1 + 2i and 2 + 2i. In "#ff8000" the green pair
      // "80" gives 8 * 16 + 0 = 128.
      const int hi = HexDigitValue(text[1 + 2 * i]), lo = HexDigitValue(text[2 + 2 * i]);
      if (hi < 0 || lo < 0)
        return false;
      channel[i] = hi * 16 + lo;
    }
  }
  else if (text.size() == 4 && text[0] == '#')
  {
    for (int i = 0; i < 3; ++i)
    {
      const int d = HexDigitValue(text[1 + i]);
      if (d < 0)
        return false;
      // A short digit stands for itself doubled, and d * 17 equals d * 16 + d: "8" gives 136,
      // which is 0x88, and "f" gives 255.
      channel[i] = d * 17;
    }
  }
  else if (text.rfind("rgb(", 0) == 0 || text.rfind("rgba(", 0) == 0)
  {
    const std::size_t open = text.find('(');
    if (text.back() != ')')
      return false;
    // The pointer walks through the buffer of text, which must not change during the loop.
    const char* p = text.c_str() + open + 1;
    for (int i = 0; i < 3; ++i)
    {
      char* end = nullptr;
      const double v = std::strtod(p, &end);
      if (end == p || v < 0.0 || v > 255.0)
        return false;
      // Rounds to the nearest whole number, since a channel may be printed with a fraction: 127.6
      // becomes 128.
      channel[i] = static_cast<int>(v + 0.5);
      p = end;
      while (*p == ' ')
        ++p;
      // A comma is required only between the three colours. What follows blue is not parsed, which
      // is how the alpha value of "rgba(" is passed over.
      if (i < 2)
      {
        if (*p != ',')
          return false;
        ++p;
      }
    }
  }
  else
    return false;
  chosen.red = static_cast<std::uint8_t>(channel[0]);
  chosen.green = static_cast<std::uint8_t>(channel[1]);
  chosen.blue = static_cast<std::uint8_t>(channel[2]);
  return true;
}

MessageBoxOutcome RunMessageBox(const std::string& message, const std::string& caption, int type,
                                const std::function<void()>& whileWaiting)
{
  MessageBoxOutcome outcome;
  // Set before anything can fail, so both early returns carry the closing answer together with the
  // status Unavailable.
  outcome.answer = MessageBoxCloseAnswer(type);
  const DialogProgram program = FindDialogProgram();
  if (program == DialogProgram::NoProgram)
    return outcome;
  const ProcessResult result = RunProcess(MessageBoxArguments(program, message, caption, type), ModalOptions(whileWaiting));
  if (!result.started)
    return outcome;
  outcome.answer = MessageBoxAnswer(program, type, result);
  outcome.status = result.exited && result.exitCode == 0 ? DialogStatus::Chosen : DialogStatus::Cancelled;
  return outcome;
}

DialogStatus RunFileDialog(bool save, const std::string& initialFile, const std::string& initialFolder,
                           const std::string& extensions, std::string& chosenPath,
                           const std::function<void()>& whileWaiting)
{
  // Cleared first, so an earlier path cannot be taken for a new choice; the path is non-empty only
  // when the result is Chosen.
  chosenPath.clear();
  const DialogProgram program = FindDialogProgram();
  if (program == DialogProgram::NoProgram)
    return DialogStatus::Unavailable;
  const ProcessResult result =
    RunProcess(FileDialogArguments(program, save, initialFile, initialFolder, extensions), ModalOptions(whileWaiting));
  // A program that was found can still fail to start. That must not look like a cancel, because
  // the caller may want to show its own message instead.
  if (!result.started)
    return DialogStatus::Unavailable;
  chosenPath = FileDialogAnswer(result, save, extensions);
  return chosenPath.empty() ? DialogStatus::Cancelled : DialogStatus::Chosen;
}

DialogStatus RunFolderDialog(std::string& chosenFolder, const std::function<void()>& whileWaiting,
                             const std::string& title)
{
  chosenFolder.clear();
  const DialogProgram program = FindDialogProgram();
  if (program == DialogProgram::NoProgram)
    return DialogStatus::Unavailable;
  const ProcessResult result = RunProcess(FolderDialogArguments(program, title), ModalOptions(whileWaiting));
  if (!result.started)
    return DialogStatus::Unavailable;
  if (!result.exited || result.exitCode != 0)
    return DialogStatus::Cancelled;
  std::string folder = TrimLineEnd(result.output);
  // Keeps the first line only, as FileDialogAnswer does.
  const std::size_t lineEnd = folder.find('\n');
  if (lineEnd != std::string::npos)
    folder.erase(lineEnd);
  // The size check keeps the root folder: "/home/a/" becomes "/home/a", but "/" stays "/".
  while (folder.size() > 1 && folder.back() == '/')
    folder.pop_back();
  if (folder.empty())
    return DialogStatus::Cancelled;
  chosenFolder = folder;
  return DialogStatus::Chosen;
}

// The colour passed in is the one the dialog starts with, and it is replaced only when the result
// is Chosen.
DialogStatus RunColorDialog(DialogRgb& color, const char* caption, const std::function<void()>& whileWaiting)
{
  const DialogProgram program = FindDialogProgram();
  if (program == DialogProgram::NoProgram)
    return DialogStatus::Unavailable;
  const ProcessResult result = RunProcess(ColorDialogArguments(program, color, caption), ModalOptions(whileWaiting));
  if (!result.started)
    return DialogStatus::Unavailable;
  DialogRgb chosen;
  // Unreadable output is treated like a cancel, so the caller keeps its old colour.
  if (!ColorDialogAnswer(result, chosen))
    return DialogStatus::Cancelled;
  color = chosen;
  return DialogStatus::Chosen;
}
