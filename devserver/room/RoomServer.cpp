// The room server's public face: starting and stopping the server thread, and the hooks, each handed over to the
// service on that thread.
#include "devserver/room/RoomServer.h"

#include "devserver/room/RoomService.h"
#include "engine/core/Log.h"

#include <stdexcept>

namespace qb::devserver {

// Builds the service without opening a port or a thread; Start does both. The hooks further down
// hand lambdas to the service's Run and capture by reference, which is sound because each call
// returns only once its lambda is done.
RoomServer::RoomServer(RoomServerOptions options, ApprovalVerifier verifier)
    : service_(std::make_unique<RoomService>(std::move(options), std::move(verifier))) {}

RoomServer::~RoomServer() { Stop(); }

// Does nothing while the thread is already running. Listening and the first tick are set up on the
// caller's thread, before the server thread exists, so nothing else touches the service yet. After
// a Stop it can be called again.
void RoomServer::Start() {
  RoomService& s = *service_;
  if (s.thread.joinable()) return;
  // Stop leaves the io context stopped, and run() on a stopped context returns at once, so it is
  // restarted first.
  s.io.restart();
  try {
    s.Listen(s.options.port);
  } catch (const std::system_error& e) {
    s.StopListening();
    throw std::runtime_error(
        fmt::format("room server: cannot listen on {}:{}: {}", s.options.host, s.options.port, e.what()));
  }
  s.StartTicks();
  // The guard keeps run() from returning when nothing is pending, for example while connections
  // are refused and ticks are off.
  s.guard.emplace(asio::make_work_guard(s.io));
  s.thread = std::thread([&s] { s.io.run(); });
  log::Info("room server: listening on {}:{}", s.options.host, s.port);
}

// Does nothing when no thread is running, so the destructor may follow an explicit Stop. It must
// come from another thread, since a thread cannot join itself. Rooms and seats stay in the book
// and are still there after a later Start.
void RoomServer::Stop() {
  RoomService& s = *service_;
  if (!s.thread.joinable()) return;
  // Sockets are closed on the server's thread while it still serves; only then is the loop stopped
  // and joined.
  s.Run([&s] {
    s.StopListening();
    s.CloseAll();
  });
  s.guard.reset();
  s.io.stop();
  s.thread.join();
}

std::uint16_t RoomServer::Port() const { return service_->port; }

void RoomServer::SetGame(std::shared_ptr<RoomGame> game) {
  service_->Run([&] { service_->SetGame(std::move(game)); });
}

void RoomServer::SetSeatingHook(SeatingHook hook) {
  service_->Run([&] { service_->seating = std::move(hook); });
}

void RoomServer::SetChatBanLookup(ChatBanLookup lookup) {
  service_->Run([&] { service_->chatBanEnd = std::move(lookup); });
}

void RoomServer::SetOwnedItemsLookup(OwnedItemsLookup lookup) {
  service_->Run([&] { service_->ownedItems = std::move(lookup); });
}

void RoomServer::ReserveSeat(const std::string& playerId, const std::string& roomId) {
  service_->Run([&] {
    if (!service_->book.Reserve(playerId, roomId))
      log::Warning("room server: too many seat reservations; {} not reserved", log::Escaped(playerId));
  });
}

bool RoomServer::PushGameState(const std::string& roomId, const std::string& json) {
  return service_->Run([&] { return service_->PushGameState(roomId, json); });
}

std::optional<RoomSnapshot> RoomServer::FindRoom(const std::string& roomId) const {
  return service_->Run([&] { return service_->FindRoom(roomId); });
}

std::optional<RoomSnapshot> RoomServer::RoomOfPlayer(const std::string& playerId) const {
  return service_->Run([&]() -> std::optional<RoomSnapshot> {
    const Room* room = service_->book.RoomOfPlayer(playerId);
    if (!room) return std::nullopt;
    return room->Snapshot();
  });
}

std::vector<RoomSnapshot> RoomServer::Rooms() const {
  return service_->Run([&] {
    std::vector<RoomSnapshot> out;
    // Snapshots leave the server's thread, not references, so the caller can read them while the
    // rooms go on changing.
    for (const auto& [id, room] : service_->book.All()) out.push_back(room.Snapshot());
    return out;
  });
}

void RoomServer::Tick() {
  service_->Run([&] { service_->Tick(); });
}

void RoomServer::RecordGameCommands(std::size_t limit) {
  service_->Run([&] {
    // Lowering the limit drops the oldest commands at once: with five kept and a limit of 2, three
    // go. A limit of 0 empties the list, and RoomService::GameCommand then records nothing.
    service_->recordLimit = limit;
    while (service_->recorded.size() > limit) service_->recorded.pop_front();
  });
}

std::vector<RoomServer::GameCommand> RoomServer::GameCommands() const {
  return service_->Run([&] {
    return std::vector<GameCommand>(service_->recorded.begin(), service_->recorded.end());
  });
}

bool RoomServer::SendToPlayer(const std::string& playerId, std::uint32_t msgId, const std::string& payload) {
  return service_->Run([&] {
    auto c = service_->ConnectionOf(playerId);
    return c && c->Send(msgId, payload);
  });
}

bool RoomServer::SendRawToPlayer(const std::string& playerId, std::vector<std::uint8_t> bytes,
                                 std::vector<std::size_t> pieces) {
  return service_->Run([&] {
    auto c = service_->ConnectionOf(playerId);
    if (!c) return false;
    auto parts = std::make_shared<std::deque<std::vector<std::uint8_t>>>();
    std::size_t at = 0;
    for (std::size_t size : pieces) {
      // A size that would run past the end stops the cutting, and the remainder becomes the last
      // piece. Ten bytes with sizes {3, 4} give 3, 4 and 3; with {3, 9} they give 3 and 7.
      if (at + size > bytes.size()) break;
      parts->emplace_back(bytes.begin() + static_cast<std::ptrdiff_t>(at),
                          bytes.begin() + static_cast<std::ptrdiff_t>(at + size));
      at += size;
    }
    if (at < bytes.size()) parts->emplace_back(bytes.begin() + static_cast<std::ptrdiff_t>(at), bytes.end());
    // Each piece a little after the previous, so that the peer reads them apart.
    auto timer = std::make_shared<asio::steady_timer>(service_->io);
    // The function holds itself only weakly, since a strong reference would be a cycle that never
    // frees. The pending wait holds the strong one, so the chain lives until its last piece is
    // sent.
    auto next = std::make_shared<std::function<void()>>();
    *next = [c, parts, timer, weakNext = std::weak_ptr<std::function<void()>>(next)] {
      if (parts->empty() || c->Closed()) return;
      c->SendRaw(std::move(parts->front()));
      parts->pop_front();
      if (parts->empty()) return;
      timer->expires_after(std::chrono::milliseconds(30));
      timer->async_wait([again = weakNext.lock()](std::error_code ec) {
        if (!ec && again) (*again)();
      });
    };
    (*next)();
    // True means that the player had a connection and the sending has begun; later pieces may
    // still be waiting for their timer.
    return true;
  });
}

void RoomServer::SetAnswerHeartbeats(bool answer) {
  service_->Run([&] { service_->answerHeartbeats = answer; });
}

void RoomServer::SetRefusingConnections(bool refusing) {
  service_->Run([&] {
    // Reopening uses the port that was bound, not the one in the options, so with port 0 clients
    // find the server where it was.
    if (refusing) service_->StopListening();
    else if (!service_->Listening()) service_->Listen(service_->port);
  });
}

bool RoomServer::DropPlayerConnection(const std::string& playerId) {
  return service_->Run([&] {
    auto c = service_->ConnectionOf(playerId);
    if (!c) return false;
    c->Close(true);
    return true;
  });
}

std::size_t RoomServer::ConnectionCount() const {
  return service_->Run([&] { return service_->connections.size(); });
}

} // namespace qb::devserver
