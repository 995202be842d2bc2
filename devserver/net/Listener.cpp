// Accepting with a pause on errors.
#include "devserver/net/Listener.h"

#include "engine/core/Log.h"

#include <cerrno>

namespace qb::devserver {

using asio::ip::tcp;

namespace {

constexpr auto kRetry = std::chrono::milliseconds(100);

// Covers both limits: no_descriptors is the process's own (EMFILE), ENFILE the one of the whole
// system.
bool OutOfDescriptors(const std::error_code& ec) {
  return ec == asio::error::no_descriptors || ec == std::error_code(ENFILE, asio::error::get_system_category());
}

} // namespace

Listener::Listener(asio::io_context& io, std::string name, OnAccept onAccept)
    : io_(io), name_(std::move(name)), onAccept_(std::move(onAccept)), retry_(io) {}

std::uint16_t Listener::Listen(const std::string& host, std::uint16_t port) {
  const tcp::endpoint endpoint(asio::ip::make_address(host), port);
  // Set up in a local first: if a step throws, acceptor_ is not replaced by a half-made one.
  tcp::acceptor acceptor(io_);
  acceptor.open(endpoint.protocol());
  acceptor.set_option(tcp::acceptor::reuse_address(true));
  acceptor.bind(endpoint);
  acceptor.listen();
  acceptor_.emplace(std::move(acceptor));
  Accept();
  return acceptor_->local_endpoint().port();
}

void Listener::Close() {
  std::error_code ignored;
  retry_.cancel();
  if (acceptor_) acceptor_->close(ignored);
  acceptor_.reset();
}

void Listener::Accept() {
  acceptor_->async_accept([this](std::error_code ec, tcp::socket socket) {
    // Close cancels the pending accept, which then arrives here as operation_aborted; the other
    // tests catch a handler that was already queued when Close emptied acceptor_.
    if (ec == asio::error::operation_aborted || !acceptor_ || !acceptor_->is_open()) return;
    if (OutOfDescriptors(ec)) {
      if (!outOfDescriptors_) log::Error("{}: out of file descriptors; accepting again in a moment", name_);
      // Stays set until an accept succeeds, so a shortage is logged once however many retries it
      // takes.
      outOfDescriptors_ = true;
      return AcceptLater();
    }
    if (ec) {
      log::Warning("{}: accept failed: {}", name_, ec.message());
      return AcceptLater();
    }
    if (outOfDescriptors_) log::Info("{}: accepting connections again", name_);
    outOfDescriptors_ = false;
    onAccept_(std::move(socket));
    // onAccept_ may have called Close, so the acceptor is tested again before the next accept.
    if (acceptor_ && acceptor_->is_open()) Accept();
  });
}

void Listener::AcceptLater() {
  retry_.expires_after(kRetry);
  retry_.async_wait([this](std::error_code ec) {
    // Close cancels the timer, which sets ec; the acceptor is tested too in case the timer had
    // already expired.
    if (!ec && acceptor_ && acceptor_->is_open()) Accept();
  });
}

} // namespace qb::devserver
