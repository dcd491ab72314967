/*
 * Accepts loopback connections on one thread and gives each client a thread of its own, which
 * reads the request head, records the target and calls the handler. The constructor learns the
 * port before the accept thread starts, so Url() works as soon as it returns. mMutex guards the
 * recorded targets, and mStop ends the accept loop.
 */
#include "tests/support/LoopbackServer.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

LoopbackServer::LoopbackServer(Handler handler) : mHandler(std::move(handler))
{
  mListen = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  // sin_port stays 0, so the kernel picks a free port; getsockname reads it back.
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  ::bind(mListen, reinterpret_cast<sockaddr*>(&address), sizeof address);
  ::listen(mListen, 8);
  socklen_t length = sizeof address;
  ::getsockname(mListen, reinterpret_cast<sockaddr*>(&address), &length);
  mPort = ntohs(address.sin_port);
  mThread = std::thread([this] { Serve(); });
}

LoopbackServer::~LoopbackServer()
{
  // Set before the join, which waits for a loop that ends on this flag.
  mStop = true;
  mThread.join();
  for (std::thread& client : mClients)
    client.join();
  ::close(mListen);
}

std::string LoopbackServer::Url(const std::string& path) const
{
  return "http://127.0.0.1:" + std::to_string(mPort) + path;
}

std::vector<std::string> LoopbackServer::Requests() const
{
  std::lock_guard<std::mutex> lock(mMutex);
  return mRequests;
}

void LoopbackServer::Send(int client, const std::string& text)
{
  ::send(client, text.data(), text.size(), MSG_NOSIGNAL);
}

void LoopbackServer::Respond(int client, const std::string& status, const std::string& body)
{
  Send(client, "HTTP/1.1 " + status + "\r\nContent-Length: " + std::to_string(body.size()) +
                   "\r\nConnection: close\r\n\r\n" + body);
}

void LoopbackServer::Serve()
{
  while (!mStop)
  {
    // The 50 ms limit lets the loop look at mStop again even when no client comes.
    pollfd p{mListen, POLLIN, 0};
    if (::poll(&p, 1, 50) <= 0)
      continue;
    const int client = ::accept4(mListen, nullptr, nullptr, SOCK_CLOEXEC);
    if (client < 0)
      continue;
    // Only this thread adds to the list; the destructor joins them after this thread ended.
    mClients.emplace_back([this, client] { ServeClient(client); });
  }
}

void LoopbackServer::ServeClient(int client)
{
  std::string request;
  char buffer[2048];
  // The head may arrive in pieces; a closed or failed connection ends the loop with what came so
  // far.
  while (request.find("\r\n\r\n") == std::string::npos)
  {
    const ssize_t n = ::recv(client, buffer, sizeof buffer, 0);
    if (n <= 0)
      break;
    request.append(buffer, static_cast<std::size_t>(n));
  }
  // "GET /a?b=1 HTTP/1.1" has its first space at 3, so the target runs from 4 up to the space at
  // 10: "/a?b=1".
  const std::size_t targetStart = request.find(' ') + 1;
  const std::string target = request.substr(targetStart, request.find(' ', targetStart) - targetStart);
  {
    // Released before the handler runs, so a slow one holds up neither Requests() nor other
    // clients.
    std::lock_guard<std::mutex> lock(mMutex);
    mRequests.push_back(target);
  }
  mHandler(*this, client, target);
  ::close(client);
}
