// A bare room-protocol peer for tests: the transport, plus frames read and written as (id, JSON text), with
// bounded polling of the real socket. Stands for a second player next to the client under test.
#pragma once

#include "platform/json/Json.h"
#include "room/FrameCutter.h"
#include "room/SocketClient.h"
#include "room/wire/MsgId.h"

#include <nlohmann/json.hpp>

#include <algorithm>
#include <chrono>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

namespace qb::test {

// The room-token check of the tests' room servers: player "uuid-<name>" holds the token "token-uuid-<name>" and
// owns the store id "zelt-<name>".
inline std::optional<std::string> FakeVerifier(std::string_view playerId, std::string_view token) {
  constexpr std::string_view kPrefix = "uuid-";
  if (!playerId.starts_with(kPrefix) || token != "token-" + std::string(playerId)) return std::nullopt;
  return "zelt-" + std::string(playerId.substr(kPrefix.size()));
}

// One frame of the protocol as bytes, and the approval frame of player "<name>" under FakeVerifier's rules, for
// peers that write raw bytes.
inline std::string RoomFrame(MsgId id, const std::string& payload) {
  std::string frame(kFrameHeaderSize + payload.size(), '\0');
  WriteUInt32Le(reinterpret_cast<std::uint8_t*>(frame.data()), static_cast<std::uint32_t>(payload.size()));
  WriteUInt32Le(reinterpret_cast<std::uint8_t*>(frame.data()) + 4, static_cast<std::uint32_t>(id));
  std::copy(payload.begin(), payload.end(), frame.begin() + kFrameHeaderSize);
  return frame;
}
inline std::string ApprovalFrame(const std::string& name) {
  return RoomFrame(MsgId::C2S_Approval, R"({"PlayerId":"uuid-)" + name + R"(","AToken":"token-uuid-)" + name +
                                            R"(","ZeltId":"zelt-)" + name + R"(","version":11,"Nm":")" + name + "\"}");
}

class RoomTestPeer {
public:
  struct Received {
    std::uint32_t id;
    std::string text;
  };

  // Polls `condition` while pumping the socket, for at most `seconds` of wall time (a bound, not a timing).
  bool PollUntil(const std::function<bool()>& condition, double seconds = 5) {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
    while (true) {
      Pump();
      if (condition()) return true;
      if (std::chrono::steady_clock::now() > deadline) return false;
      std::this_thread::yield();
    }
  }

  bool Connect(std::uint16_t port) {
    if (socket.Connect("127.0.0.1", port)) return false;
    return PollUntil([&] { return connected; });
  }

  void Send(MsgId id, const std::string& text) {
    RawMessage message(4 + text.size());
    WriteUInt32Le(message.data(), static_cast<std::uint32_t>(id));
    std::copy(text.begin(), text.end(), message.begin() + 4);
    socket.Send(std::move(message));
    PollUntil([&] { return socket.SendQueue().empty(); }, 2);
  }

  // `avatar` is the profile's "b".
  void Approve(const std::string& playerId, const std::string& token, const std::string& zeltId,
               const std::string& name, const std::string& roomId = "", const std::string& avatar = "") {
    json::Json j = json::Json::object();
    j["PlayerId"] = playerId;
    j["AToken"] = token;
    j["Password"] = 0;
    j["CustomPlayerStatus"] = 0;
    j["CustomProfile"] = "{\"id\":\"" + zeltId + "\",\"c\":100,\"l\":0,\"b\":\"" + avatar + "\",\"p\":null}";
    j["ZeltId"] = zeltId;
    j["version"] = 11;
    j["Nm"] = name;
    j["RoomId"] = roomId;
    Send(MsgId::C2S_Approval, json::Dump(j));
  }

  // The first message with `id` received after `from` (an index into `received`), waiting for it if needed.
  std::optional<Received> WaitFor(MsgId id, std::size_t from = 0, double seconds = 5) {
    std::optional<Received> found;
    PollUntil(
        [&] {
          for (std::size_t i = from; i < received.size(); ++i)
            if (received[i].id == static_cast<std::uint32_t>(id)) {
              found = received[i];
              return true;
            }
          return false;
        },
        seconds);
    return found;
  }
  // Whether a message with `id` arrived at or after index `from`.
  bool Has(MsgId id, std::size_t from = 0) const {
    for (std::size_t i = from; i < received.size(); ++i)
      if (received[i].id == static_cast<std::uint32_t>(id)) return true;
    return false;
  }

  json::Json Json(const Received& r) const {
    json::Json j;
    std::string error;
    json::Parse(r.text, j, error);
    return j;
  }

  void Pump() {
    socket.DoSend();
    for (NetEvent e = socket.GetEvent(); e != NetEvent::None; e = socket.GetEvent()) {
      events.push_back(e);
      if (e == NetEvent::OnConnect) connected = true;
      if (e != NetEvent::OnConnect) connected = false;
    }
    while (auto m = socket.Receive())
      received.push_back({static_cast<std::uint32_t>(ReadInt32Le(m->data())), std::string(m->begin() + 4, m->end())});
  }

  SocketClient socket;
  bool connected = false;
  std::vector<NetEvent> events;
  std::vector<Received> received;
};

} // namespace qb::test
