/*
 * Hands links and files to the desktop by running helper programs through RunProcess. A URL must
 * pass IsOpenableUrl before an opener gets it; OpenUrlAfterConfirmation puts a question in front
 * of that and an error box behind it. RevealFileInFileManager takes plain paths, so it skips the
 * URL check and goes to the opener directly. An opener counts as successful when it exits with 0
 * or outlives the grace time.
 */
#include "platform/x11/DesktopLinks.h"

#include "platform/x11/DesktopDialogs.h"
#include "platform/posix/FileUri.h"
#include "platform/x11/Subprocess.h"

namespace
{
// xdg-open normally returns at once; one that hands over to a program running in the
// foreground is left to run after this long.
constexpr int kOpenerGraceMs = 1500;

std::string LowerScheme(const std::string& url)
{
  const std::size_t colon = url.find(':');
  if (colon == std::string::npos || colon == 0)
    return std::string();
  std::string scheme = url.substr(0, colon);
  for (char& c : scheme)
  {
    if (c >= 'A' && c <= 'Z')
      c = static_cast<char>(c - 'A' + 'a');
    else if (!((c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '+' || c == '-' || c == '.'))
      return std::string();
  }
  return scheme;
}

bool StartOpener(const std::vector<std::string>& argv, const std::function<void()>& whileWaiting)
{
  ProcessOptions options;
  options.detachAfterMs = kOpenerGraceMs;
  // RunProcess closes its end of a captured output when it detaches; a browser that inherited the
  // pipe would then get SIGPIPE on its next write.
  options.captureOutput = false;
  options.whileWaiting = whileWaiting;
  const ProcessResult result = RunProcess(argv, options);
  if (!result.started)
    return false;
  return !result.exited || result.exitCode == 0;
}
} // namespace

bool IsOpenableUrl(const std::string& url)
{
  for (unsigned char c : url)
    if (c <= 0x20 || c == 0x7f)
      return false;
  const std::string scheme = LowerScheme(url);
  if (scheme == "http" || scheme == "https")
    return url.size() > scheme.size() + 3 && url.compare(scheme.size(), 3, "://") == 0;
  if (scheme == "mailto")
    return url.size() > 7;
  if (scheme == "file")
  {
    std::string path;
    return FileUriToPath(url, path);
  }
  return false;
}

bool OpenUrlWithDesktop(const std::string& url, const std::function<void()>& whileWaiting)
{
  if (!IsOpenableUrl(url))
    return false;
  return StartOpener({"xdg-open", url}, whileWaiting);
}

bool OpenUrlAfterConfirmation(const std::string& url, const std::string& title, const char* confirmation,
                              const char* error, const LinkOpening& through)
{
  if (confirmation)
  {
    // Without a message box the question cannot be asked, which counts as No.
    if (!through.messageBox || through.messageBox(confirmation, title, kMessageBoxYesNo) != kAnswerYes)
      return false;
  }
  const bool opened = IsOpenableUrl(url) && (through.open ? through.open(url) : OpenUrlWithDesktop(url));
  if (!opened && error && through.messageBox)
    through.messageBox(error, title, kMessageBoxOk);
  return opened;
}

bool RevealFileInFileManager(const std::string& path, bool select)
{
  if (path.empty())
    return false;
  if (!select)
    return StartOpener({"xdg-open", path}, {});
  if (path[0] == '/')
  {
    ProcessOptions options;
    options.timeoutMs = 3000;
    options.captureOutput = false;
    // With --print-reply dbus-send waits for the answer, so its exit code tells whether a file
    // manager took the call.
    const ProcessResult shown = RunProcess({"dbus-send", "--session", "--print-reply",
                                            "--dest=org.freedesktop.FileManager1", "--type=method_call",
                                            "/org/freedesktop/FileManager1", "org.freedesktop.FileManager1.ShowItems",
                                            "array:string:" + PathToFileUri(path), "string:"},
                                           options);
    if (shown.exited && shown.exitCode == 0)
      return true;
  }
  const std::size_t slash = path.rfind('/');
  // "/a/b.txt" gives "/a", "/b.txt" gives "/" and "b.txt" gives ".".
  const std::string folder = slash == std::string::npos ? std::string(".") : slash == 0 ? std::string("/") : path.substr(0, slash);
  return StartOpener({"xdg-open", folder}, {});
}
