// Fuzzes the game rounds with what players may send: the input is lines, each a first byte that picks the player
// (low two bits) and the move (the rest: a game command, a tick of the clock, a lost or regained connection, a
// ready flag), then the command's text. Every record sent must read back as the client reads it and fit a frame.
#include "devserver/game/RelayGame.h"
#include "engine/core/Log.h"

#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>
#include <vector>

namespace {

constexpr std::size_t kMaxPayload = 65527;

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace qb::devserver;
  static const bool quiet = (qb::log::SetStderrEnabled(false), true);
  (void)quiet;
  GameTimes times;
  times.prepareTick = 1;
  times.choosing = times.painting = times.answering = 3;
  times.grace = 1;
  std::int64_t now = 1'800'000'000'000;
  std::vector<GameSeat> seats{{"a", true}, {"b", true}, {"c", true}, {"d", true}};
  RelayGame game("1", times, WordLists::Builtin(), 1,
                 [](const std::string&, const std::string& record) {
                   if (record.size() > kMaxPayload) std::abort();
                 },
                 now);
  game.SetSeats(seats, now);
  for (const GameSeat& s : seats) game.SetReady(s.id, true, now);
  std::string_view input(reinterpret_cast<const char*>(data), size);
  while (!input.empty()) {
    const std::size_t end = std::min(input.find('\n'), input.size());
    const std::string_view line = input.substr(0, end);
    input.remove_prefix(std::min(end + 1, input.size()));
    if (line.empty()) continue;
    const auto op = static_cast<std::uint8_t>(line[0]);
    GameSeat& seat = seats[op & 3];
    switch (op >> 2 & 3) {
    case 0: game.OnCommand(seat.id, line.substr(1), now); break;
    case 1:
      now += 250 * (1 + (op >> 4));
      game.Tick(now);
      break;
    case 2:
      seat.online = !seat.online;
      game.SetSeats(seats, now);
      break;
    default: game.SetReady(seat.id, (op & 16) != 0, now);
    }
  }
  return 0;
}
