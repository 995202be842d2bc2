// One sign-in attempt against a scripted cloud client: the reply table of cl_getInitData (values as text or as
// JSON, the optional key, codes, missing and malformed values), refusals, faults, the name initialisation, and
// that no token, ticket or room-server token ever reaches the log.
#include "engine/core/GameObject.h"
#include "engine/routine/Routine.h"
#include "online/TcbData.h"
#include "online/TcbUtil.h"
#include "platform/json/JsonRecord.h"
#include "online/Statics.h"
#include "room/UserInfo.h"
#include "tests/support/CapturingLogSink.h"
#include "tests/support/FakeCloudClient.h"
#include "tests/support/FrameDriver.h"

#include <gtest/gtest.h>

#include <functional>
#include <stdexcept>

namespace qb {
namespace {

// A bare component, present because routines are started on a component. The tests script the fake
// cloud client first, then Login runs one attempt on this host and steps frames until the
// coroutine has filled its Outcome. What the attempt stored is then read from the static TcbData,
// which the fixture resets around each test.
class Host : public Component {};

// A full reply as the backend sends it, with the item table {10000001: 1, 20000002: 3}.
json::Json FullReply() {
  json::Json reply;
  std::string error;
  const bool ok = json::Parse(
      R"({"code":0,"Name":"小明","ReadAds":2,"Credit":80,"Gold":150,"Sex":1,"City":"杭州","ChatForbidden":1700000000,
      "Daily":{"Ad":1,"Battle":2,"Escape":0,"ResumeCredit":3,"Update":1699999999000},
      "Equip":{"0":{"1":10000001,"3":10000005},"1":{"1":20000001}},
      "Items":"AgAĂIGWmĂBĂĊi0xAQMĊA=",
      "Achievement":{"Fst":1,"Snd":2,"Trd":3},"FeedBack":{"Negative":4,"Positive":5},"BlackList":["u9","u8"],
      "CustomDataConfig":{"GoldReward":2,"AddCreditViaAd":20,"AddCreditViaBattle":5,"maxCredit":100,"minCredit":0,
      "MaxVoteSendCount":3,"ResumeCredit":10,"MaxCreditCostPerBattle":10,"DailyFirstBattleRewardCredit":10,
      "DailyFirstBattleRewardGold":50,"fstGoldFix":1.5,"sndGoldFix":1.25,"trdGoldFix":1.0,"otherRankGoldFix":0.5},
      "zeltId":"u123"})",
      reply, error);
  // ASSERT_TRUE cannot be used in a function that returns a value, so a failed parse is recorded
  // here and the function carries on.
  EXPECT_TRUE(ok) << error;
  return reply;
}

class LoginWithTicketTest : public ::testing::Test {
protected:
  LoginWithTicketTest() : host(driver->CreateObject("host").AddComponent<Host>()) {
    log::SetStderrEnabled(false);
    // The sign-in state is static, so a record left by an earlier test would otherwise pass for
    // one filled by this one.
    ResetOnlineStatics();
    auto fake = std::make_unique<test::FakeCloudClient>();
    // The raw pointer is taken before the move: from Init on the client belongs to TcbUtil, but
    // the tests still have to script it and read its calls.
    cloud = fake.get();
    TcbUtil::Init(std::move(fake), "env-test");
    // A recorder stands in for the real queue, so the tests can count the name initialisations and
    // see which name was asked for.
    TcbUtil::initNameQueue = [this](const std::string& name) { initNames.push_back(name); };
    UserInfo::userCustomName = "本地名";
  }
  ~LoginWithTicketTest() override {
    ResetOnlineStatics();
    log::SetStderrEnabled(true);
  }

  // Three endings must stay apart: result true is a sign-in, result false a refusal, and no result
  // with an error text an exception. The flag done is set for all three.
  struct Outcome {
    bool done = false;
    std::optional<bool> result;
    std::string error;
  };

  Outcome Login(std::string ticket = "ticket", std::string token = "room-token") {
    Outcome outcome;
    // The lambda captures nothing and takes everything as parameters. Parameters live on in the
    // coroutine's frame, while captures would sit in the temporary closure, which is gone after
    // this statement although the routine may still be suspended. The outcome goes by reference,
    // as the loop below waits for it.
    host.StartRoutine([](std::string t, std::string k, Outcome& out) -> Routine {
      try {
        out.result = co_await TcbUtil::LoginWithTicket(std::move(t), std::move(k));
      } catch (const std::exception& e) {
        out.error = e.what();
      }
      // Set after both branches, so a thrown fault ends the wait as well.
      out.done = true;
    }(std::move(ticket), std::move(token), outcome));
    for (int frame = 0; frame < 20 && !outcome.done; ++frame) driver.Step();
    EXPECT_TRUE(outcome.done);
    return outcome;
  }

