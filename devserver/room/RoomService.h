// The inside of the room server: the accept loop, the connections, approvals and seating, the rooms, and the game
// host the installed game module talks to. Everything runs on the io_context's one thread; the public RoomServer
// hands its calls over with Run.
#pragma once

#include "devserver/net/Listener.h"
#include "devserver/room/Connection.h"
#include "devserver/room/RoomBook.h"
#include "devserver/room/RoomServer.h"
#include "room/wire/MsgId.h"

#include <asio.hpp>

#include <deque>
#include <future>
#include <optional>
#include <set>
#include <thread>

namespace qb::devserver {

class RoomService final : public ConnectionEvents, public RoomGameHost {
public:
  RoomService(RoomServerOptions options, ApprovalVerifier verifier);

  // Runs `f` on the server thread and waits for it; runs inline when the server is not running or on its thread.
  template <class F> auto Run(F&& f) -> decltype(f()) {
    if (!thread.joinable() || thread.get_id() == std::this_thread::get_id()) return f();
    std::packaged_task<decltype(f())()> task(std::forward<F>(f));
    auto future = task.get_future();
    asio::post(io, [&task] { task(); });
    return future.get();
  }

  void Listen(std::uint16_t onPort);
  void StopListening();
  bool Listening() const { return listener_.IsOpen(); }
  void CloseAll();
  void StartTicks();
  void Tick();
  void SetGame(std::shared_ptr<RoomGame> module);

  // ConnectionEvents
  void OnMessage(const std::shared_ptr<Connection>& connection, std::uint32_t id, std::string_view payload) override;
  void OnClosed(const std::shared_ptr<Connection>& connection, bool announce) override;
  std::span<std::uint8_t> Scratch() override { return scratch_; }

  // RoomGameHost
  bool PushGameState(const std::string& roomId, const std::string& json) override;
  bool SendGameMessage(const std::string& roomId, const std::string& playerId, const std::string& json) override;
  std::optional<RoomSnapshot> FindRoom(const std::string& roomId) const override;
  std::int64_t NowMs() const override;

  // For the message functions.
  void Approve(const std::shared_ptr<Connection>& connection, const json::Json& approval);
  // The room the connection speaks for a seat in, or nullptr.
  Room* SeatedRoom(const Connection& connection);
  void ToPlayers(Room& room, MsgId id, const std::string& payload, const std::string& except = {});
  void Notice(Connection& connection, const std::string& text);
  void Refuse(const Connection& connection, std::string_view what);
  void RoomChanged(Room& room);
  // The connection's player gives up the seat (C2S_LeaveRoom).
  void Leave(Room& room, const std::shared_ptr<Connection>& connection);
  // The owner removes `target` (C2S_RemovePlayer).
  void Remove(Room& room, const std::string& target);
  void Dismiss(Room& room);
  void ReadyChanged(Room& room, const std::string& playerId, bool ready);
  // The game message a player sent (C2S_GameMsg); `command` is its parsed value.
  void GameCommand(Room& room, Connection& connection, const json::Json& command, std::string_view text);
  std::string CurrentState(Room& room, const std::string& playerId);
  std::shared_ptr<Connection> ConnectionOf(const std::string& playerId);
  // The room profile the player sent, with every item its avatar wears that the player does not own taken off.
  std::string OwnedLookOnly(const std::string& playerId, const std::string& profile);

  RoomServerOptions options;
  ApprovalVerifier verifier;
  asio::io_context io;
  std::optional<asio::executor_work_guard<asio::io_context::executor_type>> guard;
  std::thread thread;
  std::uint16_t port = 0;
  bool answerHeartbeats = true;
  SeatingHook seating;
  ChatBanLookup chatBanEnd;
  OwnedItemsLookup ownedItems;
  RoomBook book;
  std::set<std::shared_ptr<Connection>> connections;
  std::size_t recordLimit = 0;
  std::deque<RoomServer::GameCommand> recorded;

private:
  void Admit(asio::ip::tcp::socket socket);
  void CloseRoom(const std::string& roomId);
  std::size_t Unapproved() const;

  Listener listener_;
  asio::steady_timer ticks_;
  bool overUnapproved_ = false;
  std::shared_ptr<RoomGame> game_;
  std::vector<std::uint8_t> scratch_;
};

// Handles one client message: the handler of its id, with the connection's room and seat when it needs them.
void HandleRoomMessage(RoomService& service, const std::shared_ptr<Connection>& connection, std::uint32_t id,
                       std::string_view payload);

} // namespace qb::devserver
