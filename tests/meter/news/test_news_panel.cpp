// The news panel and the update badge on a real meter object, its editor over the headless
// platform, and the update server played by a loopback server.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "WDL/IPlug/graphics/IGraphicsWin.h"
#include "common/Formatting.h"
#include "common/SettingsStore.h"
#include "meter/Quorvan_Meter.h"
#include "meter/core/SettingsStores.h"
#include "meter/editor/MeterEditorLinks.h"
#include "meter/news/NewsKeys.h"
#include "meter/news/NewsPannel.h"
#include "meter/news/UpdateCheckRequest.h"
#include "meter/news/UpdateNotice.h"
#include "platform/posix/SystemVersion.h"
#include "tests/meter/recording_message_box.h"
#include "tests/support/HeadlessPlatform.h"
#include "tests/support/LoopbackServer.h"
#include "tests/support/TempConfigDir.h"
#include "tests/support/TestFiles.h"

namespace
{
using namespace std::chrono_literals;
namespace keys = news_keys;

// The interval between update checks in seconds, the unit of the panel's clock.
constexpr int64_t kDay = 86400;
// 2026-12-19 in seconds since 1601-01-01.
constexpr int64_t kNow = 13'411'000'000LL;
const RectF kNewsBox(200.f, 100.f, 1190.f, 500.f);

// Builds the text of a news file. An empty version leaves its line out altogether, which is how
// tests play an answer that lacks it. The same text serves as the server's answer and as the
// expected file on disk, so comparisons are exact.
std::string NewsFile(const std::string& available, const std::string& newsVersion,
                     const std::string& url = "https://www.quorvan.com/meter2")
{
  std::string text = "[News]\n";
  if (!available.empty())
    text += "Available Plugin Version=" + available + "\n";
  if (!newsVersion.empty())
    text += "News Version=" + newsVersion + "\n";
  return text + "News Title=Quorvan Meter 2.6\nNews Content Text={New meters.\nFaster export.}\n"
                "News Button Text=DOWNLOAD\nNews Skip Button Text=LATER\nNews Button URL=" + url + "\n";
}

// The test thread ticks panels by hand while their requests run on download threads and the
// loopback server answers through Answer. The route and body cross between threads under mMutex,
// and mRelease lets held requests go.
class NewsTest : public ::testing::Test
{
protected:
  NewsTest()
  {
    // Set before the meter is made, since downloads must be able to reach the test's own server on
    // the loopback address.
    mPlatform.desktop.downloadsReachLoopback = true;
    mMeter = std::make_unique<Quorvan_Meter>(IPlugConfig(), mPlatform.Services());
    IGraphics* editor = mMeter->GetEditorWindow();
    // Replaces the editor's message box, so questions are recorded and the test gives the answers
    // itself. The fixture keeps a plain pointer and does not delete the control.
    mBoxes = new RecordingMessageBox();
    editor->AddControl(mBoxes);
    editor->SetMessageBoxControl(mBoxes);
    editor->EnableCustomMessageBox(true);
    // Points the update check at the loopback server; the panels read it from the meter's
    // settings.
    Settings().SetString(kSettingsSection, kUpdateCheckEndpointKey, mServer.Url("/check"));
    mNewsPath = News().GetPath();
  }
  ~NewsTest() override
  {
    // Held requests are let go first, as the download threads cannot end before they are answered.
    // Waiting here, before the members are destroyed, keeps the server and its data alive until
    // then or until the wait runs out.
    Release();
    for (const auto& shared : mWatched)
      WaitForThreadsToEnd(*shared);
  }

  SettingsStore& Settings() { return mMeter->GetSettingsStore(); }
  SettingsStore& News() { return mMeter->GetNewsStore(); }
  IGraphics& Editor() { return *mMeter->GetEditorWindow(); }

