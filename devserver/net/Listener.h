// A listening TCP socket of the development backend that hands every accepted connection to its owner, on the
// owner's io_context. Out of file descriptors, it logs once and tries again a moment later rather than spinning
// on the connection that waits in the backlog; any other accept error is retried the same way.
#pragma once

#include <asio.hpp>

#include <cstdint>
#include <functional>
#include <optional>
#include <string>

namespace qb::devserver {

class Listener {
public:
  using OnAccept = std::function<void(asio::ip::tcp::socket socket)>;

  // `name` prefixes the log lines ("room server").
  Listener(asio::io_context& io, std::string name, OnAccept onAccept);

  // Binds and starts accepting; answers the bound port (0 picks a free one). Throws std::system_error.
  std::uint16_t Listen(const std::string& host, std::uint16_t port);
  void Close();
  bool IsOpen() const { return acceptor_.has_value(); }

private:
  void Accept();
  void AcceptLater();

  asio::io_context& io_;
  std::string name_;
  OnAccept onAccept_;
  std::optional<asio::ip::tcp::acceptor> acceptor_;
  asio::steady_timer retry_;
  bool outOfDescriptors_ = false;
};

} // namespace qb::devserver