  void Reply(const json::Json& reply) { cloud->ReplyWith("cl_getInitData", json::Dump(reply)); }

  // The driver has to be declared before the host: members are initialised in order of
  // declaration, and the host reference is made from the driver.
  test::FrameDriver driver;
  Host& host;
  test::CapturingLogSink sink;
  test::FakeCloudClient* cloud = nullptr;
  std::vector<std::string> initNames;
};

TEST_F(LoginWithTicketTest, InitCreatesTheClientWithTheTimeOut) {
  EXPECT_EQ(cloud->envId, "env-test");
  // The fixture passes only the client and the environment name, so this limit applies without the
  // caller asking for it.
  EXPECT_EQ(cloud->timeoutMs, 60000);
  EXPECT_EQ(cloud->initCount, 1);
}

TEST_F(LoginWithTicketTest, SuccessFillsTheRecordAndTheSignInState) {
  Reply(FullReply());
  const Outcome outcome = Login("ticket", "room-token");
  // An attempt that threw has an empty result, which also differs from true, and the error text
  // then shows why.
  ASSERT_EQ(outcome.result, true) << outcome.error;
  const PlayerData& p = TcbData::myPlayerData;
  EXPECT_EQ(p.Name, "小明");
  EXPECT_EQ(p.ZeltId, "u123");
  EXPECT_EQ(p.ReadAds, 2);
  EXPECT_EQ(p.Credit, 80);
  EXPECT_EQ(p.Gold, 150);
  EXPECT_EQ(p.Sex, 1);
  EXPECT_EQ(p.City, "杭州");
  EXPECT_EQ(p.ChatForbidden, 1700000000);
  EXPECT_EQ(p.Daily.ResumeCredit, 3);
  // This value is far beyond the 32-bit range, so the field must be read with 64 bits.
  EXPECT_EQ(p.Daily.Update, 1699999999000);
  EXPECT_EQ(p.Equip.at(0).at(3), 10000005);
  EXPECT_EQ(p.Equip.at(1).at(1), 20000001);
  EXPECT_EQ(p.Items, (std::map<std::int32_t, std::int32_t>{{10000001, 1}, {20000002, 3}}));
  EXPECT_EQ(p.Achievement.Trd, 3u);
  EXPECT_EQ(p.FeedBack.Positive, 5u);
  EXPECT_EQ(p.BlackList, (std::vector<std::string>{"u9", "u8"}));
  EXPECT_EQ(TcbData::CustomDataConfig.GoldReward, 2);
  // 1.25 has an exact binary form, so comparing floats for equality is sound here.
  EXPECT_EQ(TcbData::CustomDataConfig.sndGoldFix, 1.25f);
  EXPECT_EQ(TcbData::UserInfo->uuid, "uuid-1");
  EXPECT_EQ(TcbData::AccessToken, "access-token");
  EXPECT_EQ(TcbData::RefreshToken, "refresh-token");
  EXPECT_EQ(TcbData::AuthType, "CUSTOM");
  EXPECT_EQ(TcbData::LoginTicket, "ticket");
  EXPECT_EQ(TcbData::GSToken, "room-token");
  // The stamp is set on success, and the failure tests rely on that: there it must still be 0.
  EXPECT_GT(TcbData::BeginTimeStamp, 0u);
  EXPECT_EQ(TcbData::BeginTimeStamp % 1000, 0u);
  EXPECT_TRUE(initNames.empty()) << "the record has a name";
  EXPECT_TRUE(sink.Contains("初始化账号数据成功"));

  ASSERT_EQ(cloud->calls.size(), 1u);
  json::Json argument;
  std::string error;
  ASSERT_TRUE(json::Parse(*cloud->calls[0].argumentJson, argument, error));
  // The type is tested first, because get<std::string> throws on a value that is not a string.
  EXPECT_TRUE(argument["device"].is_string() && argument["device"].get<std::string>().size() == 32);
  EXPECT_TRUE(argument["date"].is_string());
}

TEST_F(LoginWithTicketTest, ValuesAreReadAsTextOrAsJson) {
  json::Json reply = FullReply();
  // From here numbers and whole objects are turned into strings. Daily, Equip and CustomDataConfig
  // become JSON text inside JSON, which has to be parsed a second time.
  reply["code"] = "0";
  reply["Credit"] = "81";
  reply["Sex"] = "0";
  reply["ChatForbidden"] = "0";
  reply["Daily"] = json::Dump(reply["Daily"]);
  reply["Equip"] = json::Dump(reply["Equip"]);
  reply["BlackList"] = "[]";
  reply["CustomDataConfig"] = json::Dump(reply["CustomDataConfig"]);
  reply["Name"] = nullptr;
  reply.erase("ChatForbidden");
  Reply(reply);
  // A stale value is planted, so the 0 expected below proves that a missing key overwrites the
  // field instead of leaving it alone.
  TcbData::myPlayerData.ChatForbidden = 99;
  const Outcome outcome = Login();
  ASSERT_EQ(outcome.result, true) << outcome.error;
  EXPECT_EQ(TcbData::myPlayerData.Credit, 81);
  EXPECT_EQ(TcbData::myPlayerData.ChatForbidden, 0) << "a missing ChatForbidden is 0";
  EXPECT_EQ(TcbData::myPlayerData.Daily.Battle, 2);
  EXPECT_EQ(TcbData::myPlayerData.Equip.at(0).at(1), 10000001);
  EXPECT_EQ(TcbData::CustomDataConfig.maxCredit, 100);
  EXPECT_EQ(TcbData::myPlayerData.Name, "");
  EXPECT_EQ(initNames, (std::vector<std::string>{"本地名"})) << "a null name is empty: one name initialisation";
}

