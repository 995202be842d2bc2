// A raw loopback TCP connection for tests that play a hostile or careless peer byte by byte (one descriptor, no
// threads), with bounded polling of the real socket.
#pragma once

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <cstdint>
#include <string>

namespace qb::test {

// A raw loopback connection; closed on destruction.
class RawSocket {
public:
  explicit RawSocket(std::uint16_t port) : fd_(::socket(AF_INET, SOCK_STREAM, 0)) {
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(port);
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    connected_ = ::connect(fd_, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0;
  }
  ~RawSocket() { ::close(fd_); }
  RawSocket(const RawSocket&) = delete;
  RawSocket& operator=(const RawSocket&) = delete;

  bool Connected() const { return connected_; }
  bool Send(const std::string& bytes) {
    return ::send(fd_, bytes.data(), bytes.size(), MSG_NOSIGNAL) == static_cast<ssize_t>(bytes.size());
  }
  // Everything the server sends until it closes the connection, waiting at most `seconds` (a bound).
  std::string ReadToClose(double seconds = 5) {
    std::string out;
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
    do {
      pollfd p{fd_, POLLIN, 0};
      if (::poll(&p, 1, seconds > 0 ? 50 : 0) <= 0) continue;
      char buffer[4096];
      const ssize_t n = ::recv(fd_, buffer, sizeof buffer, 0);
      if (n <= 0) {
        closed_ = true;
        break;
      }
      out.append(buffer, static_cast<std::size_t>(n));
    } while (std::chrono::steady_clock::now() < deadline);
    return out;
  }
  bool Closed() const { return closed_; }
  int Fd() const { return fd_; }

private:
  int fd_;
  bool connected_ = false;
  bool closed_ = false;
};

} // namespace qb::test