  // A panel on the meter's editor with the test's clock; its settings are read as it is added.
  NewsPannel* AddPanel(bool commandLine = false)
  {
    auto* panel = new NewsPannel(mMeter.get(), Settings(), News(), kNewsBox, {"app", commandLine});
    // The clock goes in before the panel is added, because adding it reads the settings and
    // compares stored days with the current time.
    panel->SetSecondsClock([this] { return mNow; });
    Editor().AddControl(panel);
    // The download state is kept apart from the panel, so the destructor can wait for its threads
    // even when the panel is already gone.
    mWatched.push_back(panel->GetDownloader().GetShared());
    return panel;
  }
  NewsPannel* AddEnabledPanel()
  {
    // Written before the panel is added, since that is when it reads them. A last check at 0 makes
    // a request due at the first tick.
    Settings().SetBool(kSettingsSection, keys::kEnableNews, true);
    Settings().SetBool(kSettingsSection, keys::kAskToEnable, false);
    Settings().SetInt64(kSettingsSection, keys::kLastCheckedSeconds, 0);
    return AddPanel();
  }
  void SetRoute(const std::string& route, const std::string& body = std::string())
  {
    std::lock_guard<std::mutex> lock(mMutex);
    mRoute = route;
    mBody = body;
  }
  void Release() { mRelease = true; }
  static void WaitForThreadsToEnd(const UrlDownloader::Shared& shared)
  {
    // The wait has a limit so that a stuck thread cannot hang the run. It returns without failing,
    // so tests check the result themselves.
    const auto end = std::chrono::steady_clock::now() + 20s;
    while (shared.running.load() != 0 && std::chrono::steady_clock::now() < end)
      std::this_thread::sleep_for(1ms);
  }
  void WaitForRequests(size_t count)
  {
    // Also returns quietly when time runs out; the test's later checks show the missing request.
    const auto end = std::chrono::steady_clock::now() + 10s;
    while (mServer.Requests().size() < count && std::chrono::steady_clock::now() < end)
      std::this_thread::sleep_for(1ms);
  }

  // Runs on the server's side while the test goes on. "truncated" announces 100 bytes more than it
  // sends, and "oversized" announces 100,000,000,000 bytes for a small body.
  void Answer(int client)
  {
    std::string route, body;
    {
      // Copies the route and body and lets go of the lock, so a held request does not block
      // SetRoute.
      std::lock_guard<std::mutex> lock(mMutex);
      route = mRoute;
      body = mBody;
    }
    if (route == "hang")
    {
      // The loop also ends when the server stops, so shutting it down does not depend on Release.
      // A held request still gets a complete answer afterwards.
      while (!mRelease && !mServer.Stopping())
        std::this_thread::sleep_for(1ms);
      LoopbackServer::Respond(client, "200 OK", body);
    }
    else if (route == "404")
      LoopbackServer::Respond(client, "404 Not Found", body);
    else if (route == "truncated")
      LoopbackServer::Send(client, "HTTP/1.1 200 OK\r\nContent-Length: " + std::to_string(body.size() + 100) +
                                       "\r\nConnection: close\r\n\r\n" + body);
    else if (route == "oversized")
      LoopbackServer::Send(client, "HTTP/1.1 200 OK\r\nContent-Length: 100000000000\r\nConnection: close\r\n\r\n" + body);
    else
      LoopbackServer::Respond(client, "200 OK", body);
  }

  TempConfigDir mConfig;
  HeadlessPlatform mPlatform;
  // The server's handler uses mMutex, mRoute, mBody and mRelease, so they are declared before
  // mServer. Members are destroyed in reverse order, so the meter goes first, then the server,
  // then the values its handler reads.
  std::mutex mMutex;
  std::string mRoute = "ok";
  std::string mBody = NewsFile("20515", "1");
  std::atomic<bool> mRelease{false};
  LoopbackServer mServer{[this](LoopbackServer&, int client, const std::string&) { Answer(client); }};
  std::unique_ptr<Quorvan_Meter> mMeter;
  RecordingMessageBox* mBoxes = nullptr;
  std::string mNewsPath;
  int64_t mNow = kNow;
  // Sharing ownership keeps each panel's download state readable after the panel is deleted.
  std::vector<std::shared_ptr<const UrlDownloader::Shared>> mWatched;
};
} // namespace

