/*
 * Logs each dialog request before looking at its queue, so a test sees the request even when the
 * answer is a cancel. Boxes, files, folders and colours have separate first-in, first-out queues,
 * and one call uses up at most one entry. The clipboard calls work on the public fields instead
 * and leave no log.
 */
#include "tests/support/ScriptedDesktop.h"

int ScriptedDesktop::MessageBox(void* owner, const std::string& message, const std::string& caption,
                                int kindFlags)
{
  boxes.push_back({message, caption, kindFlags, owner});
  // An empty queue is no error: the answer then follows from kindFlags alone.
  if (mBoxAnswers.empty())
    return DesktopBox::DefaultAnswer(kindFlags);
  const int answer = mBoxAnswers.front();
  mBoxAnswers.pop_front();
  return answer;
}

bool ScriptedDesktop::ChooseFile(void*, bool save, const std::string& initialFile,
                                 const std::string& initialFolder, const std::vector<std::string>& extensions,
                                 std::string& chosenPath)
{
  fileRequests.push_back({save, initialFile, initialFolder, extensions});
  // An empty queue and a queued refusal both cancel and leave chosenPath as it was. The refusal
  // must still be popped, or it would cancel the next request too.
  if (mFileAnswers.empty() || !mFileAnswers.front().accepted)
  {
    if (!mFileAnswers.empty())
      mFileAnswers.pop_front();
    return false;
  }
  chosenPath = mFileAnswers.front().path;
  mFileAnswers.pop_front();
  return true;
}

bool ScriptedDesktop::ChooseFolder(void*, const std::string& title, std::string& chosenFolder)
{
  folderTitles.push_back(title);
  if (mFolderAnswers.empty() || !mFolderAnswers.front().accepted)
  {
    if (!mFolderAnswers.empty())
      mFolderAnswers.pop_front();
    return false;
  }
  // Copied out first, since the pop destroys the front entry.
  chosenFolder = mFolderAnswers.front().path;
  mFolderAnswers.pop_front();
  return true;
}

bool ScriptedDesktop::ChooseColor(void*, const std::string& caption, RgbColor& color)
{
  colorCaptions.push_back(caption);
  if (mColorAnswers.empty() || !mColorAnswers.front().accepted)
  {
    if (!mColorAnswers.empty())
      mColorAnswers.pop_front();
    return false;
  }
  color = mColorAnswers.front().color;
  mColorAnswers.pop_front();
  return true;
}

bool ScriptedDesktop::GetClipboardText(std::string& text)
{
  if (!clipboardHasText)
    return false;
  text = clipboardText;
  return true;
}

bool ScriptedDesktop::SetClipboardText(const std::string& text)
{
  // A refused write keeps the earlier text and its flag.
  if (!clipboardTakesText)
    return false;
  clipboardText = text;
  clipboardHasText = true;
  return true;
}

bool ScriptedDesktop::OpenUrl(const std::string& url)
{
  openedUrls.push_back(url);
  return urlOpens;
}

bool ScriptedDesktop::DownloadUrl(const std::string&, const std::string&)
{
  // Tests never reach the network.
  return false;
}

bool ScriptedDesktop::RevealFile(const std::string& path, bool)
{
  revealedFiles.push_back(path);
  // An empty path is logged too, but reported as a failure.
  return !path.empty();
}
