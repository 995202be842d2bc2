// Room-protocol peers for the benchmarks that play whole games against a room server on loopback, many of them
// driven by one thread through poll(): each approves as player "uuid-<name>" (the benchmarks' verifier accepts
// token "token-uuid-<name>" for store id "zelt-<name>"), sets itself ready, picks the first word, hands in one
// drawing chunk, answers, and goes back to the room at the ranking, and sends a heartbeat every few seconds as the
// client does (a server closes a silent connection). A bot has played its game once it sees the waiting stage
// again after the game.
#pragma once

#include "game/PaintData.h"
#include "room/wire/FrameBytes.h"
#include "room/wire/MsgId.h"

#include <nlohmann/json.hpp>

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace qb::bench {

// The room-token check of the benchmarks' servers (the tests' rule).
inline std::optional<std::string> BotVerifier(std::string_view playerId, std::string_view token) {
  constexpr std::string_view kPrefix = "uuid-";
  if (!playerId.starts_with(kPrefix) || token != "token-" + std::string(playerId)) return std::nullopt;
  return "zelt-" + std::string(playerId.substr(kPrefix.size()));
}

// One drawing chunk of a short stroke, as a "PT" carries it.
inline std::string BotDrawing() {
  PaintData chunk;
  LineData line;
  line.width = 20;
  line.colorR = line.colorG = line.colorB = 40;
  line.count = 30;
  chunk.lineData.push_back(line);
  for (int i = 0; i < 30; ++i)
    chunk.positions.push_back({static_cast<std::uint8_t>(60 + 4 * i), static_cast<std::uint8_t>(128 + (i % 7) * 6)});
  return chunk.ToJson();
}

class RoomBots {
public:
  RoomBots() : drawing_(BotDrawing()) {}
  ~RoomBots() {
    for (Bot& bot : bots_)
      if (bot.fd >= 0) ::close(bot.fd);
  }
  RoomBots(const RoomBots&) = delete;
  RoomBots& operator=(const RoomBots&) = delete;

  // Connects bot "<name>" to the room server at 127.0.0.1:port and queues its approval with the room profile
  // `profile` (JSON text; none when empty); false when it cannot.
  bool Add(const std::string& name, std::uint16_t port, const std::string& profile = "") {
    const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
    if (fd < 0) return false;
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(port);
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    if (::connect(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address) != 0) {
      ::close(fd);
      return false;
    }
    const int one = 1;
    ::setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &one, sizeof one);
    ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) | O_NONBLOCK);
    Bot& bot = bots_.emplace_back();
    bot.fd = fd;
    nlohmann::json approval = {{"PlayerId", "uuid-" + name}, {"AToken", "token-uuid-" + name},
                               {"ZeltId", "zelt-" + name}, {"version", 11}, {"Nm", name}};
    if (!profile.empty()) approval["CustomProfile"] = profile;
    Queue(bot, MsgId::C2S_Approval, approval.dump());
    return true;
  }

  // One pass over every bot: waits at most `timeoutMs` for a socket to be ready, then reads what came, answers
  // the records and writes what is queued.
  void Pump(int timeoutMs) {
    const auto now = std::chrono::steady_clock::now();
    if (now - lastHeartbeat_ > kHeartbeatInterval) {
      lastHeartbeat_ = now;
      for (Bot& bot : bots_) Queue(bot, MsgId::C2S_HB, "");
    }
    polls_.clear();
    for (const Bot& bot : bots_)
      polls_.push_back({bot.fd, static_cast<short>(POLLIN | (bot.out.empty() ? 0 : POLLOUT)), 0});
    if (::poll(polls_.data(), polls_.size(), timeoutMs) <= 0) return;
    for (std::size_t i = 0; i < bots_.size(); ++i) {
      Bot& bot = bots_[i];
      if (polls_[i].revents & (POLLIN | POLLHUP | POLLERR)) Read(bot);
      if (!bot.out.empty()) Write(bot);
    }
  }

  // Bots that have played a game to its end and are back in the waiting stage.
  std::size_t Finished() const {
    std::size_t n = 0;
    for (const Bot& bot : bots_) n += bot.finished;
    return n;
  }
  std::size_t Size() const { return bots_.size(); }
  // Game-state records received by all bots.
  std::uint64_t Records() const { return records_; }

