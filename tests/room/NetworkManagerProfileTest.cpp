// The local player's profile from the cloud record: the room profile's clamps and nulls, the worn avatar and an
// item tried on without changing the record.
#include "content/AvatarRepresent.h"
#include "online/TcbData.h"
#include "platform/json/JsonRecord.h"
#include "room/NetworkManager.h"
#include "room/Statics.h"

#include <gtest/gtest.h>

namespace qb {
namespace {

class NetworkManagerProfileTest : public ::testing::Test {
protected:
  NetworkManagerProfileTest() { ResetRoomStatics(); }
  ~NetworkManagerProfileTest() override { ResetRoomStatics(); }
};

TEST_F(NetworkManagerProfileTest, RoomProfileClampsCreditLikesAndWritesNullWithoutCity) {
  struct Case {
    std::int32_t credit;
    std::uint64_t positive, negative;
    const char* city;
    const char* json;
  } cases[] = {{130, 5, 3, "", R"({"id":"","c":100,"l":2,"b":"%s","p":null})"},
               {-5, 3, 5, "杭州", R"({"id":"","c":0,"l":0,"b":"%s","p":"杭州"})"}};
  const std::string empty = AvatarRepresent(AvatarSex::Female, {}).ToBase64Str();
  for (const auto& c : cases) {
    TcbData::myPlayerData = {};
    TcbData::myPlayerData.Credit = c.credit;
    TcbData::myPlayerData.FeedBack = {c.negative, c.positive};
    TcbData::myPlayerData.City = c.city;
    std::string expected = c.json;
    expected.replace(expected.find("%s"), 2, empty);
    EXPECT_EQ(json::ToText(NetworkManager::GetCurrentUserPropertyForGaming()), expected) << c.credit;
  }
}

TEST_F(NetworkManagerProfileTest, PreviewTriesOneItemOnACopy) {
  TcbData::myPlayerData.Sex = static_cast<std::uint8_t>(AvatarSex::Male);
  TcbData::myPlayerData.Equip[1] = {{static_cast<std::int32_t>(AvatarBodyPart::Hair), 13000002},
                                    {static_cast<std::int32_t>(AvatarBodyPart::Head), 13000001}};
  AvatarData hat;
  hat.id = 13000007;
  hat.sex = AvatarSex::Male;
  hat.bodyPart = AvatarBodyPart::Hair;
  const AvatarRepresent tried = NetworkManager::GetCurrentRepresent(hat, std::nullopt);
  EXPECT_EQ(tried.hairID, 13000007);
  EXPECT_EQ(tried.headID, 13000001);
  EXPECT_EQ(NetworkManager::GetCurrentRepresent().hairID, 13000002) << "the record is unchanged";
  // An item of the other sex previews that sex's plain avatar; a sex without equipment is the empty avatar.
  hat.sex = AvatarSex::Female;
  EXPECT_EQ(NetworkManager::GetCurrentRepresent(hat, AvatarSex::Female), AvatarRepresent(AvatarSex::Female, {}));
  EXPECT_FALSE(NetworkManager::IsItemWearing(hat));
  hat.sex = AvatarSex::Male;
  hat.id = 13000002;
  EXPECT_TRUE(NetworkManager::IsItemWearing(hat));
}

} // namespace
} // namespace qb
