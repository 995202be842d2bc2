// The whole identity path without a fake: the client signs in over HTTP on the local backend's cloud side, then
// its room-server client is seated by the same backend's room server, which checks the approval against the
// backend's own store.
#include "devserver/cloud/CloudBackend.h"
#include "devserver/room/RoomServer.h"
#include "online/TcbUtil.h"
#include "platform/cloud/HttpCloudClient.h"
#include "tests/room/RoomClientFixture.h"
#include "tests/room/RoomTestPeer.h"

#include <gtest/gtest.h>

namespace qb {
namespace {

class SignInAndSeatTest : public test::RoomClientFixture {
protected:
  SignInAndSeatTest()
      : backend(devserver::CloudBackendOptions{"127.0.0.1", 0}),
        server({"127.0.0.1", 0}, [this](std::string_view playerId, std::string_view token) {
          return backend.VerifyRoomToken(playerId, token);
        }) {
    backend.Start();
    server.Start();
    TcbData::UserInfo.reset();
    TcbData::GSToken.clear();
    TcbUtil::Init(std::make_unique<cloud::HttpCloudClient>("http://127.0.0.1:" + std::to_string(backend.Port())),
                  "quibbo-dev");
  }

  // Signs in over HTTP with a ticket the backend issued for `storeId`, as the start-up does.
  bool SignIn(const std::string& storeId) {
    const devserver::IssuedTicket issued = backend.IssueTicket(storeId);
    std::optional<bool> result;
    Run([](std::string ticket, std::string token, std::optional<bool>& r) -> Routine {
      r = co_await TcbUtil::LoginWithTicket(std::move(ticket), std::move(token));
    }(issued.LoginTicket, issued.AToken, result));
    if (!driver.PollUntil([&] { return result.has_value(); }, 10) || !*result) return false;
    UserInfo::SetZELTInfo(storeId, "");
    return true;
  }

  devserver::CloudBackend backend;
  devserver::RoomServer server;
};

TEST_F(SignInAndSeatTest, ASignedInClientIsSeatedUnderItsStoreIdAndNoOneElseCanTakeIt) {
  ASSERT_TRUE(SignIn("store-7"));
  ASSERT_TRUE(TcbData::UserInfo && TcbData::UserInfo->uuid);
  ASSERT_FALSE(client->Connect2RoomServer("127.0.0.1", server.Port()));
  std::shared_ptr<RoomRecord> room;
  ASSERT_TRUE(driver.PollUntil([&] { return NetworkManager::TryGetCurrentRoom(room); })) << "the client was not seated";
  EXPECT_EQ(room->owner, "store-7");
  EXPECT_TRUE(NetworkManager::IsMeV3(room->owner));
  ASSERT_TRUE(server.RoomOfPlayer("store-7"));

  // The same valid token cannot seat its holder under another store id.
  test::RoomTestPeer squatter;
  ASSERT_TRUE(squatter.Connect(server.Port()));
  squatter.Approve(*TcbData::UserInfo->uuid, TcbData::GSToken, "store-8", "x");
  ASSERT_TRUE(squatter.WaitFor(MsgId::S2C_CommonNotice));
  EXPECT_FALSE(squatter.Has(MsgId::S2C_JoinRoom));
  EXPECT_FALSE(server.RoomOfPlayer("store-8"));
}

} // namespace
} // namespace qb
