// The room-server transport over Asio. Every socket operation, including closing, runs on the one worker thread,
// so the main thread never touches a descriptor that a completion may be using; each connection owns its receive
// and write buffers, which live as long as an operation on them is pending.
#include "room/SocketClient.h"

#include "engine/core/Log.h"
#include "room/FrameCutter.h"

#include <asio.hpp>

#include <span>

namespace qb {

using asio::ip::tcp;

namespace {
// A connection only moves forward, from Connecting to Connected to Closed or straight to Closed.
// Closed is final, so a late completion that finds it returns without an event.
enum ConnectionState : int { Connecting, Connected, Closed };
}

struct SocketClient::Worker {
  asio::io_context io;
  // Without the guard, run() would return as soon as nothing is pending, and work posted later
  // would never run.
  asio::executor_work_guard<asio::io_context::executor_type> guard = asio::make_work_guard(io);
  // Declared last, because members are initialised in order: io and guard must exist before the
  // thread enters run().
  std::thread thread{[this] { io.run(); }};

  ~Worker() {
    guard.reset();
    // stop() makes run() return even with reads or connects still pending; otherwise join() could
    // wait for them without end.
    io.stop();
    thread.join();
  }
};

// Each handler captures the shared_ptr to its connection, so the object outlives the main thread's
// letting go of _socket until the last handler is gone.
struct SocketClient::Connection {
  explicit Connection(asio::io_context& io) : socket(io), resolver(io) {}

