#pragma once
// Desktop services for tests: every question takes the next answer the test queued (or, with
// none queued, the box's default answer and a cancelled dialog), every request is recorded, and
// the clipboard is a string in memory.

#include <deque>
#include <string>
#include <vector>

#include "platform/Desktop.h"

class ScriptedDesktop : public Desktop
{
public:
  struct ShownBox
  {
    std::string message;
    std::string caption;
    int kindFlags = 0;
    void* owner = nullptr;
  };
  struct FileRequest
  {
    bool save = false;
    std::string initialFile;
    std::string initialFolder;
    std::vector<std::string> extensions;
  };
  // A queued dialog answer: cancelled, or the path chosen.
  struct DialogAnswer
  {
    bool accepted = false;
    std::string path;
  };

  void QueueBoxAnswer(int answer) { mBoxAnswers.push_back(answer); }
  void QueueFileAnswer(bool accepted, const std::string& path = std::string())
  {
    mFileAnswers.push_back({accepted, path});
  }
  void QueueFolderAnswer(bool accepted, const std::string& folder = std::string())
  {
    mFolderAnswers.push_back({accepted, folder});
  }
  void QueueColorAnswer(bool accepted, RgbColor color = RgbColor())
  {
    mColorAnswers.push_back({accepted, color});
  }

  int MessageBox(void* owner, const std::string& message, const std::string& caption, int kindFlags) override;
  bool ChooseFile(void* owner, bool save, const std::string& initialFile, const std::string& initialFolder,
                  const std::vector<std::string>& extensions, std::string& chosenPath) override;
  bool ChooseFolder(void* owner, const std::string& title, std::string& chosenFolder) override;
  bool ChooseColor(void* owner, const std::string& caption, RgbColor& color) override;
  bool GetClipboardText(std::string& text) override;
  bool SetClipboardText(const std::string& text) override;
  bool OpenUrl(const std::string& url) override;
  bool DownloadUrl(const std::string& url, const std::string& destinationPath) override;
  bool RevealFile(const std::string& path, bool select) override;
  std::string DesktopFolder() override { return desktopFolder; }
  std::string DocumentsFolder() override { return documentsFolder; }
  std::string ProgramFolder() override { return programFolder; }
  std::string ModuleFolder(const void*) override { return moduleFolder; }
  std::string HostExecutableName() override { return hostExecutableName; }

  // What was asked, in order.
  std::vector<ShownBox> boxes;
  std::vector<FileRequest> fileRequests;
  std::vector<std::string> folderTitles;
  std::vector<std::string> colorCaptions;
  std::vector<std::string> openedUrls;
  std::vector<std::string> revealedFiles;

  // The simulated desktop.
  bool clipboardHasText = false; // false: the clipboard holds something that is not text, or nothing
  std::string clipboardText;
  bool clipboardTakesText = true; // false: another program holds the clipboard open
  bool urlOpens = true;
  std::string desktopFolder = "/home/user/Desktop";
  std::string documentsFolder = "/home/user/Documents";
  std::string programFolder = "/opt/quorvan/";
  std::string moduleFolder = "/opt/quorvan/";
  std::string hostExecutableName = "host";

private:
  struct ColorAnswer
  {
    bool accepted;
    RgbColor color;
  };
  std::deque<int> mBoxAnswers;
  std::deque<DialogAnswer> mFileAnswers;
  std::deque<DialogAnswer> mFolderAnswers;
  std::deque<ColorAnswer> mColorAnswers;
};