TEST_F(LoginWithTicketTest, AnEmptyLocalNameQueuesNoNameInitialisation) {
  json::Json reply = FullReply();
  reply["Name"] = "";
  Reply(reply);
  // The reply has no name, which would normally queue the local one; with that empty too there is
  // nothing to send.
  UserInfo::userCustomName.clear();
  EXPECT_EQ(Login().result, true);
  EXPECT_TRUE(initNames.empty());
}

TEST_F(LoginWithTicketTest, CodesOtherThanZeroAndMissingResultsReturnFalse) {
  struct Row {
    std::function<void(test::FakeCloudClient&)> script;
    const char* log;
  };
  json::Json noCode = FullReply();
  noCode.erase("code");
  json::Json code3 = FullReply();
  code3["code"] = 3;
  // A missing code, an empty result and a refused call are all logged as -1, while a code that was
  // sent is logged as it is. These rows end in false, not in an exception.
  const Row rows[] = {
      {[&](auto& c) { c.ReplyWith("cl_getInitData", json::Dump(noCode)); }, "  resCode-1"},
      {[&](auto& c) { c.ReplyWith("cl_getInitData", json::Dump(code3)); }, "  resCode3"},
      {[](auto& c) { c.ReplyWith("cl_getInitData", ""); }, "  resCode-1"},
      {[](auto& c) { c.RefuseWith("cl_getInitData", "TOKEN_EXPIRED", "expired"); }, "  resCode-1"},
  };
  for (const Row& row : rows) {
    // The earlier script is dropped first, so each row runs against its own answer.
    cloud->answers.clear();
    row.script(*cloud);
    TcbData::BeginTimeStamp = 0;
    const Outcome outcome = Login();
    EXPECT_EQ(outcome.result, false) << row.log << outcome.error;
    EXPECT_TRUE(sink.Contains(row.log)) << row.log;
    EXPECT_EQ(TcbData::BeginTimeStamp, 0u);
  }
}

TEST_F(LoginWithTicketTest, MissingOrMalformedValuesFailTheAttemptKeepingWhatWasFilled) {
  struct Row {
    const char* key;
    json::Json value; // null erases the key
  };
  // Each row spoils one value of a good reply, by removing it or giving it a wrong type, shape or
  // range. The last two test the 32-bit limit: 18446744073709551615 has all 64 bits set and would
  // turn into -1 if cut, and 2147483648 is one more than the largest signed value.
  const Row rows[] = {
      {"Gold", nullptr},          {"Credit", "abc"},         {"Credit", 1.5},
      {"Sex", 300},               {"Daily", "{not json"},     {"Equip", R"({"x":{"1":2}})"},
      {"Items", ""},              {"Items", "AgA"},           {"BlackList", json::Json::array({1})},
      {"CustomDataConfig", "[]"}, {"zeltId", nullptr},        {"code", "zero"},
      {"Items", nullptr},         {"ChatForbidden", "never"},
      {"Equip", R"({"0":{"1":18446744073709551615}})"}, // not -1
      {"Equip", R"({"0":{"1":2147483648}})"},
  };
  for (const Row& row : rows) {
    json::Json reply = FullReply();
    if (row.value.is_null()) reply.erase(row.key);
    else reply[row.key] = row.value;
    cloud->answers.clear();
    Reply(reply);
    TcbData::myPlayerData = {};
    TcbData::BeginTimeStamp = 0;
    const Outcome outcome = Login();
    // No result means that the attempt threw, unlike a code other than zero, which gives false.
    EXPECT_FALSE(outcome.result.has_value()) << row.key;
    EXPECT_NE(outcome.error.find("cl_getInitData"), std::string::npos) << row.key << ": " << outcome.error;
    EXPECT_EQ(TcbData::BeginTimeStamp, 0u) << row.key;
  }
  // Values before the failing one keep their new values.
  json::Json reply = FullReply();
  // Credit is read before Gold, so it already holds 80 when the missing Gold stops the attempt,
  // and Gold keeps its reset value 0.
  reply.erase("Gold");
  cloud->answers.clear();
  Reply(reply);
  TcbData::myPlayerData = {};
  Login();
  EXPECT_EQ(TcbData::myPlayerData.Credit, 80);
  EXPECT_EQ(TcbData::myPlayerData.Gold, 0);
}

