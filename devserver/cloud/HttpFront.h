// The cloud side's front door. One thread accepts HTTP connections and reads each request head (up to the blank
// line, at most kMaxHead bytes, within `headerTimeout` of the connection) and a declared body of at most
// kMaxWaitedBody bytes, without tying up a worker; only then does a worker serve that one request with the routes
// of an HttpServer and close the connection. A slow or silent peer therefore costs a socket, never a worker. At
// most `maxPendingPerAddress` unfinished requests are kept per peer address and `maxPending` in all: past either,
// the oldest one is dropped, so that new (legitimate) requests still get in while slow ones hang on. A worker's
// reads and writes of one request (a larger body) must end within `requestTimeout`.
#pragma once

#include <httplib.h>

#include <chrono>
#include <cstdint>
#include <memory>
#include <string>

namespace qb::devserver {

struct HttpFrontOptions {
  std::chrono::milliseconds headerTimeout{2000};
  std::chrono::milliseconds requestTimeout{10000};
  std::size_t maxPendingPerAddress = 64;
  std::size_t maxPending = 512;
  std::size_t workers = 8;
};

// httplib's routing and request handling, fed one connection at a time by HttpFront.
class HttpServer : public httplib::Server {
public:
  // Serves one request from `fd` (whose first bytes, `head`, were already read) and closes `fd`.
  void Serve(int fd, std::string head, std::chrono::milliseconds timeout);
};

class HttpFront {
public:
  static constexpr std::size_t kMaxHead = 16 * 1024;
  static constexpr std::size_t kMaxWaitedBody = 64 * 1024; // bodies up to this are read before a worker takes over

  HttpFront(HttpServer& server, HttpFrontOptions options);
  ~HttpFront(); // stops
  HttpFront(const HttpFront&) = delete;
  HttpFront& operator=(const HttpFront&) = delete;

  // Binds (port 0 picks a free one) and serves on its own threads; throws when the port cannot be bound.
  std::uint16_t Start(const std::string& host, std::uint16_t port);
  void Stop();

private:
  struct State;
  std::unique_ptr<State> state_;
};

} // namespace qb::devserver
