/*
 * Downloads from an HTTP server on the loopback interface and checks that a target file is
 * replaced by a complete body or else keeps its old content. Each fixture test starts with a
 * target holding "old news", and the path in the URL picks how Answer behaves: a full reply, a
 * redirect, a cut body, an endless one or a stall. The tables of failing downloads check the error
 * text, the old content and the number of files left. The rule for redirect protocols is tested
 * without a server.
 */
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <sys/socket.h>
#include <thread>

#include "tests/support/LoopbackServer.h"
#include "tests/support/TestFiles.h"
#include "tests/support/TempConfigDir.h"
#include "platform/x11/UrlDownload.h"

namespace fs = std::filesystem;

namespace
{
std::string Body() { return std::string(50000, 'x') + "end of the news"; }

// The fixed routes of these tests.
void Answer(LoopbackServer& server, int client, const std::string& path)
{
  // The body has 50015 bytes. /cut declares them all but sends 1000. /cut-chunked sends one chunk
  // of hex 10, so 16 bytes, and leaves out the zero-length chunk that marks the end.
  const std::string body = Body();
  if (path == "/news")
    LoopbackServer::Respond(client, "200 OK", body);
  else if (path == "/moved")
    LoopbackServer::Send(client, "HTTP/1.1 302 Found\r\nLocation: /news\r\nContent-Length: 0\r\nConnection: close\r\n\r\n");
  else if (path == "/to-file")
    LoopbackServer::Send(client, "HTTP/1.1 302 Found\r\nLocation: file:///etc/hostname\r\nContent-Length: 0\r\nConnection: close\r\n\r\n");
  else if (path == "/cut")
    LoopbackServer::Send(client, "HTTP/1.1 200 OK\r\nContent-Length: " + std::to_string(body.size()) +
                                     "\r\nConnection: close\r\n\r\n" + body.substr(0, 1000));
  else if (path == "/cut-chunked")
    LoopbackServer::Send(client, "HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\nConnection: close\r\n\r\n10\r\n0123456789abcdef\r\n");
  else if (path == "/endless")
  {
    // A body without a length that goes on until the client hangs up (bounded: 64 MiB or
    // 10 s, then the server gives up by itself).
    LoopbackServer::Send(client, "HTTP/1.1 200 OK\r\nConnection: close\r\n\r\n");
    const std::string block(65536, 'n');
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    // MSG_NOSIGNAL turns the client's hang-up into a send error, which ends the loop, instead of a
    // SIGPIPE that would kill the test program.
    for (int i = 0; i < 1024 && !server.Stopping() && std::chrono::steady_clock::now() < end; ++i)
      if (::send(client, block.data(), block.size(), MSG_NOSIGNAL) <= 0)
        break;
  }
  else if (path == "/huge-declared")
    LoopbackServer::Send(client, "HTTP/1.1 200 OK\r\nContent-Length: 100000000000\r\nConnection: close\r\n\r\n" + body);
  else if (path == "/stall")
  {
    // Sends 3 of the 100 promised bytes and then stays silent for up to 100 x 20 ms = 2 s. The
    // short sleeps let a stopping server leave early.
    LoopbackServer::Send(client, "HTTP/1.1 200 OK\r\nContent-Length: 100\r\nConnection: close\r\n\r\nabc");
    for (int i = 0; i < 100 && !server.Stopping(); ++i)
      std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
  else
    LoopbackServer::Respond(client, "404 Not Found", "not found");
}

class UrlDownloadTest : public ::testing::Test
{
protected:
  void SetUp() override
  {
    mTarget = mConfig.Path() / "News";
    std::ofstream(mTarget, std::ios::binary) << "old news";
  }
  // Only the target is left in its folder: no temporary file survives.
  void ExpectNoLeftovers()
  {
    // The config entry is not counted, so a temporary file left beside the target makes the count
    // 2.
    int count = 0;
    for (const auto& entry : fs::directory_iterator(mConfig.Path()))
      if (entry.path().filename() != "config")
        ++count;
    EXPECT_EQ(count, 1);
  }
  // Members are built in this order and destroyed in reverse: folder and server exist before SetUp
  // runs, and the server is gone before the folder.
  TempConfigDir mConfig;
  LoopbackServer mServer{Answer};
  fs::path mTarget;
};
} // namespace

TEST_F(UrlDownloadTest, CompleteBodyReplacesTheTarget)
{
  std::string error;
  EXPECT_TRUE(DownloadUrlToFile(mServer.Url("/news"), mTarget.string(), {}, &error)) << error;
  EXPECT_EQ(ReadTestFile(mTarget), Body());
  ExpectNoLeftovers();
}

TEST_F(UrlDownloadTest, FollowsAnHttpRedirect)
{
  EXPECT_TRUE(DownloadUrlToFile(mServer.Url("/moved"), mTarget.string()));
  EXPECT_EQ(ReadTestFile(mTarget), Body());
}

TEST_F(UrlDownloadTest, FailuresLeaveTheOldFileUntouched)
{
  const struct
  {
    const char* label;
    std::string url;
  } rows[] = {
    {"404", mServer.Url("/missing")},
    {"body shorter than its length", mServer.Url("/cut")},
    {"chunked body without its end", mServer.Url("/cut-chunked")},
    {"redirect to a file URL", mServer.Url("/to-file")},
    {"file URL", "file:///etc/hostname"},
    {"ftp URL", "ftp://127.0.0.1/x"},
    {"nobody listening", "http://127.0.0.1:1/x"},
  };
  for (const auto& row : rows)
  {
    // Declared inside the loop, so a non-empty text belongs to this row's failure and not to an
    // earlier one.
    std::string error;
    EXPECT_FALSE(DownloadUrlToFile(row.url, mTarget.string(), {}, &error)) << row.label;
    EXPECT_FALSE(error.empty()) << row.label;
    EXPECT_EQ(ReadTestFile(mTarget), "old news") << row.label;
    ExpectNoLeftovers();
  }
}

TEST_F(UrlDownloadTest, AStalledTransferEndsAtTheTimeLimit)
{
  DownloadOptions options;
  options.totalTimeoutMs = 500;
  const auto start = std::chrono::steady_clock::now();
  EXPECT_FALSE(DownloadUrlToFile(mServer.Url("/stall"), mTarget.string(), options));
  // The bound lies below the 2 s for which the server stalls, so a client that merely waits for
  // the connection to close fails here.
  EXPECT_LT(std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count(), 1.9);
  EXPECT_EQ(ReadTestFile(mTarget), "old news");
  ExpectNoLeftovers();
}

TEST_F(UrlDownloadTest, MissingDestinationFolderFails)
{
  // The route itself would deliver a full body, so the missing folder is what makes this fail.
  EXPECT_FALSE(DownloadUrlToFile(mServer.Url("/news"), (mConfig.Path() / "no such folder" / "News").string()));
  EXPECT_FALSE(DownloadUrlToFile("", mTarget.string()));
}

TEST_F(UrlDownloadTest, ABodyOverTheSizeLimitIsGivenUpAndLeavesNothing)
{
  // Pins the default at 8388608 bytes. /endless can send 64 MiB and so passes both limits used
  // below.
  EXPECT_EQ(DownloadOptions().maxBytes, 8LL << 20);
  const struct
  {
    const char* label;
    std::string url;
    long long maxBytes;
  } rows[] = {
    {"endless body, default limit", mServer.Url("/endless"), DownloadOptions().maxBytes},
    {"endless body, small limit", mServer.Url("/endless"), 100000},
    {"declared length over the limit", mServer.Url("/huge-declared"), DownloadOptions().maxBytes},
    {"one byte over", mServer.Url("/news"), static_cast<long long>(Body().size()) - 1},
  };
  for (const auto& row : rows)
  {
    DownloadOptions options;
    options.maxBytes = row.maxBytes;
    std::string error;
    const auto start = std::chrono::steady_clock::now();
    EXPECT_FALSE(DownloadUrlToFile(row.url, mTarget.string(), options, &error)) << row.label;
    // 8 s is less than the 10 s after which /endless gives up by itself, so the client has to be
    // the one that stops.
    EXPECT_LT(std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count(), 8.0) << row.label;
    // A body cut short would fail as well: /huge-declared sends 50015 of its 100000000000 bytes.
    // The text proves that the size limit was the cause and that it names this row's limit.
    EXPECT_NE(error.find("larger than " + std::to_string(row.maxBytes) + " bytes"), std::string::npos)
      << row.label << ": " << error;
    EXPECT_EQ(ReadTestFile(mTarget), "old news") << row.label;
    ExpectNoLeftovers();
  }
  DownloadOptions exact;
  // The limit is inclusive: 50015 bytes pass a limit of 50015, while the last row above fails at
  // 50014.
  exact.maxBytes = static_cast<long long>(Body().size());
  EXPECT_TRUE(DownloadUrlToFile(mServer.Url("/news"), mTarget.string(), exact));
  EXPECT_EQ(ReadTestFile(mTarget), Body());
}

TEST(UrlDownloadRedirects, AnHttpsUrlIsNeverRedirectedToHttp)
{
  EXPECT_STREQ(AllowedRedirectProtocols("https://example.invalid/news"), "https");
  // The scheme is matched without regard to case. A plain http URL may move up to https, as the
  // next line shows.
  EXPECT_STREQ(AllowedRedirectProtocols("HTTPS://example.invalid/news"), "https");
  EXPECT_STREQ(AllowedRedirectProtocols("http://example.invalid/news"), "http,https");
}