TEST_F(NewsTest, TheDailyRequestCarriesItsKeysAndOpensThePanelWithTheAnswer)
{
  NewsPannel* panel = AddEnabledPanel();
  panel->OnTick();
  // The time is stored when the request starts, not when its answer arrives.
  EXPECT_EQ(Settings().GetInt64(kSettingsSection, keys::kLastCheckedSeconds, 0), kNow);
  ASSERT_TRUE(panel->WaitForRequest(10s));
  ASSERT_EQ(mServer.Requests().size(), 1u);
  EXPECT_EQ(mServer.Requests()[0], "/check?check-for-updates=&type=wx64-app-0&version=V2.5.14&os=" +
                                       UrlEncode(GetWindowsVersionString()));
  // The download has written the file by now, but the panel takes it in only at the next tick.
  EXPECT_EQ(ReadTestFile(mNewsPath), NewsFile("20515", "1"));

  panel->OnTick();
  // Versions compare as one number with two digits each for the minor and patch parts: 2.5.14 is
  // 20514, so 20515 is one release on.
  EXPECT_TRUE(panel->IsOpening()) << "20515 is newer than 2.5.14";
  EXPECT_EQ(panel->GetTitle(), "Quorvan Meter 2.6");
  EXPECT_EQ(Settings().GetInt(kSettingsSection, keys::kAvailableVersion, 0), 20515);
  EXPECT_EQ(Settings().GetInt(kSettingsSection, keys::kLastNewsVersion, 0), 1);

  // The next request follows a day after the last one.
  mNow = kNow + kDay - 1;
  // One second short of a day starts nothing, and waiting with no request under way succeeds at
  // once. At exactly one day the next request goes out.
  panel->OnTick();
  EXPECT_TRUE(panel->WaitForRequest(10s));
  EXPECT_EQ(mServer.Requests().size(), 1u);
  mNow = kNow + kDay;
  panel->OnTick();
  EXPECT_TRUE(panel->WaitForRequest(10s));
  EXPECT_EQ(mServer.Requests().size(), 2u);
  EXPECT_EQ(Settings().GetInt64(kSettingsSection, keys::kLastCheckedSeconds, 0), kNow + kDay);
}

TEST_F(NewsTest, ThePanelOpensForANewerReleaseOrAnEqualOneWithNewerNews)
{
  NewsPannel* panel = AddEnabledPanel();
  // The rows share one settings store, so their order matters: the 20600 stored by the fifth row
  // is what the later rows expect to find kept. That row also shows that a newer release does not
  // open the panel when the answer has no news version. An older release still replaces the stored
  // number, as 20513 does.
  const struct
  {
    const char* label;
    std::string available, newsVersion;
    int lastNewsVersion;
    bool opens;
    int storedAvailable, storedNews;
  } rows[] = {
    {"newer release", "20515", "1", 1, true, 20515, 1},
    {"same release, newer news", "20514", "2", 1, true, 20514, 2},
    {"same release, same news", "20514", "2", 2, false, 20514, 2},
    {"older release, newer news", "20513", "9", 1, false, 20513, 9},
    // A version the answer lacks keeps the stored one: the same news item is not new again.
    {"no news version", "20600", "", 1, false, 20600, 1},
    {"no available version", "", "5", 1, false, 20600, 5},
    {"damaged number", "20600x", "6", 1, false, 20600, 6},
    {"number out of range", "99999999999", "7", 1, false, 20600, 7},
    {"neither version", "", "", 3, false, 20600, 3},
  };
  for (const auto& row : rows)
  {
    Settings().SetInt(kSettingsSection, keys::kLastNewsVersion, row.lastNewsVersion);
    // The panel works from its own copy of the last news version, so it must reload after the
    // setting is changed here.
    panel->LoadSettings();
    WriteTestFile(mNewsPath, NewsFile(row.available, row.newsVersion));
    // Processes the file directly, without a request, so each row depends just on the text written
    // above.
    panel->ProcessNews();
    EXPECT_EQ(panel->IsOpening(), row.opens) << row.label;
    EXPECT_EQ(Settings().GetInt(kSettingsSection, keys::kAvailableVersion, 0), row.storedAvailable) << row.label;
    EXPECT_EQ(Settings().GetInt(kSettingsSection, keys::kLastNewsVersion, 0), row.storedNews) << row.label;
  }
}

TEST_F(NewsTest, TheEnableQuestionReturnsAfter224DaysNotAfter223)
{
  // This setting counts whole days, unlike the daily check, which counts seconds.
  const int64_t today = DaysSince1601(kNow);
  const struct
  {
    const char* label;
    int64_t storedDay;
    bool enabled;
    bool asks;
    int64_t dayAfter;
  } rows[] = {
    {"first start: the day is stored", 0, false, false, today},
    {"223 days", today - 223, false, false, today - 223},
    {"224 days", today - 224, false, true, today},
    {"enabled: the day follows today", today - 300, true, false, today},
  };
  for (const auto& row : rows)
  {
    Settings().SetInt64(kSettingsSection, keys::kLastCheckedDays, row.storedDay);
    Settings().SetBool(kSettingsSection, keys::kAskToEnable, false);
    Settings().SetBool(kSettingsSection, keys::kEnableNews, row.enabled);
    // The decision is made while the panel is added; no tick is needed. At 224 days it sets the
    // ask flag and moves the stored day to today, so the count starts again.
    NewsPannel* panel = AddPanel();
    EXPECT_EQ(panel->IsAskPending(), row.asks) << row.label;
    EXPECT_EQ(Settings().GetBool(kSettingsSection, keys::kAskToEnable, false), row.asks) << row.label;
    // The default of -1 differs from each expected day, so a missing entry cannot pass.
    EXPECT_EQ(Settings().GetInt64(kSettingsSection, keys::kLastCheckedDays, -1), row.dayAfter) << row.label;
  }
}

