// The room's game settings: defaults, their JSON text, and reading empty or bad text.
#include "room/DrawGameRoomCustomProperties.h"
#include "room/RoomRecord.h"

#include "tests/support/CapturingLogSink.h"

#include <gtest/gtest.h>

namespace qb {
namespace {

// Pins the exact text ToText() writes, down to key order and unescaped UTF-8, and checks that
// FromText() reads it back and answers unreadable text with the defaults instead of failing.
TEST(DrawGameRoomCustomProperties, DefaultJsonText) {
  EXPECT_EQ(DrawGameRoomCustomProperties::GetDefault().ToText(),
            R"({"paintTime":60,"dictName":"乱七八糟","maxRound":16,"loop":1,"mode":0})");
}

TEST(DrawGameRoomCustomProperties, EmptyCustomPropertiesReadAsDefault) {
  const RoomRecord room;
  EXPECT_EQ(DrawGameRoomCustomProperties::FromText(room.customProperties), DrawGameRoomCustomProperties::GetDefault());
}

TEST(DrawGameRoomCustomProperties, ReadsWhatTheOwnerWrote) {
  const auto settings = DrawGameRoomCustomProperties::FromText(
      R"({"paintTime":90,"dictName":"动物#食物","maxRound":8,"loop":2,"mode":3,"extra":1})");
  // The unknown key "extra" is skipped; the other values fill the struct in the order of the keys.
  EXPECT_EQ(settings, (DrawGameRoomCustomProperties{90, "动物#食物", 8, 2, 3}));
  EXPECT_EQ(DrawGameRoomCustomProperties::FromText(settings.ToText()), settings);
}

TEST(DrawGameRoomCustomProperties, BadTextIsLoggedAndReadAsDefault) {
  test::CapturingLogSink log;
  // These fail in different ways: cut-off JSON, a string for a number, a mode too large, and valid
  // JSON that is no object.
  for (const char* text : {"{", R"({"paintTime":"60"})", R"({"mode":300})", "null", "[]"}) {
    EXPECT_EQ(DrawGameRoomCustomProperties::FromText(text), DrawGameRoomCustomProperties::GetDefault()) << text;
  }
  // The sink gathers over the whole loop; these two come from the second and third texts.
  EXPECT_TRUE(log.Contains("paintTime: expected integer, got string", LogLevel::Warning));
  EXPECT_TRUE(log.Contains("mode: integer out of range", LogLevel::Warning));
}

} // namespace
} // namespace qb
