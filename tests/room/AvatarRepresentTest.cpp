// The avatar text form: the 40 little-endian bytes in Base64, both ways, and what unreadable text becomes.
#include "room/wire/AvatarRepresent.h"
#include "tests/support/CapturingLogSink.h"

#include <gtest/gtest.h>

namespace qb {
namespace {

AvatarRepresent Look(AvatarSex sex, std::array<std::int32_t, 9> ids) {
  AvatarRepresent r;
  r.sex = sex;
  r.accessoryID = ids[0];
  r.hairID = ids[1];
  r.headID = ids[2];
  r.mouthID = ids[3];
  r.eyeID = ids[4];
  r.pantsID = ids[5];
  r.socksID = ids[6];
  r.shoesID = ids[7];
  r.clothID = ids[8];
  return r;
}

const AvatarRepresent kMale =
    Look(AvatarSex::Male, {13000017, 13000001, 13000002, 13000003, 13000004, 13000006, 13000007, 13000008, 13000005});
const AvatarRepresent kFemale = Look(AvatarSex::Female, {0, 23000001, 23000002, 0, 0, 0, 0, 0, 0});

TEST(AvatarRepresent, EncodesTheFortyBytesAsFiftySixCharacters) {
  struct Case {
    AvatarRepresent look;
    const char* text;
  } cases[] = {
      {AvatarRepresent{}, "AAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAA=="},
      {kMale, "AQAAAFFdxgBBXcYAQl3GAENdxgBEXcYARl3GAEddxgBIXcYARV3GAA=="},
      {kFemale, "AAAAAAAAAADB814BwvNeAQAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAA=="},
      {Look(AvatarSex::Male, {-1, 0, 0, 0, 0, 0, 0, 0, 2147483647}),
       "AQAAAP////8AAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAA////fw=="},
  };
  for (const Case& c : cases) {
    const std::string text = c.look.ToBase64Str();
    EXPECT_EQ(text, c.text);
    EXPECT_EQ(text.size(), AvatarRepresent::kTextSize);
    EXPECT_EQ(AvatarRepresent(text), c.look) << "round trip of " << c.text;
  }
}

// Refused text (logged) is dropped: Parse gives nothing and the text constructor the empty female look. Blank
// text is the empty look without a log line.
TEST(AvatarRepresent, ParsesOrDropsWithALogLine) {
  AvatarRepresent male257;
  male257.sex = AvatarSex::Male;
  AvatarRepresent firstOf48;
  firstOf48.sex = AvatarSex::Male;
  firstOf48.accessoryID = 13000017;
  AvatarRepresent lastIsMinusOne;
  lastIsMinusOne.clothID = -1;
  struct Case {
    const char* text;
    std::optional<AvatarRepresent> parsed; // nullopt: refused
  } cases[] = {
      {"", AvatarRepresent{}},
      {"  \t\n", AvatarRepresent{}},
      {"AAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAA", std::nullopt}, // 39 bytes
      {"not base64 at all!", std::nullopt},
      {"AQAAAFFdxgBBXcYAQl3GAENdxgBEXcYARl3GAEddxgBIXcYARV3GAA", std::nullopt},                 // padding missing
      {"AQEAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAA==", male257},                    // 257: low byte 1
      {"AQAAAFFdxgAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAA", firstOf48},          // 48 bytes
      {"AAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAA/////w==", lastIsMinusOne},           // the last id -1
      {"AgAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAA==", std::nullopt},               // sex 2
      {"/wAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAA==", std::nullopt},               // sex 255
      {"AgEAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAA==", std::nullopt},               // 258: low byte 2
  };
  for (const Case& c : cases) {
    test::CapturingLogSink log;
    EXPECT_EQ(AvatarRepresent::Parse(c.text), c.parsed) << c.text;
    EXPECT_EQ(AvatarRepresent(c.text), c.parsed.value_or(AvatarRepresent{})) << c.text;
    EXPECT_EQ(log.Contains("avatar text", LogLevel::Error), !c.parsed) << c.text;
  }
}

// The item fields in the order of the text form: the value at byte 4 + 4i is the i-th of them.
TEST(AvatarRepresent, ItemFieldsFollowTheTextForm) {
  AvatarRepresent look;
  for (std::size_t i = 0; i < AvatarRepresent::kItemCount; ++i) look.*AvatarRepresent::kItems[i] = static_cast<std::int32_t>(100 + i);
  EXPECT_EQ(look, Look(AvatarSex::Female, {100, 101, 102, 103, 104, 105, 106, 107, 108}));
  const auto bytes = look.ToBytes();
  for (std::size_t i = 0; i < AvatarRepresent::kItemCount; ++i) EXPECT_EQ(bytes[4 + 4 * i], 100 + i) << i;
}

TEST(AvatarRepresent, TakesTheBodySlotAsClothAndIgnoresKeyNine) {
  const std::map<std::int32_t, std::int32_t> parts{{5, 13000005}, {9, 13000099}};
  const AvatarRepresent r(AvatarSex::Male, parts);
  EXPECT_EQ(r, Look(AvatarSex::Male, {0, 0, 0, 0, 0, 0, 0, 0, 13000005}));

  const std::map<std::int32_t, std::int32_t> all{{0, 1}, {1, 2}, {2, 3}, {3, 4}, {4, 5}, {6, 7}, {7, 8}, {8, 9}};
  EXPECT_EQ(AvatarRepresent(AvatarSex::Female, all), Look(AvatarSex::Female, {1, 2, 3, 4, 5, 7, 8, 9, 0}));
}

TEST(AvatarRepresent, FaceSeedIsAFixedHashOfTheBytes) {
  EXPECT_EQ(AvatarRepresent{}.FaceSeed(), AvatarRepresent(AvatarRepresent{}.ToBase64Str()).FaceSeed());
  EXPECT_NE(kMale.FaceSeed(), kFemale.FaceSeed());
  // FNV-1a over forty zero bytes: the same on every machine.
  EXPECT_EQ(static_cast<std::uint32_t>(AvatarRepresent{}.FaceSeed()), 0xEA6207E5u);
}

} // namespace
} // namespace qb
