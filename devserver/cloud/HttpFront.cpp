// The accept thread that reads request heads without a worker, and the stream that hands a connection, its head
// already read, to httplib's request handling.
#include "devserver/cloud/HttpFront.h"

#include "devserver/net/Listener.h"
#include "engine/core/Log.h"

#include <asio.hpp>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <array>
#include <algorithm>
#include <cctype>
#include <cerrno>
#include <charconv>
#include <list>
#include <map>
#include <thread>

namespace qb::devserver {

using asio::ip::tcp;
using Clock = std::chrono::steady_clock;

namespace {

// A connection as httplib reads and writes it: the bytes read ahead first, then the socket, every operation
// bounded by one deadline for the whole request.
class FdStream final : public httplib::Stream {
public:
  // The stream only borrows `fd`; HttpServer::Serve closes it once the stream is gone.
  FdStream(int fd, std::string readAhead, Clock::time_point deadline)
      : fd_(fd), readAhead_(std::move(readAhead)), deadline_(deadline) {}

  bool is_readable() const override { return offset_ < readAhead_.size() || Wait(POLLIN); }
  bool is_writable() const override { return Wait(POLLOUT); }

  ssize_t read(char* ptr, size_t size) override {
    // Bytes read ahead are returned without topping them up from the socket: with 10 left and
    // `size` 4, three calls give 4, 4 and 2, and the next one waits for the socket.
    if (offset_ < readAhead_.size()) {
      const std::size_t n = std::min(size, readAhead_.size() - offset_);
      std::copy_n(readAhead_.data() + offset_, n, ptr);
      offset_ += n;
      return static_cast<ssize_t>(n);
    }
    while (Wait(POLLIN)) {
      const ssize_t n = ::recv(fd_, ptr, size, 0);
      // A result of 0 means the peer has finished sending and is passed on as the end of the
      // stream. EAGAIN and EINTR are no failure, so they go back to waiting for what is left of
      // the deadline.
      if (n >= 0 || (errno != EAGAIN && errno != EINTR)) return n;
    }
    return -1;
  }

  ssize_t write(const char* ptr, size_t size) override {
    std::size_t sent = 0;
    while (sent < size) {
      if (!Wait(POLLOUT)) return -1;
      // Without MSG_NOSIGNAL, sending to a peer that has gone would raise SIGPIPE, which ends the
      // process by default. A send may also take only part of the bytes, hence the loop.
      const ssize_t n = ::send(fd_, ptr + sent, size - sent, MSG_NOSIGNAL);
      if (n < 0 && errno != EAGAIN && errno != EINTR) return -1;
      if (n > 0) sent += static_cast<std::size_t>(n);
    }
    return static_cast<ssize_t>(size);
  }

  void get_remote_ip_and_port(std::string& ip, int& port) const override { Address(::getpeername, ip, port); }
  void get_local_ip_and_port(std::string& ip, int& port) const override { Address(::getsockname, ip, port); }
  socket_t socket() const override { return fd_; }

private:
  // Whether the socket becomes ready for `events` before the deadline.
  bool Wait(short events) const {
    while (true) {
      const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline_ - Clock::now()).count();
      // A negative timeout would make poll wait without end, so an expired deadline has to return
      // before the call.
      if (left <= 0) return false;
      pollfd p{fd_, events, 0};
      const int rc = ::poll(&p, 1, static_cast<int>(left));
      // Errors and hang-ups count as ready as well; the recv or send that follows reports them.
      if (rc > 0) return true;
      if (rc == 0 || errno != EINTR) return false;
    }
  }

  void Address(int (*get)(int, sockaddr*, socklen_t*), std::string& ip, int& port) const {
    sockaddr_storage address{};
    socklen_t length = sizeof address;
    ip.clear();
    port = 0;
    if (get(fd_, reinterpret_cast<sockaddr*>(&address), &length) != 0) return;
    char text[INET6_ADDRSTRLEN] = {};
    if (address.ss_family == AF_INET) {
      const auto* in = reinterpret_cast<const sockaddr_in*>(&address);
      ::inet_ntop(AF_INET, &in->sin_addr, text, sizeof text);
      port = ntohs(in->sin_port);
    } else if (address.ss_family == AF_INET6) {
      const auto* in = reinterpret_cast<const sockaddr_in6*>(&address);
      ::inet_ntop(AF_INET6, &in->sin6_addr, text, sizeof text);
      port = ntohs(in->sin6_port);
    }
    ip = text;
  }

