// The dev backend's cloud side: the item-table encoder against the client's decoder (lone surrogates included),
// and a headless client signing in over real HTTP on loopback and loading its player record, with the session
// checks, token refresh, room-token verification and a scan of the log for every secret.
#include "devserver/cloud/CloudBackend.h"
#include "devserver/cloud/ItemTableEncoder.h"
#include "engine/core/GameObject.h"
#include "engine/routine/Routine.h"
#include "online/Statics.h"
#include "online/CloudReply.h"
#include "online/TcbData.h"
#include "tests/support/TempDir.h"
#include "online/TcbUtil.h"
#include "platform/cloud/HttpCloudClient.h"
#include "tests/support/CapturingLogSink.h"
#include "tests/support/FrameDriver.h"

#include <gtest/gtest.h>

#include <filesystem>

#include <iterator>

#include <fstream>

#include <chrono>
#include <random>
#include <thread>

namespace qb::devserver {
namespace {

using Items = std::map<std::int32_t, std::int32_t>;

// Enough items that the LZW codes reach the surrogate range (0xD800 and up).
Items ManyItems(std::size_t count) {
  // The fixed seed makes repeated runs of one build use the same table, so a failure can be
  // reproduced.
  std::mt19937 random(7);
  Items items;
  // The loop tests the size instead of counting draws because emplace drops a key that is already
  // present. The cast turns draws of 0x80000000 and above into negative ids, so the table covers
  // both signs.
  while (items.size() < count)
    items.emplace(static_cast<std::int32_t>(random()), static_cast<std::int32_t>(random() % 1000));
  return items;
}

// Spins on the calling thread without stepping frames, so it suits operations that finish on
// another thread. A timeout returns false instead of hanging the test.
template <class T> bool WaitDone(const Async<T>& async, double seconds = 10) {
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
  while (!async.IsDone() && std::chrono::steady_clock::now() < deadline) std::this_thread::yield();
  // Asked once more after the loop, so an operation that finishes right at the deadline still
  // counts as done.
  return async.IsDone();
}

TEST(ItemTableEncoderTest, EncodesTheVectorAndRoundTripsThroughTheClientDecoder) {
  EXPECT_EQ(EncodeItemTable({{10000001, 1}, {20000002, 3}}), R"("AgA\u0102IGWm\u0102B\u0102\u010ai0xAQM\u010aA=")");
  EXPECT_EQ(EncodeItemTable({}), R"("A\u0100\u0101==")");

  // Three shapes: no entries, one entry with a negative key and value, and a table large enough
  // for high codes.
  for (const Items& items : {Items{}, Items{{-5, -7}}, ManyItems(16000)}) {
    const std::string literal = EncodeItemTable(items);
    CloudReply reply;
    std::string error;
    // The literal brings its own quotes, so it is spliced into the object as it is.
    ASSERT_TRUE(reply.Parse("{\"Items\":" + literal + "}", error)) << error;
    std::u16string units;
    // Read as UTF-16 units because a lone surrogate has no valid UTF-8 form and could not survive
    // a conversion.
    ASSERT_TRUE(reply.Utf16Text("Items", units));
    Items decoded;
    ASSERT_TRUE(TcbUtil::DecodeItemTable(units, decoded));
    EXPECT_EQ(decoded, items);
    // Guards the test data itself: if a change to the table kept its codes below 0xD800, the round
    // trip would still pass without testing surrogates.
    if (items.size() > 1000) {
      bool surrogate = false;
      for (char16_t u : units) surrogate = surrogate || (u >= 0xD800 && u <= 0xDFFF);
      EXPECT_TRUE(surrogate) << "the large table exercises surrogate-range codes";
    }
  }
}

// Carries no behaviour; the fixture needs some component on which to start the sign-in routine.
class Host : public Component {};

class CloudBackendTest : public ::testing::Test {
protected:
  // The initialiser uses driver, so driver must stay declared before host. The backend comes last
  // because it is only built in the constructor body.
  CloudBackendTest() : host(driver->CreateObject("host").AddComponent<Host>()) {
    log::SetStderrEnabled(false);
    // Lets debug messages through as well, so the scan for secrets covers them.
    log::SetMinimumLevel(LogLevel::Debug);
    CloudBackendOptions options;
    // Port 0 lets the system pick a free port, so parallel runs do not collide. The real number
    // comes from Port(), which is why Base() is used only after Start().
    options.port = 0;
    backend = std::make_unique<CloudBackend>(options);
    backend->Start();
    // The client keeps its session in statics shared by the whole process. They are cleared before
    // and after each test so that no tokens or player data carry over.
    ResetOnlineStatics();
  }
  ~CloudBackendTest() override {
    // Reset while the backend still exists, since the client set up by the test points at it.
    ResetOnlineStatics();
    backend.reset();
    log::SetMinimumLevel(LogLevel::Info);
    log::SetStderrEnabled(true);
  }