  tcp::socket socket;    // worker thread only, once created
  tcp::resolver resolver; // worker thread only
  std::atomic<int> state{Connecting}; // changed under _eventLocker
  FrameCutter cutter;    // worker thread only
  std::unique_ptr<std::uint8_t[]> sendBuffer = std::make_unique<std::uint8_t[]>(MAX_BUFFER_SIZE);
  std::atomic<bool> writing{false}; // while set, the worker owns sendBuffer
};

SocketClient::SocketClient() : worker_(std::make_unique<Worker>()) {
  // A game's commands are small; a client the machine starves queues a few dozen of them before they leave.
  _sendQueue.Prepare(64, 512);
}

SocketClient::~SocketClient() {
  Close();
  // Must happen here and not by member destruction: worker_ is declared first and would go last,
  // after the queues and mutexes that running handlers still use.
  worker_.reset(); // joins the worker; pending completions are dropped with the io_context
}

std::optional<std::string> SocketClient::Connect(std::string_view ip, std::uint16_t port) {
  log::Info("Connect {}:{}", ip, port);
  {
    std::lock_guard lock(_eventLocker);
    // Only an established connection refuses the call. An attempt still in Connecting is closed
    // below and replaced, and no event is queued for it.
    if (_socket && _socket->state.load() == Connected) {
      log::Error("  Exception. the tcpClient has Connected.  ");
      return std::string("Exception. the tcpClient has Connected.");
    }
  }
  Close();
  auto c = std::make_shared<Connection>(worker_->io);
  try {
    // Opened on the calling thread, which is fine because no handler knows this connection yet.
    // Opening before the connect lets the receive buffer size take effect for the handshake.
    c->socket.open(tcp::v4());
    c->socket.set_option(asio::socket_base::receive_buffer_size(MAX_BUFFER_SIZE));
    c->socket.set_option(tcp::no_delay(true));
#if defined(SO_NOSIGPIPE)
    // Where this option exists, writing to a connection the peer has closed gives an error code
    // instead of a SIGPIPE signal, which ends the process by default.
    c->socket.set_option(asio::detail::socket_option::boolean<SOL_SOCKET, SO_NOSIGPIPE>(true));
#endif
  } catch (const std::system_error& e) {
    log::Error("Connect Exception {}", e.what());
    return std::string("Exception. the tcpClient do connecting error.") + e.what();
  }
  // Set only once the socket is ready: after an exception above, _socket stays null, since Close()
  // has emptied it.
  _socket = c;
  log::Info(" Try Connect to {}:{}", ip, port);
  // The host is copied into the handler because the view passed in may be gone by the time the
  // worker runs it.
  asio::post(worker_->io, [this, c, host = std::string(ip), port] {
    if (c->state.load() == Closed) return;
    c->resolver.async_resolve(
        tcp::v4(), host, std::to_string(port), tcp::resolver::numeric_service,
        [this, c](std::error_code ec, tcp::resolver::results_type results) {
          // Tested again after each wait, as the main thread may have closed meanwhile. Asio's
          // async_connect opens a closed socket again, so going on would revive an abandoned
          // connection.
          if (c->state.load() == Closed) return;
          if (ec || results.empty()) {
            EndFromWorker(c, NetEvent::OnConnectFailed);
            log::Warning(" OnConnect  Failed! {}", ec ? ec.message() : std::string("no address"));
            return;
          }
          // Only the first resolved address is tried; if it fails, the whole attempt ends with
          // OnConnectFailed.
          c->socket.async_connect(results.begin()->endpoint(), [this, c](std::error_code ec2) {
            if (c->state.load() == Closed) return;
            if (ec2) {
              EndFromWorker(c, NetEvent::OnConnectFailed);
              log::Warning(" OnConnect  Failed! {}", ec2.message());
              return;
            }
            {
              std::lock_guard lock(_eventLocker);
              int expected = Connecting;
              // The test above ran without the lock, so Close() may have come in between. The
              // exchange then fails and no OnConnect is queued for a closed connection.
              if (!c->state.compare_exchange_strong(expected, Connected)) return;
              _eventQueue.push_back(NetEvent::OnConnect);
            }
            StartReceive(c);
          });
        });
  });
  return std::nullopt;
}

// Both limits are inclusive: a message of exactly MSGID_LEN bytes, an id with an empty payload,
// passes.
bool SocketClient::Admissible(std::span<const std::uint8_t> message) {
  if (message.size() < static_cast<std::size_t>(MSGID_LEN)) {
    log::Error("SocketClient: a message without a message id is refused");
    return false;
  }
  if (message.size() > FramePacker::MaxSentMessage) {
    log::Error("SocketClient: a message with a payload of {} bytes is refused (at most {} fit in one write)",
               message.size() - MSGID_LEN, FramePacker::MaxSentPayload);
    return false;
  }
  return true;
}

bool SocketClient::Send(std::span<const std::uint8_t> message) {
  if (!Admissible(message)) return false;
  _sendQueue.PushBack(message);
  return true;
}

bool SocketClient::SendFirst(std::span<const std::uint8_t> message) {
  if (!Admissible(message)) return false;
  _sendQueue.PushFront(message);
  return true;
}

bool SocketClient::PushInCache(std::span<const std::uint8_t> message) {
  if (!Admissible(message)) return false;
  _cacheQueue.PushBack(message);
  return true;
}

// Moves the cached messages, in their order, behind those already queued. They passed Admissible
// when cached, so they are not tested again. The front is queued before it is popped, as popping
// gives up its bytes.
void SocketClient::ApplyCache() {
  while (!_cacheQueue.empty()) {
    _sendQueue.PushBack(_cacheQueue.front());
    _cacheQueue.PopFront();
  }
}

void SocketClient::ClearCache() { _cacheQueue.Clear(); }

// Messages already packed into a connection's sendBuffer are not recalled; only those still
// waiting are dropped.
void SocketClient::ClearSendQueue() {
  _sendQueue.Clear();
  Reset();
}

// Nothing else here clears the count: neither a successful connect nor received data does, so
// receive failures add up across connections until this is called.
void SocketClient::Reset() {
  // The buffers belong to each connection: a new connection starts with empty ones, and a closed one's late bytes
  // are never cut, so only the error count needs resetting here.
  disconnectViaRecvErr.store(0);
}

NetEvent SocketClient::GetEvent() {
  std::lock_guard lock(_eventLocker);
  if (_eventQueue.empty()) return NetEvent::None;
  NetEvent e = _eventQueue.front();
  _eventQueue.pop_front();
  return e;
}

std::optional<RawMessage> SocketClient::Receive() {
  std::lock_guard lock(_recvQueueLocker);
  if (_recvQueue.empty()) return std::nullopt;
  RawMessage m = std::move(_recvQueue.front());
  _recvQueue.pop_front();
  return m;
}

void SocketClient::PushEvent(NetEvent e) {
  std::lock_guard lock(_eventLocker);
  _eventQueue.push_back(e);
}

// The caller holds _eventLocker. The state changes at once, while the socket closes later on the
// worker; operations aborted by that find Closed and stay silent.
void SocketClient::CloseLocked(std::shared_ptr<Connection> c) {
  c->state.store(Closed);
  asio::post(worker_->io, [c] {
    std::error_code ignored;
    c->resolver.cancel();
    c->socket.shutdown(tcp::socket::shutdown_both, ignored);
    c->socket.close(ignored);
  });
}

// The event is queued even if there is no connection or the worker has ended it already, so one
// loss can show up as two events.
void SocketClient::OnDisconnected(NetEvent e) {
  std::shared_ptr<Connection> c = std::move(_socket);
  {
    std::lock_guard lock(_eventLocker);
    _eventQueue.push_back(e);
    if (c && c->state.load() != Closed) CloseLocked(std::move(c));
  }
  log::Info(" On Disconnected    close socket   {}", ToString(e));
}

// Unlike OnDisconnected, queues no event.
void SocketClient::Close() {
  std::shared_ptr<Connection> c = std::move(_socket);
  if (!c) return;
  std::lock_guard lock(_eventLocker);
  if (c->state.load() != Closed) CloseLocked(std::move(c));
}

void SocketClient::EndFromWorker(const std::shared_ptr<Connection>& c, NetEvent e) {
  {
    std::lock_guard lock(_eventLocker);
    // Testing and setting the state under one lock lets just one side end the connection: if the
    // main thread closed first, `e` is dropped. _socket is left alone here, as it belongs to the
    // main thread, and goes on pointing to the closed connection.
    if (c->state.load() == Closed) return;
    c->state.store(Closed);
    _eventQueue.push_back(e);
  }
  std::error_code ignored;
  c->socket.shutdown(tcp::socket::shutdown_both, ignored);
  c->socket.close(ignored);
  log::Info(" On Disconnected    close socket   {}", ToString(e));
}

// True while still connecting too, unlike IsConnected.
bool SocketClient::HasSocket() const { return _socket && _socket->state.load() != Closed; }

bool SocketClient::IsConnected() const { return _socket && _socket->state.load() == Connected; }

void SocketClient::DoSend() {
  if (!IsConnected() || _sendQueue.empty()) return;
  std::shared_ptr<Connection> c = _socket;
  // The acquire pairs with the worker's release, so its use of sendBuffer is over before Pack
  // overwrites it.
  if (c->writing.load(std::memory_order_acquire)) return;
  const std::size_t n =
      FramePacker::Pack(_sendQueue, std::span<std::uint8_t>(c->sendBuffer.get(), MAX_BUFFER_SIZE));
  // Must return before `writing` is set: with no write posted, nothing would clear the flag and
  // sending would stop for good.
  if (n == 0) return;
  // Set before posting; set afterwards, it could overwrite the worker's clearing of it and block
  // every later write.
  c->writing.store(true, std::memory_order_release);
  asio::post(worker_->io, [this, c, n] {
    if (c->state.load() == Closed) {
      c->writing.store(false, std::memory_order_release);
      return;
    }
    // async_write completes after all n bytes have gone or on an error, so a partial write needs
    // no handling here.
    asio::async_write(c->socket, asio::buffer(c->sendBuffer.get(), n), [this, c](std::error_code ec, std::size_t) {
      c->writing.store(false, std::memory_order_release);
      if (ec && c->state.load() != Closed) {
        log::Error("stream write error : {}", ec.message());
        EndFromWorker(c, NetEvent::OnDisconnect);
      }
    });
  });
}

// One read is pending at a time: the next starts from OnReceived, after the cutter has dealt with
// the bytes of the last.
void SocketClient::StartReceive(const std::shared_ptr<Connection>& c) {
  std::span<std::uint8_t> space = c->cutter.FreeSpace();
  c->socket.async_read_some(asio::buffer(space.data(), space.size()),
                            [this, c](std::error_code ec, std::size_t n) { OnReceived(c, ec, n); });
}

void SocketClient::OnReceived(const std::shared_ptr<Connection>& c, std::error_code ec, std::size_t n) {
  if (c->state.load() == Closed) return;
  if (ec || n == 0) {
    log::Warning("socket 没有读取到数据  err:{}", ec ? ec.message() : std::string("0 bytes"));
    // Tested before the count goes up: failures one to five find 0 to 4 and report OnDisconnect,
    // and the sixth finds 5 and reports OnRecvFailedGiveUp.
    if (disconnectViaRecvErr.load() >= 5) {
      log::Warning("掉线5次  不再重连  直接退房`");
      std::lock_guard lock(_eventLocker);
      if (c->state.load() != Closed) _eventQueue.push_back(NetEvent::OnRecvFailedGiveUp);
      return;
    }
    log::Warning("socket 没有读取到数据222  err:{}", ec ? ec.value() : 0);
    disconnectViaRecvErr.fetch_add(1);
    EndFromWorker(c, NetEvent::OnDisconnect);
    return;
  }
  try {
    const FrameCutter::Result result = c->cutter.Cut(n, [this](std::span<const std::uint8_t> message) {
      // The span points into the cutter's buffer, which later reads reuse, so the message is
      // copied, before locking to keep the lock short.
      RawMessage copy(message.begin(), message.end());
      std::lock_guard lock(_recvQueueLocker);
      _recvQueue.push_back(std::move(copy));
    });
    // With a wrong length the start of the next frame is unknown, so the stream cannot be resumed.
    // Messages already handed over stay in the receive queue.
    if (result == FrameCutter::Result::FramingError) {
      log::Error("a frame length out of range");
      log::Error("SplitPackets error.");
      EndFromWorker(c, NetEvent::OnSplitePackageFailed);
      return;
    }
    StartReceive(c);
  } catch (const std::exception& e) {
    // An exception leaving this handler would pass through run() and out of the thread function,
    // which terminates the process.
    log::Error("OnRead Error:{}", e.what());
    EndFromWorker(c, NetEvent::OnDisconnect);
  }
}

} // namespace qb
