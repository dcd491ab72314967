/*
 * Drives real X11 drags against an X11Window: Drag starts the source program as its own process,
 * aims it at the window's X id and keeps dispatching this process's events meanwhile, because the
 * source waits for the window's answers. DropRecorder holds what the window reported, and Drag
 * returns what the source printed, so a test compares both ends of the same drag. The recorder's
 * counters are not reset within a test, so a second drag adds to the first. The last test needs no
 * window and passes raw drop data straight to XdndTarget::PayloadFromDropData.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "platform/x11/X11Window.h"
#include "platform/x11/XdndTarget.h"
#include "tests/platform/x11/display/support_xserver.h"

namespace fs = std::filesystem;

namespace
{
class DropRecorder : public IgnoringWindowSink
{
public:
  void OnExpose(int, int, int, int) override { exposed = true; }
  void OnDragOver(int x, int y) override
  {
    ++overs;
    lastX = x;
    lastY = y;
  }
  void OnDragLeave() override { ++leaves; }
  bool OnDrop(int x, int y, const DropPayload& payload) override
  {
    ++drops;
    dropped = payload;
    dropX = x;
    dropY = y;
    return accept;
  }
  // accept is the answer OnDrop gives, so a test sets it before calling Drag; exposed is what
  // SetUp waits for.
  bool exposed = false, accept = true;
  int overs = 0, leaves = 0, drops = 0;
  // -1 marks "no call yet", which a real position such as 0,0 could not.
  int lastX = -1, lastY = -1, dropX = -1, dropY = -1;
  DropPayload dropped;
};

class XdndDropTest : public XServerTest
{
protected:
  void SetUp() override
  {
    XServerTest::SetUp();
    // A skip or failure in the base SetUp returns only from that function, so this one has to stop
    // by itself before it dereferences the connection. mFolder then stays empty and TearDown
    // removes nothing.
    if (mConnection == nullptr)
      return;
    mWindow = std::make_unique<X11Window>(*mConnection, mEvents);
    ASSERT_TRUE(mWindow->Open(nullptr, 100, 80, 400, 300, /*acceptDrops=*/true));
    ASSERT_TRUE(DispatchUntil(*mConnection, [&] { return mEvents.exposed; }));
    char pattern[] = "/tmp/qv-drop-XXXXXX";
    // mkdtemp fills in the X's in place, so pattern has to be a writable array.
    mFolder = ::mkdtemp(pattern);
  }
  void TearDown() override
  {
    // The window was built on the base fixture's connection, so it goes before the base tear-down.
    mWindow.reset();
    XServerTest::TearDown();
    std::error_code ignored;
    if (!mFolder.empty())
      fs::remove_all(mFolder, ignored);
  }
  // at: "X,Y" in window pixels, or empty for the source's default (beside the centre).
  std::string Drag(const std::string& mode, const std::string& kind, const std::vector<std::string>& items,
                   const std::string& at = {})
  {
    std::vector<std::string> argv{QV_XDND_SOURCE};
    // The source looks for --at only in its first argument, so the pair goes in before the window
    // id.
    if (!at.empty())
      argv.insert(argv.end(), {"--at", at});
    argv.insert(argv.end(), {std::to_string(mWindow->XHandle()), mode, kind});
    argv.insert(argv.end(), items.begin(), items.end());
    const ProcessResult r = RunWhileDispatching(*mConnection, argv);
    EXPECT_TRUE(r.exited && r.exitCode == 0) << "drag source failed: " << r.exitCode;
    std::string answer = r.output;
    while (!answer.empty() && answer.back() == '\n')
      answer.pop_back();
    return answer;
  }
  std::string MakeFile(const std::string& name)
  {
    const fs::path path = mFolder / name;
    std::ofstream(path) << "x";
    return path.string();
  }

  DropRecorder mEvents;
  std::unique_ptr<X11Window> mWindow;
  fs::path mFolder;
};
} // namespace

TEST_F(XdndDropTest, FilesAndFoldersArriveInOrderWithFolderFlags)
{
  // The names hold spaces, non-ASCII letters and characters with a meaning in URIs, so they arrive
  // intact only if encoding and decoding agree: the third travels as c%2Cd%3Be%23f%25.wav.
  const std::string a = MakeFile("take 1.wav"), b = MakeFile("Ünïcödé – 音.flac"), c = MakeFile("c,d;e#f%.wav");
  const std::string folder = (mFolder / "Stems").string();
  fs::create_directory(folder);
  EXPECT_EQ(Drag("drop", "uri", {a, b, c, folder}), "accepted");
  EXPECT_EQ(mEvents.drops, 1);
  EXPECT_TRUE(mEvents.dropped.hasFiles);
  EXPECT_EQ(mEvents.dropped.paths, (std::vector<std::string>{a, b, c, folder}));
  EXPECT_EQ(mEvents.dropped.isFolder, (std::vector<bool>{false, false, false, true}));
  EXPECT_GE(mEvents.overs, 1);
  EXPECT_EQ(mEvents.leaves, 0);
  // The window is 400 by 300, so the source's default stop is 400 / 2 + 1 = 201 across and 300 / 2
  // = 150 down.
  EXPECT_EQ(mEvents.dropX, 201) << "the last position, in window pixels";
  EXPECT_EQ(mEvents.dropY, 150);
}