TEST_F(NewsTest, TheEnableQuestionIsAskedOnceAndItsAnswerSwitchesTheChecks)
{
  const struct
  {
    int answer;
    bool enabled;
    bool askAfter;
    double parameter; // -1: unchanged
  } rows[] = {{kAnswerYes, true, false, 1.0}, {kAnswerNo, false, false, 0.0}, {kAnswerCancel, false, true, -1.0}};
  for (const auto& row : rows)
  {
    Settings().SetBool(kSettingsSection, keys::kEnableNews, false);
    Settings().SetBool(kSettingsSection, keys::kAskToEnable, true);
    // The parameter starts opposite to what Yes or No should give, so a correct value afterwards
    // must come from the answer. For Cancel it starts at 1 and has to stay there.
    mMeter->GetParam(Param::EnableNews)->Set(row.answer == kAnswerYes ? 0.0 : 1.0);
    const double before = mMeter->GetParam(Param::EnableNews)->Value();
    mBoxes->boxes.clear();
    NewsPannel* panel = AddPanel();
    panel->OnTick();
    // The second tick, with the question still unanswered, must not put up another box.
    panel->OnTick();
    ASSERT_EQ(mBoxes->boxes.size(), 1u) << "asked once per instance";
    EXPECT_EQ(mBoxes->boxes[0].title, NewsPannel::kEnableTitle);
    EXPECT_EQ(mBoxes->boxes[0].text, NewsPannel::kEnableQuestion);
    EXPECT_EQ(mBoxes->boxes[0].kind, kBoxYesNo);
    // Cancel leaves the ask flag set, so the question is still open for a later start, while Yes
    // and No both clear it.
    mBoxes->Answer(0, row.answer);
    EXPECT_EQ(Settings().GetBool(kSettingsSection, keys::kEnableNews, true), row.enabled) << row.answer;
    EXPECT_EQ(Settings().GetBool(kSettingsSection, keys::kAskToEnable, false), row.askAfter) << row.answer;
    EXPECT_EQ(mMeter->GetParam(Param::EnableNews)->Value(), row.parameter < 0 ? before : row.parameter) << row.answer;
  }
  EXPECT_TRUE(mServer.Requests().empty()) << "no request before checks are enabled";
}

TEST_F(NewsTest, TheAnalyserShowsTheQuestionButNeverAppliesAnAnswer)
{
  Settings().SetBool(kSettingsSection, keys::kEnableNews, false);
  Settings().SetBool(kSettingsSection, keys::kAskToEnable, true);
  NewsPannel* panel = AddPanel(true);
  // Taken after the panel is added, since adding it may itself write the day. From here on the
  // settings must not change.
  const SettingsStore::Sections before = Settings().GetSections();
  panel->OnTick();
  ASSERT_EQ(mBoxes->boxes.size(), 1u);
  EXPECT_EQ(mBoxes->boxes[0].text, NewsPannel::kEnableQuestion);
  // The box carries no answer callback, so the question is shown but a reply has nowhere to go.
  EXPECT_FALSE(mBoxes->boxes[0].answer) << "nothing can apply an answer";
  EXPECT_EQ(SettingsStore::WriteText(Settings().GetSections()), SettingsStore::WriteText(before));
  EXPECT_FALSE(panel->IsNewsEnabled());
}

TEST_F(NewsTest, HostsThatNeverShowThePanelNeverRequest)
{
  for (int host : {NewsPannel::kHostFinalCutId, NewsPannel::kHostAudacityId})
  {
    mMeter->SetHostId(host);
    // Checks are enabled and a request is due, so the host alone must be what stops it.
    NewsPannel* panel = AddEnabledPanel();
    WriteTestFile(mNewsPath, NewsFile("20600", "1"));
    panel->ProcessNews();
    // The news would open the panel on these hosts too; it is the next tick that closes it, which
    // is why the open state is checked first.
    ASSERT_TRUE(panel->IsOpening());
    panel->OnTick();
    EXPECT_FALSE(panel->IsOpening()) << host;
    EXPECT_EQ(panel->GetDownloader().GetState(), UrlDownloader::kIdle) << host;
    EXPECT_EQ(panel->GetDownloader().RunningCount(), 0) << host;
  }
  EXPECT_TRUE(mServer.Requests().empty());
}

