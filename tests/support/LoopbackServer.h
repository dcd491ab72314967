#pragma once
// A small HTTP/1.1 server on 127.0.0.1 for download tests: each connection is served on a
// thread of its own by the test's handler, which writes the whole answer and may take its time
// (a hung server) until the server stops. Every request target is recorded as it arrives.

#include <atomic>
#include <functional>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

class LoopbackServer
{
public:
  // Writes the answer to the client socket; target is the request's path with its query.
  using Handler = std::function<void(LoopbackServer& server, int client, const std::string& target)>;

  explicit LoopbackServer(Handler handler);
  // Stops accepting, tells running handlers to stop (Stopping) and waits for them.
  ~LoopbackServer();
  LoopbackServer(const LoopbackServer&) = delete;
  LoopbackServer& operator=(const LoopbackServer&) = delete;

  std::string Url(const std::string& path) const;
  // The request targets received so far, in order.
  std::vector<std::string> Requests() const;
  bool Stopping() const { return mStop.load(); }

  static void Send(int client, const std::string& text);
  // A complete answer with its length.
  static void Respond(int client, const std::string& status, const std::string& body);

private:
  void Serve();
  void ServeClient(int client);

  Handler mHandler;
  int mListen = -1;
  int mPort = 0;
  std::atomic<bool> mStop{false};
  mutable std::mutex mMutex;
  std::vector<std::string> mRequests;
  std::vector<std::thread> mClients;
  std::thread mThread;
};