  int fd_;
  std::string readAhead_;
  std::size_t offset_ = 0;
  Clock::time_point deadline_;
};

// The declared Content-Length of a request head when it is at most kMaxWaitedBody, else 0 (none, chunked, larger or
// malformed: the worker reads or refuses it).
std::size_t SmallBodyLength(std::string_view head) {
  // The key starts with the line break, so it matches only a whole header name at the start of a
  // line and not the tail of "x-content-length:". It is in lower case because only the head's
  // letters are lowered in the comparison.
  constexpr std::string_view kKey = "\r\ncontent-length:";
  for (std::size_t at = head.find("\r\n"); at != std::string_view::npos; at = head.find("\r\n", at + 2)) {
    const std::string_view line = head.substr(at, kKey.size());
    if (line.size() < kKey.size() ||
        !std::equal(line.begin(), line.end(), kKey.begin(), [](char a, char b) { return std::tolower(a) == b; }))
      continue;
    std::size_t pos = at + kKey.size();
    while (pos < head.size() && head[pos] == ' ') ++pos;
    std::size_t value = 0;
    const auto [end, ec] = std::from_chars(head.data() + pos, head.data() + head.size(), value);
    // The number must run up to the end of its line: "12\r\n" gives 12, while "12,5" or a value
    // too large for size_t gives 0.
    if (ec != std::errc() || (end != head.data() + head.size() && *end != '\r')) return 0;
    return value <= HttpFront::kMaxWaitedBody ? value : 0;
  }
  return 0;
}

} // namespace

void HttpServer::Serve(int fd, std::string head, std::chrono::milliseconds timeout) {
  {
    FdStream stream(fd, std::move(head), Clock::now() + timeout);
    bool closed = false;
    // Passing true for closing the connection rules out keep-alive, so one call serves exactly one
    // request.
    process_request(stream, true, closed, nullptr);
  }
  ::shutdown(fd, SHUT_RDWR);
  ::close(fd);
}

// The read and timer handlers run on the single thread that runs `io`, so `pending`, `perAddress`
// and `dropped` need no lock. Worker tasks touch only `server` and `options`.
struct HttpFront::State {
  struct Pending {
    explicit Pending(tcp::socket s) : socket(std::move(s)), deadline(socket.get_executor()) {}
    tcp::socket socket;
    asio::steady_timer deadline;
    std::string head;
    std::string address;
    std::size_t headEnd = 0; // past the blank line, once it has arrived
    std::size_t body = 0;    // the small body still to wait for
    std::array<char, 4096> buffer{};
    // Set when the connection leaves the list; handlers already queued by then check it and do
    // nothing.
    bool done = false;
  };
  using PendingList = std::list<std::shared_ptr<Pending>>;

  State(HttpServer& s, HttpFrontOptions o)
      : server(s), options(o), listener(io, "cloud backend", [this](tcp::socket socket) { Admit(std::move(socket)); }) {}

  HttpServer& server;
  HttpFrontOptions options;
  // Declared before the listener and the pending sockets, which use it, so that it is destroyed
  // after them.
  asio::io_context io;
  Listener listener;
  std::thread thread;
  std::unique_ptr<httplib::ThreadPool> pool;
  PendingList pending; // oldest first
  std::map<std::string, std::size_t> perAddress;
  std::size_t dropped = 0;

  void Admit(tcp::socket socket) {
    std::error_code ec;
    const tcp::endpoint peer = socket.remote_endpoint(ec);
    if (ec) return;
    auto p = std::make_shared<Pending>(std::move(socket));
    p->address = peer.address().to_string();
    // At a limit of 64, the 65th connection from an address pushes out that address's oldest. The
    // loop must stop right after Drop, which erases the list element it stands on.
    if (perAddress[p->address] >= options.maxPendingPerAddress) {
      for (const auto& old : pending)
        if (old->address == p->address) {
          Drop(old, "too many unfinished requests from one address");
          break;
        }
    }
    // Checked after the limit per address, whose drop may already have made room.
    if (pending.size() >= options.maxPending) Drop(pending.front(), "too many unfinished requests");
    pending.push_back(p);
    ++perAddress[p->address];
    // Set once and not renewed by later reads, so sending a byte now and then does not buy more
    // time.
    p->deadline.expires_after(options.headerTimeout);
    // The weak pointer keeps the timer from prolonging the connection's life. Cancelling the timer
    // calls this handler with an error, which is ignored.
    p->deadline.async_wait([this, weak = std::weak_ptr<Pending>(p)](std::error_code timerError) {
      if (auto q = weak.lock(); q && !timerError) Drop(q, "request head not complete in time");
    });
    Read(p);
  }