TEST_F(LoginWithTicketTest, RetriedAttemptsQueueTheNameInitialisationOnceForTheOneThatSucceeds) {
  json::Json broken = FullReply();
  broken["Name"] = "";
  broken.erase("zeltId"); // read after the name: the attempt fails late
  json::Json good = FullReply();
  good["Name"] = "";
  for (int attempt = 0; attempt < 3; ++attempt) {
    cloud->answers.clear();
    Reply(attempt < 2 ? broken : good);
    const Outcome outcome = Login();
    // The first two attempts get past the empty name and fail on zeltId; the third succeeds.
    // Queuing the name as soon as it was read would give three entries below instead of one.
    EXPECT_EQ(outcome.result.value_or(false), attempt == 2) << attempt;
  }
  EXPECT_EQ(initNames, (std::vector<std::string>{"本地名"}));
}

TEST_F(LoginWithTicketTest, RefusedTicketAndUserWithoutIdChangeNothing) {
  // A good reply is ready although it must not be used: the empty call list at the end shows that
  // both attempts stopped before asking for it.
  Reply(FullReply());
  Outcome refused = Login("wrong-ticket");
  EXPECT_EQ(refused.result, false);
  EXPECT_TRUE(sink.Contains("  SignInWithTicketAsync fialed"));

  cloud->user = cloud::CloudUser{std::nullopt, "CUSTOM"};
  Outcome noId = Login();
  EXPECT_EQ(noId.result, false);
  EXPECT_TRUE(sink.Contains("  uuid is null!"));
  EXPECT_FALSE(TcbData::UserInfo.has_value());
  EXPECT_TRUE(TcbData::AccessToken.empty());
  EXPECT_TRUE(cloud->calls.empty());
}

TEST_F(LoginWithTicketTest, FaultsOfTheCloudClientFailTheAttempt) {
  // A transport fault surfaces as an exception with its text, where a refusal by the backend gives
  // false.
  cloud->FaultWith("cl_getInitData", "cloud request failed: Timeout was reached");
  const Outcome callFault = Login();
  EXPECT_FALSE(callFault.result.has_value());
  EXPECT_FALSE(callFault.error.empty());

  cloud->signInFault = "cloud request failed: Couldn't connect to server";
  const Outcome signInFault = Login();
  EXPECT_FALSE(signInFault.result.has_value());
}

TEST_F(LoginWithTicketTest, WaitsForThePendingCallFrameByFrame) {
  auto held = cloud->Hold("cl_getInitData");
  Outcome outcome;
  host.StartRoutine([](Outcome& out) -> Routine {
    out.result = co_await TcbUtil::LoginWithTicket("ticket", "t");
    out.done = true;
  }(outcome));
  // Five frames without an answer must leave the attempt suspended. The test then settles the held
  // call itself and allows two frames for the routine to resume.
  driver.Step(5);
  EXPECT_FALSE(outcome.done);
  held->SetResult(cloud::CloudFunctionResult{"", "", json::Dump(FullReply())});
  driver.Step(2);
  EXPECT_EQ(outcome.result, true);
}

TEST_F(LoginWithTicketTest, NoSecretReachesTheLog) {
  const std::string secrets[] = {"TICKET-S3CRET-1", "ACCESS-S3CRET-2", "REFRESH-S3CRET-3", "ROOM-S3CRET-4"};
  cloud->acceptedTicket = secrets[0];
  cloud->authState = {secrets[1], secrets[2], "CUSTOM"};
  // Debug lines are let in too, since a secret is not allowed at any level.
  log::SetMinimumLevel(LogLevel::Debug);
  Reply(FullReply());
  EXPECT_EQ(Login(secrets[0], secrets[3]).result, true);
  json::Json broken = FullReply();
  broken["Items"] = "AgA";
  cloud->answers.clear();
  Reply(broken);
  Login(secrets[0], secrets[3]);
  // The wrong ticket contains the accepted one as a substring, so the search below would find it
  // as well if the refusal were logged with its ticket.
  Login("not-" + secrets[0], secrets[3]);
  // The level is global, so it is put back before the ASSERT, which may leave the test early.
  log::SetMinimumLevel(LogLevel::Info);
  // Without any entries the search below would pass while proving nothing.
  ASSERT_FALSE(sink.Entries().empty());
  for (const auto& entry : sink.Entries())
    for (const std::string& secret : secrets) EXPECT_EQ(entry.message.find(secret), std::string::npos) << entry.message;
}

} // namespace
} // namespace qb