// A drop on either half of the window lands where the source put it, as does a leave's last
// position.
TEST_F(XdndDropTest, TheSourceDropsAndLeavesAtTheGivenPosition)
{
  const std::string file = MakeFile("a.wav");
  const struct { const char* at; int x, y; } rows[] = {{"30,40", 30, 40}, {"370,260", 370, 260}};
  for (const auto& row : rows)
  {
    SCOPED_TRACE(row.at);
    const int drops = mEvents.drops;
    EXPECT_EQ(Drag("drop", "uri", {file}, row.at), "accepted");
    EXPECT_EQ(mEvents.drops, drops + 1);
    EXPECT_EQ(mEvents.dropX, row.x);
    EXPECT_EQ(mEvents.dropY, row.y);
    // A leave message carries no coordinates, so the position checked here is the one from the
    // last OnDragOver.
    EXPECT_EQ(Drag("leave", "uri", {file}, row.at), "left");
    EXPECT_EQ(mEvents.lastX, row.x);
    EXPECT_EQ(mEvents.lastY, row.y);
  }
}

TEST_F(XdndDropTest, LongPathsArriveWhole)
{
  std::string deep = mFolder.string();
  for (int i = 0; i < 12; ++i)
  {
    // Each level adds 44 bytes (slash, 40 letters, space, two bytes for ü), so twelve add 528,
    // while each single name stays short enough for common file systems.
    deep += "/" + std::string(40, static_cast<char>('a' + i)) + " ü";
    fs::create_directory(deep);
  }
  const std::string file = deep + "/final mix.wav";
  std::ofstream(file) << "x";
  ASSERT_GT(file.size(), 500u);
  EXPECT_EQ(Drag("drop", "uri", {file, deep}), "accepted");
  EXPECT_EQ(mEvents.dropped.paths, (std::vector<std::string>{file, deep}));
  EXPECT_EQ(mEvents.dropped.isFolder, (std::vector<bool>{false, true}));
}

TEST_F(XdndDropTest, TextArrivesAsText)
{
  EXPECT_EQ(Drag("drop", "text", {"/home/user/Mixes ü"}), "accepted");
  EXPECT_TRUE(mEvents.dropped.hasText);
  EXPECT_FALSE(mEvents.dropped.hasFiles);
  EXPECT_EQ(mEvents.dropped.text, "/home/user/Mixes ü");
}

TEST_F(XdndDropTest, ADropTheEditorRefusesIsReportedAsNotAccepted)
{
  mEvents.accept = false;
  EXPECT_EQ(Drag("drop", "uri", {MakeFile("a.wav")}), "rejected");
  // A refused drop still reaches the handler once; only its return value differs.
  EXPECT_EQ(mEvents.drops, 1);
}

TEST_F(XdndDropTest, LeavingWithoutDroppingGivesOneLeave)
{
  EXPECT_EQ(Drag("leave", "uri", {MakeFile("a.wav")}), "left");
  // The source exits right after sending its leave, so the message may still be unread when Drag
  // returns. The result is ignored because the count below fails if the leave never came.
  DispatchUntil(*mConnection, [&] { return mEvents.leaves > 0; }, 1000);
  EXPECT_GE(mEvents.overs, 1);
  EXPECT_EQ(mEvents.leaves, 1);
  EXPECT_EQ(mEvents.drops, 0);
}

TEST_F(XdndDropTest, DropWithoutUsableDataLeavesAndIsNotAccepted)
{
  EXPECT_EQ(Drag("drop", "other", {}), "rejected");
  // A drag whose data cannot be used ends with a leave in place of a drop, so the receiver still
  // learns that it is over.
  EXPECT_EQ(mEvents.leaves, 1);
  EXPECT_EQ(mEvents.drops, 0);

  // Empty text names no path.
  EXPECT_EQ(Drag("drop", "text", {""}), "rejected");
  EXPECT_EQ(mEvents.leaves, 2);
  EXPECT_EQ(mEvents.drops, 0);
}

TEST(XdndDropData, KeepsLocalFilesAndValidText)
{
  DropPayload payload;
  // Only the first line gives a path: the second is no file URI, the third names another host, and
  // # starts a comment in a URI list.
  EXPECT_TRUE(XdndTarget::PayloadFromDropData(
    "text/uri-list", "file:///tmp\r\nhttp://example.com/x\r\nfile://far.invalid/y\r\n# c\r\n", payload));
  EXPECT_EQ(payload.paths, std::vector<std::string>{"/tmp"});
  EXPECT_EQ(payload.isFolder, std::vector<bool>{true});
  EXPECT_FALSE(XdndTarget::PayloadFromDropData("text/uri-list", "http://example.com/\r\n", payload));
  // Text need not name an existing path; the line end is cut off.
  EXPECT_TRUE(XdndTarget::PayloadFromDropData("text/plain;charset=utf-8", "/no/such thing\n", payload));
  EXPECT_EQ(payload.text, "/no/such thing");
  // 0xC3 opens a two-byte UTF-8 sequence whose second byte is missing, so the whole text is
  // refused.
  EXPECT_FALSE(XdndTarget::PayloadFromDropData("text/plain;charset=utf-8", "bad \xC3", payload));
  EXPECT_FALSE(XdndTarget::PayloadFromDropData("text/plain;charset=utf-8", "", payload));
}
