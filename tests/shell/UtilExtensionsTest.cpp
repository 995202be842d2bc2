// Utility operations: room version, player and friend presence, JSON conversion, and the constants they rest on.
#include "shell/Constants.h"
#include "shell/UtilExtensions.h"

#include "tests/support/CapturingLogSink.h"
#include "tests/support/FrameDriver.h"

#include <gtest/gtest.h>

#include <climits>

namespace qb {
namespace {

// One millisecond is 10'000 ticks, so the last millisecond of year 9999 starts 9'999 ticks before
// MaxTicks. Out-of-range inputs saturate at MaxTicks or 0, where a plain multiplication by 10'000
// would overflow.
TEST(Constants, RoomTypesAndEpoch) {
  EXPECT_EQ(Constants::PublicGameMode, "11;jielong");
  EXPECT_EQ(Constants::PrivateGameMode, "11;jielong;p");
  EXPECT_EQ(Constants::UtcTicksFromMilliseconds(0), Constants::TickFrom1970); // 1970-01-01 00:00:00 UTC
  EXPECT_EQ(Constants::UtcTicksFromMilliseconds(1), Constants::TickFrom1970 + 10'000);
  EXPECT_EQ(Constants::UtcTicksFromMilliseconds(253402300799999), Constants::MaxTicks - 9'999); // 9999-12-31 23:59:59.999
  EXPECT_EQ(Constants::UtcTicksFromMilliseconds(LLONG_MAX), Constants::MaxTicks);
  EXPECT_EQ(Constants::UtcTicksFromMilliseconds(-62135596800000), 0); // 0001-01-01
  EXPECT_EQ(Constants::UtcTicksFromMilliseconds(LLONG_MIN), 0);
}

TEST(UtilExtensions, GetRoomVersion) {
  // The version is the whole number before the first semicolon, and the semicolon is required:
  // "11" alone gives 0. A partly numeric piece such as "9x", an empty one, and 99999999999, which
  // does not fit an int, give 0 too.
  const std::pair<const char*, int> rows[] = {{"11;jielong;p", 11}, {"11;jielong", 11}, {"11", 0}, {"abc;x", 0},
                                              {";x", 0},           {"9x;y", 0},        {"", 0},    {"99999999999;x", 0}};
  for (const auto& [type, version] : rows) {
    RoomRecord room;
    room.type = type;
    EXPECT_EQ(UtilExtensions::GetRoomVersion(&room), version) << type;
  }
  EXPECT_EQ(UtilExtensions::GetRoomVersion(nullptr), 0);
}

TEST(UtilExtensions, PlayerOnlineAndReady) {
  RoomPlayerRecord player;
  player.commonNetworkState = 0;
  // Either state is enough: relay 3 counts as online while the common state is 0, and common 1
  // does so while relay is 2.
  player.relayNetworkState = 3;
  EXPECT_TRUE(UtilExtensions::IsPlayerOnline(player));
  player.relayNetworkState = 2;
  EXPECT_FALSE(UtilExtensions::IsPlayerOnline(player));
  player.commonNetworkState = 1;
  EXPECT_TRUE(UtilExtensions::IsPlayerOnline(player));
  // Every bit but the lowest is set, so a check for a merely non-zero status would fail here.
  player.customPlayerStatus = 0xFFFFFFFFFFFFFFFEull;
  EXPECT_FALSE(UtilExtensions::IsReady(player));
  player.customPlayerStatus = 1;
  EXPECT_TRUE(UtilExtensions::IsReady(player));
}

TEST(UtilExtensions, IsFriendOnlineAtTheEdges) {
  const std::int64_t now = 1'735'000'000; // seconds: a float32 cannot hold it to the second
  // The default window is 30 seconds, edge included. Float32 values of this size lie 128 apart,
  // which would blur 30 and 31.
  EXPECT_TRUE(UtilExtensions::IsFriendOnline(now - 30, now));
  EXPECT_FALSE(UtilExtensions::IsFriendOnline(now - 31, now));
  EXPECT_TRUE(UtilExtensions::IsFriendOnline(now + 5, now));
  EXPECT_TRUE(UtilExtensions::IsFriendOnline(now - 100, now, 100));
  // The true difference does not fit in 64 bits; a wrapped subtraction would give -1 and pass for
  // a recent time.
  EXPECT_FALSE(UtilExtensions::IsFriendOnline(LLONG_MIN, LLONG_MAX));
}

struct Card {
  std::string n;
  std::int64_t lt = 0;
  static constexpr auto Fields() { return json::FieldList(json::F("n", &Card::n), json::F("lt", &Card::lt)); }
};

TEST(UtilExtensions, TryConvertJson) {
  test::CapturingLogSink log;
  log::SetStderrEnabled(false);
  // Starts with non-default values, so that a reset by the failed conversion shows.
  Card card{"old", 9};
  EXPECT_FALSE(UtilExtensions::TryConvertJson("", card));
  EXPECT_EQ(card.lt, 0);
  EXPECT_TRUE(log.Entries().empty()) << "empty text is not logged";

  card = {"old", 9};
  EXPECT_FALSE(UtilExtensions::TryConvertJson(R"({"n":"a","lt":"x"})", card));
  // The text held a valid "n", yet it is empty: a failure leaves a default object, not a
  // half-filled one.
  EXPECT_EQ(card.n, "");
  EXPECT_EQ(card.lt, 0);
  EXPECT_TRUE(log.Contains("lt: expected integer, got string", LogLevel::Error));
  // The message spells out the full type name, so moving or renaming Card changes the expected
  // text.
  EXPECT_TRUE(log.Contains(R"(转换JSON数据时候出现错误，目标类型 [qb::(anonymous namespace)::Card]，JsonData [{"n":"a","lt":"x"}])",
                           LogLevel::Error));
  EXPECT_FALSE(UtilExtensions::TryConvertJson("{", card));
  // The switch is not tied to this test's scope, so it is turned back on by hand.
  log::SetStderrEnabled(true);

  EXPECT_TRUE(UtilExtensions::TryConvertJson(R"({"n":"小明","lt":1735000000})", card));
  EXPECT_EQ(card.n, "小明");
  EXPECT_EQ(card.lt, 1735000000);
}

// Three toggles of a group, counting the value-changed events each raises.
class ForcedToggleRefresh : public testing::Test {
protected:
  // Leaves toggles[0] on and every event list empty. The lists are cleared only after a frame has
  // run, so that nothing raised during setup counts in a test.
  void SetUp() override {
    group = &driver->CreateObject("group").AddComponent<ui::ToggleGroup>();
    for (int i = 0; i < 3; ++i) {
      ui::Toggle& toggle = driver->CreateObject("toggle").AddComponent<ui::Toggle>();
      toggle.SetGroup(group);
      toggles.push_back(&toggle);
      connections.push_back(toggle.onValueChanged.Connect([this, i](bool on) { events[i].push_back(on); }));
    }
    toggles[0]->SetIsOnWithoutNotify(true);
    driver.Step();
    for (auto& e : events) e.clear();
  }
  // Declared first and so destroyed last, after the connections; group and toggles are plain
  // pointers to components created through it.
  test::FrameDriver driver;
  ui::ToggleGroup* group = nullptr;
  std::vector<ui::Toggle*> toggles;
  std::vector<Connection> connections;
  std::vector<bool> events[3];
};

TEST_F(ForcedToggleRefresh, AlreadyOnRaisesOnceOnlyWithCallback) {
  UtilExtensions::NotifyToggleOnForcedRefresh(*group, *toggles[0], true);
  EXPECT_EQ(events[0], std::vector<bool>{true});
  // Without the callback no event is added, so the list still holds just the one from the call
  // before.
  UtilExtensions::NotifyToggleOnForcedRefresh(*group, *toggles[0], false);
  EXPECT_EQ(events[0], std::vector<bool>{true});
  EXPECT_TRUE(events[1].empty());
}

TEST_F(ForcedToggleRefresh, OffToggleTurnsOnAndTheOthersOff) {
  UtilExtensions::NotifyToggleOnForcedRefresh(*group, 2, true);
  EXPECT_TRUE(toggles[2]->isOn());
  EXPECT_FALSE(toggles[0]->isOn());
  EXPECT_EQ(events[2], std::vector<bool>{true});
  // Turning toggles[2] on makes the group switch off toggles[0], which raises its own false event.
  EXPECT_EQ(events[0], std::vector<bool>{false});
  EXPECT_EQ(UtilExtensions::GetCurrentOnToggle(*group), toggles[2]);
}

TEST_F(ForcedToggleRefresh, IndexOutsideTheActiveTogglesChangesNothing) {
  toggles[1]->gameObject().SetActive(false); // no longer one of the active toggles: index 2 is now beyond them
  // Two toggles remain active, so the valid indices are 0 and 1; 2 is the first one past the end.
  for (int index : {-1, 2, 7}) UtilExtensions::NotifyToggleOnForcedRefresh(*group, index, true);
  EXPECT_TRUE(toggles[0]->isOn());
  EXPECT_FALSE(toggles[2]->isOn());
  for (auto& e : events) EXPECT_TRUE(e.empty());
  UtilExtensions::NotifyToggleOnForcedRefresh(*group, 1, true); // the second active toggle is toggles[2]
  EXPECT_TRUE(toggles[2]->isOn());
}

} // namespace
} // namespace qb
