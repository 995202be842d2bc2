// The room cloud functions over the room directory.
#include "devserver/cloud/RoomFunctions.h"

#include "devserver/cloud/CloudBackend.h"
#include "devserver/cloud/FunctionArguments.h"
#include "engine/core/Log.h"
#include "platform/json/JsonRecord.h"

#include <random>

namespace qb::devserver {

namespace {

// Answers four room calls with JSON text, using the shared room directory. A handler reads its
// arguments first and refuses bad ones before it touches the directory. Creating, searching and
// random joining make a reservation under the caller's id and then reply with the server's
// address. Listing reserves nothing: it filters the rooms, skips to the cursor and packs each room
// into one text value. The directory is held by reference, so it must outlive this object.
constexpr std::size_t kMaxRoomId = 32;
constexpr std::size_t kMaxDeviceText = 128;

// A room a player may walk into: public, open for joining, with someone in it and a free seat.
bool Joinable(const ListedRoom& r) {
  // Reserved seats count as taken: with maxPlayers 8, 5 players and 3 reservations the sum is 8,
  // so the room is not offered.
  return !r.isPrivate && !r.inBattle && r.players > 0 && r.players + r.reserved < r.maxPlayers;
}

// Hands back the raw settings text and fills `parsed` on the side. Empty, unreadable or non-object
// text leaves `parsed` an empty object, so callers can use find() on it without checking, while
// the returned text stays as it was.
std::string Settings(const ListedRoom& r, json::Json& parsed) {
  std::string error;
  if (r.customProperties.empty() || !json::Parse(r.customProperties, parsed, error) || !parsed.is_object())
    parsed = json::Json::object();
  return r.customProperties;
}

std::string Without(std::string text, char c) {
  std::erase(text, c);
  return text;
}

} // namespace

RoomFunctions::RoomFunctions(RoomDirectory& rooms, std::function<std::size_t(std::size_t)> pick)
    : rooms_(rooms), pick_(std::move(pick)) {
  // The engine sits behind a shared_ptr because the lambda is not mutable, and so that copies of
  // the function advance one sequence. n must be at least 1, since n - 1 would wrap at 0;
  // RandomJoin asks only while candidates remain.
  if (!pick_) {
    pick_ = [engine = std::make_shared<std::mt19937_64>(std::random_device{}())](std::size_t n) {
      return static_cast<std::size_t>(std::uniform_int_distribution<std::size_t>(0, n - 1)(*engine));
    };
  }
}

// The handlers capture `this`, so this object must stay alive as long as the backend can call
// them.
void RoomFunctions::Register(CloudBackend& backend) {
  backend.RegisterFunction("cl_createRoom_uos", [this](const std::string& z, const std::string& a) { return CreateRoom(z, a); });
  backend.RegisterFunction("cl_roomSearchV2", [this](const std::string& z, const std::string& a) { return SearchRoom(z, a); });
  backend.RegisterFunction("cl_roomRandomJoinV2", [this](const std::string& z, const std::string& a) { return RandomJoin(z, a); });
  backend.RegisterFunction("cl_roomListV2", [this](const std::string& z, const std::string& a) { return RoomList(z, a); });
}

// The reply carries no room id or seat: the reservation made beforehand under the player's id is
// what ties the player to a room. The port is sent as text.
std::string RoomFunctions::Address() const {
  json::Json body = json::Json::object();
  body["ip"] = rooms_.Host();
  body["port"] = std::to_string(rooms_.Port());
  return Granted(body);
}

std::string RoomFunctions::CreateRoom(const std::string& zeltId, const std::string& argument) {
  FunctionArguments args(argument);
  // Neither value is kept; they are read so that the Ok() check below covers them.
  args.String("device", kMaxDeviceText);
  args.String("date", kMaxDeviceText);
  if (!args.Ok()) return Refused(args.Error());
  // Capacity, privacy and settings come from the owner's first settings message.
  const std::string roomId = rooms_.ReserveNewRoom(zeltId);
  log::Info("room functions: {} creates room {}", log::Escaped(zeltId), roomId);
  return Address();
}

std::string RoomFunctions::SearchRoom(const std::string& zeltId, const std::string& argument) {
  FunctionArguments args(argument);
  const std::string roomId = args.String("roomId", kMaxRoomId);
  if (!args.Ok()) return Refused(args.Error());
  // Privacy plays no part here, so a private room can be entered by its number.
  switch (rooms_.Reserve(zeltId, roomId)) {
  case ReserveResult::Reserved: return Address();
  case ReserveResult::NoSuchRoom: return Refused("没有找到房间" + roomId);
  case ReserveResult::Full: return Refused("房间已满");
  case ReserveResult::InBattle: return Refused("房间正在游戏中");
  }
  return Refused("没有找到房间" + roomId);
}

std::string RoomFunctions::RandomJoin(const std::string& zeltId, const std::string& argument) {
  FunctionArguments args(argument);
  // A readable but different cmd gets its own message; an argument that failed to read falls
  // through to the next line, which reports the reader's error.
  if (args.String("cmd", 16) != "rjoin" && args.Ok()) return Refused("参数错误: cmd");
  if (!args.Ok()) return Refused(args.Error());
  std::vector<ListedRoom> candidates;
  for (ListedRoom& room : rooms_.Rooms())
    if (Joinable(room)) candidates.push_back(std::move(room));
  // A pick can lose its seat to a racing join between the listing and the reservation: try the others.
  while (!candidates.empty()) {
    // The remainder keeps the index in range even when a supplied pick function returns n or more.
    const std::size_t at = pick_(candidates.size()) % candidates.size();
    if (rooms_.Reserve(zeltId, candidates[at].id) == ReserveResult::Reserved) return Address();
    // Dropping the refused room shortens the list on each pass, so the loop ends after at most one
    // attempt per candidate.
    candidates.erase(candidates.begin() + static_cast<std::ptrdiff_t>(at));
  }
  // The game then makes a public room of 8 with settings of its own.
  return Refused("没有可以加入的房间");
}

std::string RoomFunctions::RoomList(const std::string&, const std::string& argument) {
  FunctionArguments args(argument);
  const std::int64_t cursor = args.DecimalString("cursor", 0, INT32_MAX);
  const std::int64_t status = args.DecimalString("statusFilter", 0, INT32_MAX);
  const std::int64_t mode = args.DecimalString("modeFilter", 0, INT32_MAX);
  if (!args.Ok()) return Refused(args.Error());
  const std::string host = rooms_.Host();
  const std::uint16_t port = rooms_.Port();
  json::Json page = json::Json::object();
  std::int64_t index = 0;
  for (const ListedRoom& room : rooms_.Rooms()) {
    if (room.isPrivate || !PassesFilters(room, status, mode)) continue;
    // The cursor counts rooms that pass the filters, not all rooms. With 30 matches and cursor 12,
    // the first 12 are skipped, the page takes positions 12 to 23, and index stops at 24, which
    // becomes nextCursor. A cursor past the end gives an empty page.
    if (index++ < cursor) continue;
    page[room.id] = ListValue(room, host, port);
    if (page.size() == kPageSize) break;
  }
  json::Json body = json::Json::object();
  body["rooms"] = std::move(page);
  body["nextCursor"] = std::to_string(std::min<std::int64_t>(index, INT32_MAX));
  return Granted(body);
}

bool RoomFunctions::PassesFilters(const ListedRoom& room, std::int64_t statusFilter, std::int64_t modeFilter) {
  if (statusFilter == 1 && room.inBattle) return false;
  if (statusFilter == 2 && !room.inBattle) return false;
  // The filter is shifted by one so that 0 can mean no filter: 3 selects mode 2. A room with a
  // missing or non-integer mode counts as mode 0 and so matches filter 1.
  if (modeFilter > 0) {
    json::Json settings;
    Settings(room, settings);
    const auto it = settings.find("mode");
    const std::int64_t roomMode = it != settings.end() && it->is_number_integer() ? it->get<std::int64_t>() : 0;
    if (roomMode != modeFilter - 1) return false;
  }
  return true;
}

std::string RoomFunctions::ListValue(const ListedRoom& room, const std::string& host, std::uint16_t port) {
  json::Json settings;
  std::string text = Settings(room, settings);
  std::string words;
  if (const auto it = settings.find("dictName"); it != settings.end() && it->is_string()) words = it->get<std::string>();
  // "|" can only stand inside a JSON string, where \u007c reads the same.
  std::string escaped;
  for (const char c : text) {
    if (c == '|') escaped += "\\u007c";
    else escaped += c;
  }
  // Settings stay whole in the last field with their bars escaped, while the other text fields
  // lose theirs, so splitting on the bar yields exactly ten parts.
  return fmt::format("{}|{}|{}|{}|{}|{}|{}|{}|{}|{}", Without(room.id, '|'), Without(host, '|'), port,
                     room.inBattle ? 1 : 0, Without(room.owner, '|'), room.maxPlayers, room.players,
                     room.isPrivate ? "True" : "False", Without(words, '|'), escaped);
}

} // namespace qb::devserver