TEST_F(NewsTest, AFailedAnswerLeavesTheOldNewsFile)
{
  for (const char* route : {"404", "truncated", "oversized"})
  {
    WriteTestFile(mNewsPath, NewsFile("20514", "1"));
    SetRoute(route, NewsFile("20600", "7"));
    NewsPannel* panel = AddEnabledPanel();
    panel->OnTick();
    // A request that failed has also ended, so the wait succeeds; the state tells failure and
    // success apart.
    ASSERT_TRUE(panel->WaitForRequest(20s)) << route;
    panel->OnTick();
    EXPECT_EQ(panel->GetDownloader().GetState(), UrlDownloader::kFailed) << route;
    EXPECT_EQ(ReadTestFile(mNewsPath), NewsFile("20514", "1")) << route;
    EXPECT_FALSE(panel->IsOpening()) << route;
    // The old file holds 20514, yet no version is stored: after a failure the panel does not
    // process the file it already has.
    EXPECT_EQ(Settings().GetInt(kSettingsSection, keys::kAvailableVersion, -1), -1) << route;
  }
}

TEST_F(NewsTest, NoSecondRequestWhileOneRuns)
{
  SetRoute("hang", NewsFile("20600", "1"));
  NewsPannel* panel = AddEnabledPanel();
  panel->OnTick();
  // Makes sure the request has reached the server before the clock moves on.
  WaitForRequests(1);
  // Days pass while the server holds the request.
  for (int day = 1; day <= 3; ++day)
  {
    mNow = kNow + day * kDay;
    panel->OnTick();
  }
  EXPECT_EQ(panel->GetDownloader().RunningCount(), 1);
  // Ticks that find a request running do not move the stored time. The check therefore stays
  // overdue and goes out at the first tick after the held one ends.
  EXPECT_EQ(Settings().GetInt64(kSettingsSection, keys::kLastCheckedSeconds, 0), kNow);
  Release();
  ASSERT_TRUE(panel->WaitForRequest(10s));
  EXPECT_EQ(mServer.Requests().size(), 1u);
  panel->OnTick();
  EXPECT_TRUE(panel->WaitForRequest(10s));
  EXPECT_EQ(mServer.Requests().size(), 2u) << "the next request once the first has ended";
}

TEST_F(NewsTest, APluginDeletedWhileItsRequestHangsFreesCleanly)
{
  SetRoute("hang", NewsFile("20600", "1"));
  Settings().SetBool(kSettingsSection, keys::kEnableNews, true);
  Settings().SetBool(kSettingsSection, keys::kAskToEnable, false);
  // The editor builder's own panel, ticked as the analyser ticks it.
  NewsPannel* panel = mMeter->GetEditorLinks().newsPanel;
  ASSERT_NE(panel, nullptr);
  // The panel was built before the settings above were written, so it has to read them again.
  panel->LoadSettings();
  mMeter->TickNewsPanel();
  WaitForRequests(1);
  // Taken before the meter is deleted, as this is the one way left to follow the thread
  // afterwards.
  const std::shared_ptr<const UrlDownloader::Shared> shared = panel->GetDownloader().GetShared();
  // A wait of no length reports that the request is still running, so the deletion below does
  // happen in the middle of it.
  EXPECT_FALSE(mMeter->WaitForNewsRequest(0ms));
  // The server is released only after this line, so a deletion that waited for the answer would be
  // held up here.
  mMeter.reset();
  Release();
  WaitForThreadsToEnd(*shared);
  const auto end = std::chrono::steady_clock::now() + 10s;
  // The running count can reach zero before the thread drops its reference, so the count of owners
  // needs a wait of its own. One owner left means just this test.
  while (shared.use_count() > 1 && std::chrono::steady_clock::now() < end)
    std::this_thread::sleep_for(1ms);
  EXPECT_EQ(shared.use_count(), 1) << "the thread has let go of the state";
  EXPECT_EQ(shared->running.load(), 0);
  EXPECT_EQ(shared->state.load(), UrlDownloader::kDone);
  // The thread finishes on its own state: the answer reaches the news file although panel and
  // meter are gone.
  EXPECT_EQ(ReadTestFile(mNewsPath), NewsFile("20600", "1"));
}