private:
  struct Bot {
    int fd = -1;
    std::string in, out;
    std::int64_t lastStart = -1;
    bool readied = false, played = false, finished = false;
  };

  static void Queue(Bot& bot, MsgId id, const std::string& payload) {
    std::uint8_t header[kFrameHeaderSize];
    WriteUInt32Le(header, static_cast<std::uint32_t>(payload.size()));
    WriteUInt32Le(header + 4, static_cast<std::uint32_t>(id));
    bot.out.append(reinterpret_cast<const char*>(header), kFrameHeaderSize);
    bot.out += payload;
  }
  void Command(Bot& bot, const nlohmann::json& command) { Queue(bot, MsgId::C2S_GameMsg, command.dump()); }

  void Read(Bot& bot) {
    char buffer[65536];
    for (;;) {
      const ssize_t n = ::recv(bot.fd, buffer, sizeof buffer, 0);
      if (n <= 0) break;
      bot.in.append(buffer, static_cast<std::size_t>(n));
    }
    std::size_t at = 0;
    while (bot.in.size() - at >= kFrameHeaderSize) {
      const auto* header = reinterpret_cast<const std::uint8_t*>(bot.in.data() + at);
      const std::uint32_t length = ReadUInt32Le(header);
      const std::uint32_t id = ReadUInt32Le(header + 4);
      if (bot.in.size() - at - kFrameHeaderSize < length) break;
      OnMessage(bot, id, std::string_view(bot.in).substr(at + kFrameHeaderSize, length));
      at += kFrameHeaderSize + length;
    }
    bot.in.erase(0, at);
  }

  void Write(Bot& bot) {
    const ssize_t n = ::send(bot.fd, bot.out.data(), bot.out.size(), MSG_NOSIGNAL);
    if (n > 0) bot.out.erase(0, static_cast<std::size_t>(n));
  }

  void OnMessage(Bot& bot, std::uint32_t id, std::string_view payload) {
    if (id == static_cast<std::uint32_t>(MsgId::S2C_JoinRoom) && !bot.readied) {
      bot.readied = true;
      Queue(bot, MsgId::C2S_Ready, R"({"IsReady":true})");
      return;
    }
    if (id != static_cast<std::uint32_t>(MsgId::S2C_GameMsg)) return;
    ++records_;
    const nlohmann::json record = nlohmann::json::parse(payload, nullptr, false);
    if (!record.is_object() || !record.contains("Stage")) return; // vote updates, picture answers
    const std::int64_t start = record.value("StartServerUTC", std::int64_t{0});
    if (start == bot.lastStart) return;
    bot.lastStart = start;
    const int stage = record.value("Stage", 0);
    const int round = record.value("NowRound", 0);
    switch (stage) {
    case 0:
      if (bot.played) bot.finished = true;
      break;
    case 2:
      bot.played = true;
      Command(bot, {{"cmd", "CW"}, {"index", 0}});
      break;
    case 3: Command(bot, {{"cmd", "PT"}, {"round", round}, {"paint", drawing_}, {"isFinal", true}}); break;
    case 4: Command(bot, {{"cmd", "AS"}, {"round", round}, {"answer", "猜"}}); break;
    case 9: Command(bot, {{"cmd", "CF"}}); break;
    default: break;
    }
  }

  static constexpr std::chrono::seconds kHeartbeatInterval{5};

  std::string drawing_;
  std::chrono::steady_clock::time_point lastHeartbeat_ = std::chrono::steady_clock::now();
  std::vector<Bot> bots_;
  std::vector<pollfd> polls_;
  std::uint64_t records_ = 0;
};

} // namespace qb::bench
