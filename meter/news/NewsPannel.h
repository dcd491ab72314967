#pragma once
// The daily news and update check of the editor and the box that shows its answer. Once a day,
// while checks are enabled, the tick asks the update server (UrlDownloader, one request at a
// time) for the "News" file; when the answer announces a newer release or a newer news item the
// box opens over the dimmed editor with a title, a scrollable text and two buttons. Until the
// user decided, the tick asks once per instance whether checks may be enabled. GUI thread only;
// the download runs on the downloader's thread.

#include <chrono>
#include <cstdint>
#include <functional>
#include <string>

#include "WDL/IPlug/graphics/ControlAnimation.h"
#include "WDL/IPlug/graphics/IControl.h"
#include "meter/controls/MultilineTextDraw.h"
#include "meter/controls/QKnobDesignQG.h"
#include "meter/news/UrlDownloader.h"
#include "qgraphics/qgraphics_text.h"

class SettingsStore;

// What the program's build decides.
struct NewsPanelOptions
{
  const char* buildWord = "cmd"; // the request's build word ("app", "vst3", "vst", "aax", "cmd")
  // The command-line analyser: the enable question is only printed, its answer never applied
  // (a script must not switch the user's checks on or off).
  bool commandLine = false;
};

class NewsPannel : public IControl, public MultilineTextDraw
{
public:
  static constexpr double kOpenSeconds = 0.3;
  static constexpr int64_t kSecondsPerDay = 86400;
  static constexpr int64_t kReaskDays = 224;
  // Hosts that never see the panel and never send a request: "finalcut" and "audacity".
  static constexpr int kHostFinalCutId = 33;
  static constexpr int kHostAudacityId = 39;
  static constexpr const char* kEnableQuestion =
      "Ensure you have the latest software by enabling daily update checks.\n"
      "This can be changed at any time in the meter settings.";
  static constexpr const char* kEnableTitle = "Enable Automatic Update Checks?";

  // The rectangle is the news box; the panel starts closed.
  NewsPannel(IPlugBase* plug, SettingsStore& settings, SettingsStore& news, const RectF& rect,
             const NewsPanelOptions& options = NewsPanelOptions(),
             const AnimationClock& clock = AnimationClock::Steady());
  ~NewsPannel() override;

  void OnAttached() override;
  // The panel shows and hides itself with its open animation; a container shown around it
  // leaves it as it is.
  void Hide(bool hidden) override;
  bool IsHit(float x, float y) override;
  // Reads the news keys of "Settings" and applies the day rule of the enable question.
  void LoadSettings();
  // The editor's redraw check; the analyser, which has no redraw check, calls it once.
  void OnTick() override;
  void Draw(IGraphics& graphics) override;
  void OnMouseDown(float x, float y, const MouseModifiers& mod) override;
  void OnMouseDrag(float x, float y, float dx, float dy, const MouseModifiers& mod) override;
  void OnMouseWheel(float x, float y, const MouseModifiers& mod, float delta) override;
  void OnMouseOver(float x, float y, const MouseModifiers& mod) override;
  void OnMouseOut() override;

  // The user's answer to the enable question (6 yes, 7 no; others change nothing).
  void OnEnableAnswer(int answer);
  // Reads the downloaded "News" file and opens or closes the box.
  void ProcessNews();
  // Waits, at most `limit`, until no request of this panel runs; true when none runs. The
  // analyser calls it before it deletes the plug-in, so no download runs into process exit.
  bool WaitForRequest(std::chrono::milliseconds limit);

  // For tests: the time source (seconds since 1601-01-01) and what the panel holds.
  void SetSecondsClock(std::function<int64_t()> clock) { mSecondsClock = std::move(clock); }
  // Open, or opening: the open animation heads to 1.
  bool IsOpening() const { return mOpenTarget; }
  bool HasAsked() const { return mAsked; }
  bool IsAskPending() const { return mAsk; }
  bool IsNewsEnabled() const { return mEnabled; }
  int GetAvailableVersion() const { return mAvailableVersion; }
  int GetNewsVersion() const { return mNewsVersion; }
  const std::string& GetTitle() const { return mTitle; }
  const std::string& GetButtonUrl() const { return mButtonUrl; }
  const RectF& GetMainButtonRect() const { return mMainButton; }
  const RectF& GetSkipButtonRect() const { return mSkipButton; }
  UrlDownloader& GetDownloader() { return mDownloader; }
  ControlAnimation& OpenAmount() { return mOpen; }

private:
  void Open();
  void Close();
  void LayOutButtons();
  bool IsExcludedHost() const;
  void OpenButtonLink();

  SettingsStore& mSettings;
  SettingsStore& mNews;
  NewsPanelOptions mOptions;
  ControlAnimation mOpen;
  qgraphics_text mBodyFont;
  qgraphics_text mTitleFont;
  UrlDownloader mDownloader;
  QKnobDesignQG mMainDesign;
  QKnobDesignQG mSkipDesign;
  int mAvailableVersion = -1;
  int mNewsVersion = -1;
  int mLastNewsVersion = -1;
  std::string mTitle = "Unknown Error";
  std::string mContent;
  std::string mMainText = "ERROR";
  std::string mSkipText = "EXIT";
  std::string mButtonUrl;
  int64_t mLastCheckSeconds = 0;
  bool mAsked = false;
  bool mAsk = false;
  bool mEnabled = false;
  bool mTicked = false;
  bool mOpenTarget = false;
  int mHovered = -1; // 0 main, 1 skip
  RectF mButtonRow;
  RectF mMainButton;
  RectF mSkipButton;
  RectF mBox;
  std::function<int64_t()> mSecondsClock;
};