  std::string Base() const { return "http://127.0.0.1:" + std::to_string(backend->Port()); }

  // Runs frames until the sign-in routine ends; the HTTP work happens on the client's worker.
  std::optional<bool> SignIn(const std::string& ticket, const std::string& token) {
    bool done = false;
    // Three outcomes: true or false is what the login returned, empty means it threw or did not
    // end. Comparing with false therefore fails on an exception.
    std::optional<bool> result;
    // The lambda captures nothing because its closure is gone after this statement while the
    // coroutine runs on. The strings are parameters by value, so they live in the coroutine's
    // frame.
    host.StartRoutine([](std::string t, std::string k, bool& d, std::optional<bool>& r) -> Routine {
      try {
        r = co_await TcbUtil::LoginWithTicket(std::move(t), std::move(k));
      } catch (const std::exception&) {
      }
      d = true;
    }(ticket, token, done, result));
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (!done && std::chrono::steady_clock::now() < deadline) {
      // The routine moves on only when frames are stepped, so blocking here instead would leave it
      // suspended until the deadline.
      driver.Step(1, 0);
      std::this_thread::yield();
    }
    EXPECT_TRUE(done);
    return result;
  }

  test::CapturingLogSink sink;
  test::FrameDriver driver;
  Host& host;
  std::unique_ptr<CloudBackend> backend;
};

TEST_F(CloudBackendTest, AHeadlessClientSignsInAndLoadsItsRecord) {
  const Items items = ManyItems(16000);
  backend->Store().LoadOrCreate("u123");
  for (const auto& [id, count] : items) backend->Store().SetItemCount("u123", id, count);
  // The value is above 2'147'483'647, so a signed 32-bit field anywhere between the store and the
  // client record would show up as a wrong number.
  backend->SetChatBan("u123", 4'000'000'000);
  EXPECT_EQ(backend->ChatBanEnd("u123"), 4'000'000'000);
  EXPECT_EQ(backend->ChatBanEnd("nobody"), 0);
  const IssuedTicket issued = backend->IssueTicket("u123");

  TcbUtil::Init(std::make_unique<cloud::HttpCloudClient>(Base()), "quibbo-dev");
  // The AToken is valid here, so the refusal comes from the ticket alone. A refused ticket yields
  // false, not an exception.
  EXPECT_EQ(SignIn("not-a-ticket", issued.AToken), false);
  ASSERT_EQ(SignIn(issued.LoginTicket, issued.AToken), true);
  ASSERT_EQ(SignIn(issued.LoginTicket, issued.AToken), true) << "a ticket serves the start-up's retries";

  const PlayerData& p = TcbData::myPlayerData;
  EXPECT_EQ(p.ZeltId, "u123");
  EXPECT_EQ(p.Name, "");
  EXPECT_EQ(p.Credit, 100);
  EXPECT_EQ(p.Items, items);
  EXPECT_EQ(p.ChatForbidden, 4'000'000'000); // the record carries the chat ban
  EXPECT_EQ(TcbData::CustomDataConfig.maxCredit, 100);
  ASSERT_TRUE(TcbData::UserInfo && TcbData::UserInfo->uuid);
  EXPECT_EQ(TcbData::UserInfo->uuid->size(), 32u);
  EXPECT_EQ(TcbData::GSToken, issued.AToken);
  EXPECT_EQ(TcbData::BeginTimeStamp % 1000, 0u);

  // The room server's check: the approval names the cloud user id, the answer is the token owner's store id.
  const std::string& uuid = *TcbData::UserInfo->uuid;
  EXPECT_EQ(backend->VerifyRoomToken(uuid, issued.AToken), "u123");
  EXPECT_FALSE(backend->VerifyRoomToken("u123", issued.AToken)) << "the store id is not the cloud user id";
  // The two issued secrets are not interchangeable: the login ticket does not pass as a room
  // token.
  EXPECT_FALSE(backend->VerifyRoomToken(uuid, issued.LoginTicket));
  EXPECT_FALSE(backend->VerifyRoomToken(uuid, ""));

  // Refresh: new tokens; the old refresh token is spent.
  const std::string oldRefresh = TcbData::RefreshToken;
  auto refreshed = TcbUtil::App->RefreshAccessToken();
  ASSERT_TRUE(WaitDone(refreshed));
  ASSERT_TRUE(refreshed.IsCompleted() && refreshed.Result());
  EXPECT_NE(refreshed.Result()->refreshToken, oldRefresh);
  // Asked after the refresh, this shows that the session still works and still belongs to the same
  // user.
  auto user = TcbUtil::App->GetUser();
  ASSERT_TRUE(WaitDone(user));
  ASSERT_TRUE(user.IsCompleted() && user.Result());
  EXPECT_EQ(user.Result()->uuid, TcbData::UserInfo->uuid);

  // No secret in anything logged, by the client or the backend.
  const std::string secrets[] = {issued.LoginTicket, issued.AToken, TcbData::AccessToken, oldRefresh,
                                 refreshed.Result()->accessToken, refreshed.Result()->refreshToken};
  // With an empty log the loops below would pass without checking anything.
  ASSERT_FALSE(sink.Entries().empty());
  for (const auto& entry : sink.Entries())
    for (const std::string& secret : secrets) EXPECT_EQ(entry.message.find(secret), std::string::npos) << entry.message;
}

TEST_F(CloudBackendTest, CallsWithoutAValidSessionOrEnvironmentAreRefused) {
  cloud::HttpCloudClient anonymous(Base());
  anonymous.Init("quibbo-dev", 5000);
  auto call = anonymous.CallFunction("cl_getInitData", json::Json::object());
  ASSERT_TRUE(WaitDone(call));
  // A refused call still completes; the refusal is the code in its result, not a fault.
  ASSERT_TRUE(call.IsCompleted());
  EXPECT_EQ(call.Result().code, "UNAUTHENTICATED");
  auto refresh = anonymous.RefreshAccessToken();
  ASSERT_TRUE(WaitDone(refresh));
  EXPECT_FALSE(refresh.Result().has_value());

  // This ticket is valid and is used again below, so the first failure can only come from the
  // environment name.
  const IssuedTicket issued = backend->IssueTicket("u9");
  cloud::HttpCloudClient otherEnv(Base());
  otherEnv.Init("another-env", 5000);
  auto signIn = otherEnv.SignInWithTicket(issued.LoginTicket);
  ASSERT_TRUE(WaitDone(signIn));
  EXPECT_TRUE(signIn.IsFaulted()) << "an unknown environment is not a refused ticket";

  cloud::HttpCloudClient client(Base());
  client.Init("quibbo-dev", 5000);
  auto good = client.SignInWithTicket(issued.LoginTicket);
  ASSERT_TRUE(WaitDone(good));
  ASSERT_TRUE(good.IsCompleted() && good.Result());
  auto unknown = client.CallFunction("cl_noSuchFunction");
  // The function the anonymous client called, now with a session but no argument, so the request
  // gets past the session check and fails on its input.
  auto badArgument = client.CallFunction("cl_getInitData");
  ASSERT_TRUE(WaitDone(unknown) && WaitDone(badArgument));
  EXPECT_EQ(unknown.Result().code, "FUNCTION_NOT_FOUND");
  EXPECT_EQ(badArgument.Result().code, "INVALID_ARGUMENT");
}

TEST(PlayerStoreTest, KeepsPlayersAcrossReopeningAndOnlyHashesOfSecrets) {
  test::TempDir dir; // its own folder: other checkouts run this test at the same time
  const std::string path = (dir.path() / "cloud-store.db").string();
  // The quote and the SQL text would break a statement built by joining strings; the name has to
  // come back unchanged as data.
  const std::string name = "玩家'); DROP TABLE players;--";
  std::string uuid;
  {
    CloudBackendOptions options;
    options.dbPath = path;
    // Start() is not called: this test uses the store and the token functions directly, without
    // HTTP. The enclosing scope closes the database before it is opened again.
    CloudBackend backend(options);
    const IssuedTicket issued = backend.IssueTicket(name);
    uuid = backend.Store().LoadOrCreate(name).uuid;
    backend.Store().SetItemCount(name, 10000001, 2);
    EXPECT_EQ(backend.VerifyRoomToken(uuid, issued.AToken), name);
    // Every file SQLite writes while the store is open (the rows sit in the write-ahead log until a checkpoint):
    // the players are there, the secrets as they were handed out are not.
    std::string bytes;
    for (const auto& entry : std::filesystem::directory_iterator(dir.path())) {
      std::ifstream file(entry.path(), std::ios::binary);
      bytes.append(std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>());
    }
    EXPECT_NE(bytes.find(uuid), std::string::npos) << "the check does not see the rows";
    EXPECT_NE(bytes.find(name), std::string::npos) << "the check does not see the rows";
    EXPECT_EQ(bytes.find(issued.LoginTicket), std::string::npos);
    EXPECT_EQ(bytes.find(issued.AToken), std::string::npos);
  }
  // Opened on the same path after the backend is gone, so what it finds was read from disk. The
  // equal uuid shows the player was kept, not created anew.
  PlayerStore reopened(path);
  const auto player = reopened.Find(name);
  ASSERT_TRUE(player);
  EXPECT_EQ(player->uuid, uuid);
  EXPECT_EQ(player->items, (Items{{10000001, 2}}));
}

} // namespace
} // namespace qb::devserver
