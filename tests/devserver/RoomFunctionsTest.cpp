// The room cloud functions over a scripted room directory: argument checks, the ten-field list values with both
// filters and paging, search by number with its refusals, random join among joinable public rooms, and the
// reservation table they hand seats out through.
#include "devserver/cloud/RoomFunctions.h"
#include "devserver/room/ReservedSeating.h"
#include "devserver/room/SeatReservations.h"
#include "platform/json/JsonRecord.h"
#include "tests/support/CapturingLogSink.h"

#include <gtest/gtest.h>

namespace qb::devserver {
namespace {

// Stands in for the running room server. Tests fill `rooms` by hand and read `reserved` and `made`
// to see what the functions did, or that they did nothing.
class FakeDirectory : public RoomDirectory {
public:
  std::vector<ListedRoom> rooms;
  std::vector<std::string> reserved; // "player>room"
  int made = 0;

  std::vector<ListedRoom> Rooms() const override { return rooms; }
  // Battle is tested before capacity, so a full room in battle answers InBattle. Held seats count
  // like taken ones: with 3 seated and 4 reserved of 8 one more call succeeds, and the next is
  // told Full.
  ReserveResult Reserve(const std::string& playerId, const std::string& roomId) override {
    for (ListedRoom& r : rooms) {
      if (r.id != roomId) continue;
      if (r.inBattle) return ReserveResult::InBattle;
      if (r.players + r.reserved >= r.maxPlayers) return ReserveResult::Full;
      ++r.reserved;
      reserved.push_back(playerId + ">" + roomId);
      return ReserveResult::Reserved;
    }
    return ReserveResult::NoSuchRoom;
  }
  // Numbers the rooms 900000001, 900000002 and so on. The new room is not added to `rooms`, so it
  // is neither listed nor found by a search.
  std::string ReserveNewRoom(const std::string& playerId) override {
    const std::string id = "90000000" + std::to_string(++made);
    reserved.push_back(playerId + ">" + id);
    return id;
  }
  std::string Host() const override { return "127.0.0.1"; }
  std::uint16_t Port() const override { return 4242; }
};

// A parse error is recorded without ending the test, because ASSERT cannot be used in a function
// that returns a value.
json::Json Parse(const std::string& text) {
  json::Json j;
  std::string error;
  EXPECT_TRUE(json::Parse(text, j, error)) << error;
  return j;
}

// The owner's name is built from the number of players, so a room with 2 players belongs to
// "owner-2"; the list test relies on this. No seat is reserved at first.
ListedRoom Room(std::string id, int players, int max = 8, bool inBattle = false, bool isPrivate = false,
                std::string props = R"({"paintTime":80,"dictName":"动物#水果","mode":0})") {
  return ListedRoom{std::move(id), "owner-" + std::to_string(players), max, players, 0, isPrivate, inBattle, std::move(props)};
}

class RoomFunctionsTest : public ::testing::Test {
protected:
  RoomFunctionsTest() { log::SetStderrEnabled(false); }
  ~RoomFunctionsTest() override { log::SetStderrEnabled(true); }
  test::CapturingLogSink sink;
  FakeDirectory directory;
  // The index the next random pick returns. The picker ignores the number of candidates it is
  // given, so a test must set a value that is in range for its rooms.
  std::size_t nextPick = 0;
  // Keeps a reference to the directory and reads nextPick through `this`, so it is declared after
  // both.
  RoomFunctions functions{directory, [this](std::size_t) { return nextPick; }};
};

TEST_F(RoomFunctionsTest, BadArgumentsAreRefusedWithAMessage) {
  struct Case {
    const char* name;
    // All four functions share this signature, which lets a single table drive them through a
    // member pointer.
    std::string (RoomFunctions::*function)(const std::string&, const std::string&);
    std::string argument;
  };
  // Far longer than any real date or room number, to show that length is checked as well as type.
  const std::string huge(100000, '1');
  const Case cases[] = {
      {"create without an argument", &RoomFunctions::CreateRoom, ""},
      {"create with a number for device", &RoomFunctions::CreateRoom, R"({"device":1,"date":"d"})"},
      {"create with a huge date", &RoomFunctions::CreateRoom, R"({"device":"d","date":")" + huge + "\"}"},
      {"search without roomId", &RoomFunctions::SearchRoom, R"({})"},
      {"search with a huge roomId", &RoomFunctions::SearchRoom, R"({"roomId":")" + huge + "\"}"},
      {"search with an array", &RoomFunctions::SearchRoom, R"([1])"},
      {"random join with another command", &RoomFunctions::RandomJoin, R"({"cmd":"join"})"},
      {"random join with no JSON", &RoomFunctions::RandomJoin, "{oops"},
      {"list with a number cursor", &RoomFunctions::RoomList, R"({"cursor":0,"statusFilter":"0","modeFilter":"0"})"},
      {"list with a negative cursor", &RoomFunctions::RoomList, R"({"cursor":"-1","statusFilter":"0","modeFilter":"0"})"},
      {"list with a text filter", &RoomFunctions::RoomList, R"({"cursor":"0","statusFilter":"a","modeFilter":"0"})"},
      {"list without modeFilter", &RoomFunctions::RoomList, R"({"cursor":"0","statusFilter":"0"})"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const json::Json reply = Parse((functions.*c.function)("p1", c.argument));
    EXPECT_EQ(reply["suc"], false);
    EXPECT_FALSE(reply["msg"].get<std::string>().empty());
  }
  // A refusal must come before any effect: after all the bad calls no seat is held and no room was
  // made.
  EXPECT_TRUE(directory.reserved.empty());
  EXPECT_EQ(directory.made, 0);
}

TEST_F(RoomFunctionsTest, CreateReservesANewRoomAndAnswersTheAddress) {
  const json::Json reply = Parse(functions.CreateRoom("p1", R"({"device":"abc","date":"2026-01-01 00:00:00"})"));
  // The whole text is compared, so the order of the fields counts, and so does the port being a
  // string.
  EXPECT_EQ(json::Dump(reply), R"({"suc":true,"ip":"127.0.0.1","port":"4242"})");
  EXPECT_EQ(directory.reserved, (std::vector<std::string>{"p1>900000001"}));
}

TEST_F(RoomFunctionsTest, SearchReservesOrSaysWhy) {
  // One room for each outcome: free, full, in battle, and private with seats left. The fifth case
  // asks for a number that is not in the list.
  directory.rooms = {Room("100000001", 2), Room("100000002", 8), Room("100000003", 2, 8, true),
                     Room("100000004", 1, 4, false, true)};
  struct Case {
    const char* roomId;
    bool suc;
    const char* msg;
  };
  const Case cases[] = {
      {"100000001", true, ""},
      {"100000002", false, "房间已满"},
      {"100000003", false, "房间正在游戏中"},
      {"100000004", true, ""}, // private rooms are reached by number
      {"999999999", false, "没有找到房间999999999"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.roomId);
    const json::Json reply = Parse(functions.SearchRoom("p1", std::string(R"({"roomId":")") + c.roomId + "\"}"));
    EXPECT_EQ(reply["suc"], c.suc);
    if (!c.suc) {
      EXPECT_EQ(reply["msg"], c.msg);
    } else {
      EXPECT_EQ(reply["port"], "4242");
    }
  }
  // Only the two successes left a reservation, in the order of the calls.
  EXPECT_EQ(directory.reserved, (std::vector<std::string>{"p1>100000001", "p1>100000004"}));
}

TEST_F(RoomFunctionsTest, RandomJoinPicksAJoinablePublicRoomOrRefuses) {
  // Four rooms are ruled out for a reason each: 1 has nobody in it, 2 is in battle, 3 is private
  // and 4 is full. That leaves 5 and 6, at indexes 4 and 5 of the vector.
  directory.rooms = {Room("1", 0), Room("2", 2, 8, true), Room("3", 1, 4, false, true), Room("4", 4, 4),
                     Room("5", 3), Room("6", 1)};
  directory.rooms[4].reserved = 4; // 3 seated + 4 reserved of 8: one seat left
  nextPick = 1;                    // of the candidates 5 and 6
  EXPECT_EQ(Parse(functions.RandomJoin("p1", R"({"cmd":"rjoin"})"))["suc"], true);
  EXPECT_EQ(directory.reserved.back(), "p1>6");
  // Room 5 is first among the candidates and gets its last seat taken here, 3 seated and 5
  // reserved of 8.
  nextPick = 0;
  EXPECT_EQ(Parse(functions.RandomJoin("p2", R"({"cmd":"rjoin"})"))["suc"], true);
  EXPECT_EQ(directory.reserved.back(), "p2>5");
  // Room 5 is full now; once room 6 is too, nothing fits: refused, and no seat is handed out.
  directory.rooms[5].players = 8;
  // Room 1 still has all its seats free, yet the call is refused, so an empty room does not count
  // as joinable.
  const json::Json none = Parse(functions.RandomJoin("p3", R"({"cmd":"rjoin"})"));
  EXPECT_EQ(none["suc"], false);
  EXPECT_EQ(none["msg"], "没有可以加入的房间");
  EXPECT_EQ(directory.reserved.size(), 2u);
  EXPECT_EQ(directory.made, 0);
}

TEST_F(RoomFunctionsTest, ListPagesPublicRoomsWithBothFilters) {
  // Odd numbers are in battle, which gives 8 waiting rooms and 7 in battle. With the mode 1 room
  // below there are 9 waiting and 16 public rooms in all, the numbers behind the page sizes and
  // the case table.
  for (int i = 0; i < 15; ++i) directory.rooms.push_back(Room(std::to_string(100000000 + i), 1 + i % 3, 8, i % 2 == 1));
  directory.rooms.push_back(Room("200000000", 1, 8, false, true));                                // private: never listed
  directory.rooms.push_back(Room("300000000", 2, 8, false, false, R"({"dictName":"a|b","mode":1})")); // mode 1
  const auto list = [&](const char* cursor, int status, int mode) {
    return Parse(functions.RoomList("p1", fmt::format(R"({{"cursor":"{}","statusFilter":"{}","modeFilter":"{}"}})",
                                                      cursor, status, mode)));
  };
  json::Json first = list("0", 0, 0);
  ASSERT_EQ(first["suc"], true);
  ASSERT_EQ(first["rooms"].size(), RoomFunctions::kPageSize);
  EXPECT_EQ(first["rooms"].begin().key(), "100000000");
  // The ten fields are id, host, port, battle flag, owner, seats, players, private flag,
  // dictionary name and the raw properties.
  EXPECT_EQ(first["rooms"]["100000001"], R"(100000001|127.0.0.1|4242|1|owner-2|8|2|False|动物#水果|{"paintTime":80,"dictName":"动物#水果","mode":0})");
  // The cursor is the position to go on from: 12 rooms on the first page, so the next starts at 12
  // and holds the other 4 of the 16.
  EXPECT_EQ(first["nextCursor"], "12");
  json::Json second = list("12", 0, 0);
  EXPECT_EQ(second["rooms"].size(), 4u);
  EXPECT_EQ(second["rooms"]["300000000"], R"(300000000|127.0.0.1|4242|0|owner-2|8|2|False|ab|{"dictName":"a\u007cb","mode":1})");
  // A cursor past the end is no error; it gives an empty page.
  EXPECT_EQ(list("99", 0, 0)["rooms"].size(), 0u);

  struct Case {
    int status, mode;
    std::size_t count;
  };
  // Filter 0 lets everything through. Status 1 means waiting and 2 in battle; the mode filter is
  // one above the room's mode, so 1 finds the 15 rooms of mode 0 and 2 finds the single room of
  // mode 1. That room is waiting, hence no match for the last case.
  const Case cases[] = {{1, 0, 9}, {2, 0, 7}, {0, 2, 1}, {0, 1, 15}, {2, 2, 0}};
  for (const Case& c : cases) {
    SCOPED_TRACE(fmt::format("status {} mode {}", c.status, c.mode));
    std::size_t total = 0;
    std::string cursor = "0";
    // The limit of five pages ends the loop even if the cursor stopped moving; the total would
    // then come out wrong instead of the test hanging.
    for (int page = 0; page < 5; ++page) {
      json::Json reply = list(cursor.c_str(), c.status, c.mode);
      total += reply["rooms"].size();
      for (auto it = reply["rooms"].begin(); it != reply["rooms"].end(); ++it) {
        // The battle flag follows the port, so the search includes the port. A plain "|1|" could
        // also match the player count.
        const bool inBattle = it.value().get<std::string>().find("|4242|1|") != std::string::npos;
        EXPECT_TRUE(c.status == 0 || inBattle == (c.status == 2));
      }
      if (reply["rooms"].empty()) break;
      cursor = reply["nextCursor"].get<std::string>();
    }
    EXPECT_EQ(total, c.count);
  }
}

TEST(SeatReservations, HoldForAShortTimeOnePerPlayerAndBounded) {
  using namespace std::chrono_literals;
  // Every call is given its time, so the test steps through the seconds without sleeping.
  const SeatReservations::Clock::time_point t0{};
  SeatReservations seats(30s);
  seats.Reserve("a", "r1", t0);
  seats.Reserve("b", "r1", t0 + 10s);
  seats.Reserve("a", "r2", t0 + 20s); // replaces a's seat in r1
  EXPECT_EQ(seats.HeldFor("r1", t0 + 20s), 1);
  // The third argument leaves one player out of the count. The only seat held in r2 is a's own, so
  // nothing remains for others.
  EXPECT_EQ(seats.HeldFor("r2", t0 + 20s, "a"), 0);
  // b reserved at 10 s for 30 s, and at exactly 40 s the seat is already gone: the end itself no
  // longer counts.
  EXPECT_EQ(seats.HeldFor("r1", t0 + 40s), 0); // b's ran out
  EXPECT_EQ(seats.Take("b", t0 + 40s), std::nullopt);
  // The replacement at 20 s started a new 30 s, so a's seat is still good at 49 s.
  EXPECT_EQ(seats.Take("a", t0 + 49s), "r2");
  EXPECT_EQ(seats.Take("a", t0 + 49s), std::nullopt); // taken once
  // Ten more than the table holds, a millisecond apart so that each has a different end and the
  // order of eviction is clear.
  for (std::size_t i = 0; i < SeatReservations::kMaxReservations + 10; ++i)
    seats.Reserve("p" + std::to_string(i), "r", t0 + 50s + std::chrono::milliseconds(i));
  EXPECT_EQ(seats.Size(), SeatReservations::kMaxReservations);
  // p0's seat would have lasted until 80 s, so at 51 s it can only be missing because it was
  // pushed out, not because it ran out.
  EXPECT_EQ(seats.Take("p0", t0 + 51s), std::nullopt); // the soonest to end went first
}

TEST(ReservedSeating, SeatsAConnectionOnlyByItsReservation) {
  // The server is never started and no connection is made; Seat() is called directly, so the
  // verifier has nothing to do.
  RoomServer server({"127.0.0.1", 0}, [](std::string_view, std::string_view) { return std::optional<std::string>(); });
  ReservedSeating seating(server, "127.0.0.1");
  EXPECT_EQ(seating.Reserve("a", "123456789"), ReserveResult::NoSuchRoom);
  // Gives out a room number before the room exists and holds it for a, which the next checks
  // follow from the empty list to the seat.
  const std::string room = seating.ReserveNewRoom("a");
  EXPECT_EQ(room.size(), 9u);
  EXPECT_EQ(seating.Rooms().size(), 0u); // the room is made when its owner arrives
  // No room is named in the request. The seat is found by the player alone, and the answer must
  // carry the number handed out above.
  const SeatDecision first = seating.Seat({"a", ""});
  EXPECT_EQ(first.kind, SeatDecision::Kind::Seat);
  EXPECT_EQ(first.roomId, room);
  const SeatDecision again = seating.Seat({"a", ""}); // the reservation is spent
  EXPECT_EQ(again.kind, SeatDecision::Kind::Refuse);
  EXPECT_EQ(again.notice, ReservedSeating::kNoReservation);
  EXPECT_EQ(seating.Seat({"b", room}).kind, SeatDecision::Kind::Refuse); // naming a room is no reservation
}

} // namespace
} // namespace qb::devserver