  void Read(const std::shared_ptr<Pending>& p) {
    // The handler holds `p`, so the buffer stays alive until the read completes, even if the
    // connection is dropped meanwhile.
    p->socket.async_read_some(asio::buffer(p->buffer), [this, p](std::error_code ec, std::size_t n) {
      if (p->done) return;
      if (ec) return Drop(p, nullptr);
      p->head.append(p->buffer.data(), n);
      if (p->headEnd == 0) {
        // The blank line may be split between reads, so the search goes back 3 bytes before the
        // new ones: after "\r\n\r", a read of just "\n" still finds it.
        const std::size_t from = p->head.size() < n + 3 ? 0 : p->head.size() - n - 3;
        const std::size_t end = p->head.find("\r\n\r\n", from);
        if (end == std::string::npos) {
          if (p->head.size() > kMaxHead) return Drop(p, "request head too large");
          return Read(p);
        }
        p->headEnd = end + 4;
        // Body bytes may have arrived together with the head and count towards the length: a
        // 200-byte head declaring 50 is handed over once 250 bytes are there.
        p->body = SmallBodyLength(std::string_view(p->head).substr(0, p->headEnd));
      }
      // A small declared body is waited for here too, so that a slow one never holds a worker either.
      if (p->head.size() - p->headEnd < p->body) return Read(p);
      HandOver(p);
    });
  }

  // By value: `p` may be the list's own element.
  void Remove(std::shared_ptr<Pending> p) {
    p->done = true;
    p->deadline.cancel();
    pending.remove(p);
    // An address is erased at zero, so the map holds no entries for peers without unfinished
    // requests.
    if (auto it = perAddress.find(p->address); it != perAddress.end() && --it->second == 0) perAddress.erase(it);
  }

  void Drop(std::shared_ptr<Pending> p, const char* why) {
    if (p->done) return;
    Remove(p);
    std::error_code ignored;
    p->socket.close(ignored);
    // One line for the first and then every hundredth, so that a flood of slow peers cannot flood the log.
    if (why && (++dropped == 1 || dropped % 100 == 0))
      log::Warning("cloud backend: dropped a connection ({}); {} so far", why, dropped);
  }

  void HandOver(std::shared_ptr<Pending> p) {
    Remove(p);
    // release() gives up the descriptor without closing it; from here the queued task owns it, and
    // Serve closes it.
    const int fd = p->socket.release();
    pool->enqueue([this, fd, head = std::move(p->head)]() mutable {
      server.Serve(fd, std::move(head), options.requestTimeout);
    });
  }
};

HttpFront::HttpFront(HttpServer& server, HttpFrontOptions options)
    : state_(std::make_unique<State>(server, options)) {}

HttpFront::~HttpFront() { Stop(); }

std::uint16_t HttpFront::Start(const std::string& host, std::uint16_t port) {
  State& s = *state_;
  // Binding comes first, so if it throws no thread has started and Stop returns at once. The pool
  // must exist before `io` runs, because HandOver queues into it.
  const std::uint16_t bound = s.listener.Listen(host, port);
  s.pool = std::make_unique<httplib::ThreadPool>(s.options.workers);
  s.thread = std::thread([&s] { s.io.run(); });
  return bound;
}

void HttpFront::Stop() {
  State& s = *state_;
  // Makes a second call harmless, such as the destructor's after an explicit Stop.
  if (!s.thread.joinable()) return;
  // Posted so that the list is changed on the thread that owns it.
  asio::post(s.io, [&s] {
    s.listener.Close();
    // A copy, because Drop removes elements from `pending` during the loop.
    const auto all = s.pending;
    for (const auto& p : all) s.Drop(p, nullptr);
  });
  // run() returns by itself once no work is left. Only after that can nothing more be queued, so
  // the pool is shut down last.
  s.thread.join();
  s.pool->shutdown();
  s.pool.reset();
}

} // namespace qb::devserver