TEST_F(NewsTest, OnlyAnHttpsLinkIsOpenedAndOnlyAfterTheUserSawIt)
{
  NewsPannel* panel = AddEnabledPanel();
  // The scheme is matched without regard to case, but https alone is not enough: a link without a
  // host or with a space in it is refused as well.
  const struct
  {
    std::string link;
    bool opens;
  } rows[] = {
    {"https://www.quorvan.com/meter2?v=2.6", true},
    {"HTTPS://www.quorvan.com/meter2", true},
    {"http://www.quorvan.com/meter2", false},
    {"file:///etc/passwd", false},
    {"javascript:alert(1)", false},
    {"https://", false},
    {"https://www.quorvan.com/a b", false},
  };
  for (const auto& row : rows)
  {
    mPlatform.desktop.openedUrls.clear();
    mPlatform.desktop.boxes.clear();
    mBoxes->boxes.clear();
    WriteTestFile(mNewsPath, NewsFile("20600", "1", row.link));
    panel->ProcessNews();
    ASSERT_TRUE(panel->IsOpening()) << row.link;
    panel->Draw(Editor()); // lays out the buttons
    // The rectangle is empty until the panel has been drawn, so the drawing above must come before
    // the press.
    const RectF& button = panel->GetMainButtonRect();
    ASSERT_FALSE(button.IsAllZero());
    panel->OnMouseDown((button.left + button.right) / 2, (button.top + button.bottom) / 2, MouseModifiers());
    EXPECT_FALSE(panel->IsOpening()) << "a press on the button closes the panel";
    if (row.opens)
    {
      // An accepted link is shown in a box of the desktop before it is opened, and it is opened
      // exactly as written, capitals included. A refused one gets a message in the editor's own
      // box.
      ASSERT_EQ(mPlatform.desktop.boxes.size(), 1u) << row.link;
      EXPECT_NE(mPlatform.desktop.boxes[0].message.find(row.link), std::string::npos) << "the link is shown first";
      EXPECT_EQ(mPlatform.desktop.openedUrls, std::vector<std::string>{row.link});
    }
    else
    {
      EXPECT_TRUE(mPlatform.desktop.openedUrls.empty()) << row.link;
      ASSERT_EQ(mBoxes->boxes.size(), 1u) << row.link;
      EXPECT_NE(mBoxes->boxes[0].text.find("not a secure"), std::string::npos);
    }
  }
}

TEST_F(NewsTest, TheUpdateBadgeShowsOnlyForANewerReleaseAndOpensItsLink)
{
  // The page used when the news file has no link of its own. The badge then adds its own query,
  // with the running version as the campaign.
  Settings().SetString(kSettingsSection, kDownloadPageKey, "https://downloads.test/meter2");
  const struct
  {
    int available;
    std::string newsLink;
    bool shown;
    std::string link;
  } rows[] = {
    {20515, "https://www.quorvan.com/get", true, "https://www.quorvan.com/get"},
    {20515, "", true, "https://downloads.test/meter2?utm_source=meter2&utm_medium=update-notice&utm_campaign=2.5.14"},
    {20514, "", false, ""},
    {-1, "", false, ""},
  };
  for (const auto& row : rows)
  {
    // 20515 is newer than the running 2.5.14, 20514 is the same release and -1 is no release at
    // all, so the last two rows hide the badge.
    Settings().SetInt(kSettingsSection, keys::kAvailableVersion, row.available);
    WriteTestFile(mNewsPath, row.newsLink.empty() ? std::string("[News]\n") : "[News]\nNews Button URL=" + row.newsLink + "\n");
    // The file was written past the store, so it must be read again before the badge is made and
    // looks up its link.
    News().Reload();
    auto* badge = new UpdateNotice(mMeter.get(), Settings(), News(), RectF(10, 10, 30, 30));
    Editor().AddControl(badge);
    EXPECT_EQ(badge->IsShown(), row.shown) << row.available;
    EXPECT_EQ(badge->IsHidden(), !row.shown);
    if (!row.shown)
      continue;
    EXPECT_EQ(badge->GetLink(), row.link);
    mPlatform.desktop.openedUrls.clear();
    // The press is at the centre of the badge's rectangle, which runs from 10 to 30 both ways.
    badge->OnMouseDown(20, 20, MouseModifiers());
    EXPECT_EQ(mPlatform.desktop.openedUrls, std::vector<std::string>{row.link});
  }
}
