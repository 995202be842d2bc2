// The operation stream: batch bytes and types, the string escaping, the reply table, the tick's timing on a manual
// clock (interval, one batch in flight, the 15-s resend, the rate limit, an expired token, refusals), every
// callback answered once, and the queue kept across a restart with the send index still counting.
#include "engine/core/GameObject.h"
#include "engine/store/MemorySettingsStore.h"
#include "online/TcbData.h"
#include "online/TcbMsg.h"
#include "online/TcbUtil.h"
#include "platform/base64/Base64.h"
#include "platform/json/JsonRecord.h"
#include "tests/support/CapturingLogSink.h"
#include "tests/support/FakeCloudClient.h"
#include "tests/support/FrameDriver.h"

#include <gtest/gtest.h>

namespace qb {
namespace {

// Checks TcbMsg from two sides. The plain tests call its static helpers directly: a queue goes
// into BuildBatch and comes out as text, type and index, and a reply goes through ReadResult and
// ApplyReply into TcbData::myPlayerData. The TcbMsgTest fixture runs a live component against a
// scripted cloud client: a static Send call queues an operation, AdvanceTo moves the clock, and
// the test compares the calls made, the queue left and the answers given to waiters. The client,
// the current store and the TcbData record are static, so the fixture sets them afresh before it
// spawns the component.
constexpr const char* kDevice = "0123456789abcdef0123456789abcdef0123";

TcbRequest Op(OperationType type, std::uint8_t b = 0, std::int32_t i1 = 0, std::int32_t i2 = 0, std::string s = {}) {
  return {type, b, i1, i2, std::move(s), {}};
}

// `type` is the type expected for the whole batch: that of the reply operation which ends it, or
// 100 when no operation in it wants a reply. A lone equip gives 100, three operations ending in
// AddCreditViaAd give 110.
struct BatchRow {
  const char* name;
  std::vector<TcbRequest> ops;
  std::int32_t index;
  std::int32_t type;
  const char* base64;
};

TEST(OperationBatches, BytesAndTypes) {
  const BatchRow rows[] = {
      {"three operations, the advert last",
       {Op(OperationType::ChangeEquip, 3, 10000001), Op(OperationType::ChangeSex, 1), Op(OperationType::AddCreditViaAd)},
       0, 110, "JDAxMjM0NTY3ODlhYmNkZWYwMTIzNDU2Nzg5YWJjZGVmMDEyMwAAAAACA4GWmAAfAW7/"},
      {"one equip", {Op(OperationType::ChangeEquip, 3, 10000001)}, 1, 100,
       "JDAxMjM0NTY3ODlhYmNkZWYwMTIzNDU2Nzg5YWJjZGVmMDEyMwEAAAACA4GWmAD/"},
      {"a name with a space", {Op(OperationType::ChangeName, 0, 0, 0, "a b")}, 2, 132,
       "JDAxMjM0NTY3ODlhYmNkZWYwMTIzNDU2Nzg5YWJjZGVmMDEyMwIAAACEA2ErYv8="},
      {"black list", {Op(OperationType::BlackList, 0, 0, 0, "u456")}, 3, 133,
       "JDAxMjM0NTY3ODlhYmNkZWYwMTIzNDU2Nzg5YWJjZGVmMDEyMwMAAACFAAR1NDU2/w=="},
  };
  std::vector<std::uint8_t> buffer;
  for (const BatchRow& row : rows) {
    SCOPED_TRACE(row.name);
    std::deque<TcbRequest> queue(row.ops.begin(), row.ops.end());
    const TcbMsg::Batch batch = TcbMsg::BuildBatch(queue, kDevice, row.index, buffer);
    EXPECT_EQ(batch.save.data, row.base64);
    EXPECT_EQ(batch.save.opType, row.type);
    EXPECT_EQ(batch.index, row.index);
    EXPECT_TRUE(queue.empty());
  }
}

TEST(OperationBatches, AReplyOperationOrTheSizeEndsABatch) {
  std::vector<std::uint8_t> buffer;
  // The advert credit wants a reply and sits third of four, so the batch stops there, far from
  // full, and the second equip waits for the next one.
  std::deque<TcbRequest> queue{Op(OperationType::ChangeEquip, 1, 5), Op(OperationType::ChangeSex, 1),
                               Op(OperationType::AddCreditViaAd), Op(OperationType::ChangeEquip, 2, 6)};
  EXPECT_EQ(TcbMsg::BuildBatch(queue, kDevice, 0, buffer).save.opType, 110);
  ASSERT_EQ(queue.size(), 1u);
  EXPECT_EQ(TcbMsg::BuildBatch(queue, kDevice, 1, buffer).save.opType, 100);
  EXPECT_TRUE(queue.empty());

  // 1,000 equips of 6 bytes: the batch ends once past 4,096 bytes, type 100, the rest waiting in order.
  for (int i = 0; i < 1000; ++i) queue.push_back(Op(OperationType::ChangeEquip, 1, i));
  TcbMsg::BuildBatch(queue, kDevice, 2, buffer);
  // With the 36-character id the header takes 1 + 36 + 4 = 41 bytes. 675 equips make 4,091 bytes,
  // still within the limit, and 676 make 4,097, which is past it, so 676 leave and 324 stay. The
  // byte subtracted is the one after the last operation.
  EXPECT_GT(buffer.size() - 1, TcbMsg::kBatchBytes);
  EXPECT_LE(buffer.size() - 1, TcbMsg::kBatchBytes + 6);
  // intParam1 is the position at which the equip was queued, so the front one must equal the
  // number sent. A lost operation or a changed order would show here.
  EXPECT_EQ(queue.front().intParam1, 1000 - static_cast<int>(queue.size()));

  // A reply operation past the size keeps its type.
  queue.clear();
  queue.push_back(Op(OperationType::ChangeName, 0, 0, 0, std::string(5000, 'x')));
  queue.push_back(Op(OperationType::ChangeSex, 1));
  EXPECT_EQ(TcbMsg::BuildBatch(queue, kDevice, 3, buffer).save.opType, 132);
  EXPECT_EQ(queue.size(), 1u);
  // Bytes 0 to 40 are the header, 41 is the operation type and 42 starts the text length. 5000 is
  // 39 * 128 + 8, so the low seven bits give 8 and the top bit says that another byte, 39,
  // follows.
  EXPECT_EQ(buffer[42], 0x80 | (5000 & 0x7F)) << "a 7-bit length of two bytes";
}

TEST(OperationBatches, StringEscaping) {
  // A space becomes a plus, so a real plus has to be escaped or the two could not be told apart.
  // Escaping works on bytes in lower-case hex, so one Chinese character gives three groups.
  const std::pair<const char*, const char*> rows[] = {
      {"a b", "a+b"}, {"好", "%e5%a5%bd"}, {"x~'y", "x%7e%27y"}, {"-_.!*()", "-_.!*()"}, {"a+b/c", "a%2bb%2fc"}};
  for (const auto& [in, out] : rows) EXPECT_EQ(TcbMsg::UrlEncodeForStream(in), out);
  std::vector<std::uint8_t> bytes;
  // Both types are refused before a byte is written; a half-written operation would shift the
  // reading of whatever follows it in the batch.
  EXPECT_FALSE(TcbMsg::WriteOperation(bytes, Op(static_cast<OperationType>(7))));
  EXPECT_FALSE(TcbMsg::WriteOperation(bytes, Op(OperationType::SendReqireResponseData)));
  EXPECT_TRUE(bytes.empty());
}

std::string Data(std::string_view s) { return json::Dump(json::Json{{"S", s}, {"I", 0}}); }

TEST(OperationReplies, AppliedToTheRecord) {
  log::SetStderrEnabled(false);
  struct Row {
    const char* name;
    std::int32_t type;
    std::string data;
    std::function<void(PlayerData&)> before;
    std::function<void(const PlayerData&)> check;
    // What ApplyReply should return: whether the reply could be read, not whether the backend
    // agreed. A refused name is readable; a reply of the wrong shape is not, and must leave the
    // record as it was.
    bool readable = true;
  };
  int syncs = 0;
  Connection sync = TcbData::OnDataSync.Connect([&] { ++syncs; });
  // Advert replies add `Add` to the local value instead of taking the backend's total: credit 99 +
  // 5 is capped at 100, not set to 85 + 5 = 90, and gold 100 + 50 gives 150.
  const Row rows[] = {
      {"credit capped at 100", 110, Data(R"({"NowCredit":85,"Add":5,"ReadAds":3})"), [](PlayerData& p) { p.Credit = 99; },
       [](const PlayerData& p) { EXPECT_EQ(p.Credit, 100); EXPECT_EQ(p.ReadAds, 3); }},
      {"credit at least 1", 110, Data(R"({"NowCredit":0,"Add":0,"ReadAds":1})"), [](PlayerData& p) { p.Credit = 0; },
       [](const PlayerData& p) { EXPECT_EQ(p.Credit, 1); }},
      {"gold added, NowGold unused", 111, Data(R"({"NowGold":999,"Add":50,"ReadAds":2})"),
       [](PlayerData& p) { p.Gold = 100; },
       [](const PlayerData& p) {
         EXPECT_EQ(p.Gold, 150);
         EXPECT_EQ(p.ReadAds, 2);
         EXPECT_EQ(TcbData::LastAdvertGrant, 50) << "the toast shows the grant";
       }},
      {"chest grants", 120, Data(R"([{"Id":20000001,"Count":2},{"Id":7,"Count":1}])"),
       [](PlayerData& p) { p.Items = {{7, 1}}; },
       [](const PlayerData& p) { EXPECT_EQ(p.Items, (std::map<std::int32_t, std::int32_t>{{7, 2}, {20000001, 2}})); }},
      {"sync copies five fields", 130,
       Data(R"({"FeedBack":{"Negative":1,"Positive":3},"Credit":80,"Gold":120,"Achievement":{"Fst":1,"Snd":0,"Trd":0},)"
            R"("Daily":{"Ad":2},"Name":"ignored"})"),
       [](PlayerData& p) { p.Name = "kept", p.Items = {{5, 1}}, p.Equip = {{0, {{2, 5}}}}; },
       [](const PlayerData& p) {
         EXPECT_EQ(p.Gold, 120);
         EXPECT_EQ(p.Credit, 80);
         EXPECT_EQ(p.FeedBack.Positive, 3u);
         EXPECT_EQ(p.Daily.Ad, 2);
         EXPECT_EQ(p.Name, "kept");
         EXPECT_EQ(p.Items, (std::map<std::int32_t, std::int32_t>{{5, 1}})) << "no wardrobe in the reply";
       }},
      // The item table {7: 1}: its Base64 text is all below 256, so its compressed form is the text itself.
      {"sync takes the record's wardrobe", 130,
       Data(R"({"FeedBack":{},"Credit":80,"Gold":100,"Achievement":{},"Daily":{},"Equip":{"0":{"2":7}},)"
            R"("Items":"AQAAAAcAAAABAAAA"})"),
       [](PlayerData& p) { p.Gold = 20, p.Items = {{5, 1}, {7, 1}}, p.Equip = {{0, {{2, 5}}}}; },
       [](const PlayerData& p) {
         EXPECT_EQ(p.Gold, 100);
         EXPECT_EQ(p.Items, (std::map<std::int32_t, std::int32_t>{{7, 1}}));
         EXPECT_EQ(p.Equip, (TcbUtil::EquipMap{{0, {{2, 7}}}}));
       }},
      {"sync with an unreadable item table: nothing changed", 130,
       Data(R"({"FeedBack":{},"Credit":80,"Gold":100,"Achievement":{},"Daily":{},"Equip":{},"Items":"?"})"),
       [](PlayerData& p) { p.Gold = 20, p.Items = {{5, 1}}; },
       [](const PlayerData& p) {
         // Gold was readable in this reply, yet it stays at 20: the item table has to be decoded
         // before a field is written, or the record would end up half old and half new.
         EXPECT_EQ(p.Gold, 20);
         EXPECT_EQ(p.Items.size(), 1u);
       },
       false},
      {"name card adds one", 131, Data(R"({"itemId":123,"count":5})"), [](PlayerData& p) { p.Items = {{123, 1}}; },
       [](const PlayerData& p) { EXPECT_EQ(p.Items.at(123), 2); }},
      {"name accepted", 132, Data(R"({"NewName":"新名","Suc":true,"Msg":""})"), [](PlayerData& p) { p.ReadAds = 4; },
       [](const PlayerData& p) { EXPECT_EQ(p.Name, "新名"); EXPECT_EQ(p.ReadAds, 0); }},
      {"name refused", 132, Data(R"({"NewName":"x","Suc":false,"Msg":"名字太长"})"), [](PlayerData& p) { p.Name = "old"; },
       [](const PlayerData& p) { EXPECT_EQ(p.Name, "old"); }},
      {"no reply record", 100, "", [](PlayerData&) {}, [](const PlayerData&) {}},
      {"S not a record", 110, Data("[1]"), [](PlayerData& p) { p.Credit = 5; },
       [](const PlayerData& p) { EXPECT_EQ(p.Credit, 5); }, false},
      {"Data not a record", 111, "nope", [](PlayerData&) {}, [](const PlayerData&) {}, false},
      {"a chest entry unreadable: nothing granted", 120, Data(R"([{"Id":1,"Count":1},{"Id":"x"}])"),
       [](PlayerData& p) { p.Items.clear(); }, [](const PlayerData& p) { EXPECT_TRUE(p.Items.empty()); }, false},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    // The record is static, so without this the grants of one row would carry over into the next.
    TcbData::myPlayerData = {};
    row.before(TcbData::myPlayerData);
    std::string error;
    bool nameAccepted = true;
    EXPECT_EQ(TcbMsg::ApplyReply(row.type, row.data, error, nameAccepted), row.readable) << error;
    row.check(TcbData::myPlayerData);
  }
  // Three rows are syncs, and the one with the unreadable item table must not announce a change,
  // which leaves two.
  EXPECT_EQ(syncs, 2);
  log::SetStderrEnabled(true);
}

TEST(OperationReplies, ResultReading) {
  // Each row holds the reply, then the expected code, message and data. Data is handed on as text
  // whether it came as an object or as text. A missing code counts as 1, a code that is not a
  // number as -1.
  const std::tuple<const char*, std::int64_t, const char*, const char*> rows[] = {
      {R"({"ResultCode":0,"Message":"","Data":{"S":"{}","I":0}})", 0, "", R"({"S":"{}","I":0})"},
      {R"({"ResultCode":"0","Data":"{\"S\":\"\"}"})", 0, "", R"({"S":""})"},
      {R"({"ResultCode":1,"Message":"xTimeoutxx[3]"})", 1, "xTimeoutxx[3]", ""},
      {R"({"Message":"m"})", 1, "m", ""},
      {"", 1, "", ""},
      {R"({"ResultCode":"x"})", -1, "", ""},
  };
  for (const auto& [json, code, message, data] : rows) {
    const TcbMsg::Result r = TcbMsg::ReadResult(json);
    EXPECT_EQ(r.code, code) << json;
    EXPECT_EQ(r.message, message) << json;
    EXPECT_EQ(r.data, data) << json;
  }
}

class Host : public Component {};

class TcbMsgTest : public ::testing::Test {
protected:
  TcbMsgTest() {
    log::SetStderrEnabled(false);
    // The store must be current before Spawn, because a starting component picks up the queue
    // saved there.
    SettingsStore::SetCurrent(&store);
    auto fake = std::make_unique<test::FakeCloudClient>();
    // TcbUtil takes over the client, so this plain pointer is good only until the destructor
    // resets TcbUtil::App.
    cloud = fake.get();
    TcbUtil::Init(std::move(fake), "env");
    TcbData::UserInfo = cloud::CloudUser{std::string("uuid"), "CUSTOM"};
    TcbData::myPlayerData = {};
    msg = &Spawn();
  }
  ~TcbMsgTest() override {
    // The engine goes first: ending the component answers its open waiters, which has to happen
    // while the client, the store and `answers` still exist.
    driver.engine.reset();
    TcbUtil::App.reset();
    TcbData::UserInfo.reset();
    SettingsStore::SetCurrent(nullptr);
    log::SetStderrEnabled(true);
  }

  TcbMsg& Spawn() { return driver->CreateObject("tcb").AddComponent<TcbMsg>(); }

  // Scripts a success; without data the Data key is left out. Answers are used in the order
  // scripted and the last one stays in force, so a single Ok can serve several calls.
  void Ok(std::string data = "") {
    json::Json r = {{"ResultCode", 0}, {"Message", ""}};
    if (!data.empty()) r["Data"] = data;
    cloud->ReplyWith("cl_operation", json::Dump(r));
  }
  // The send index and type of the n-th call.
  std::pair<std::int32_t, int> Call(std::size_t n) {
    json::Json arg;
    std::string error;
    EXPECT_TRUE(json::Parse(*cloud->calls.at(n).argumentJson, arg, error));
    std::vector<std::uint8_t> bytes;
    EXPECT_TRUE(base64::Decode(arg["data"].get<std::string>(), bytes, error));
    const std::size_t at = 1 + bytes[0]; // a device id under 128 bytes
    const auto index = static_cast<std::int32_t>(bytes[at] | bytes[at + 1] << 8 | bytes[at + 2] << 16 | bytes[at + 3] << 24);
    EXPECT_TRUE(arg["cb"].is_null());
    return {index, arg["opType"].get<int>()};
  }
  std::size_t Calls() const { return cloud->calls.size(); }
  // A callback that records `tag` when its batch was applied and -tag when it was dropped. The record is the
  // fixture's, so answers given while the fixture tears down land safely.
  OperationCallback Record(int tag) {
    // The sign carries the answer, so a tag must not be 0, whose negative is the same.
    return [this, tag](bool applied) { answers.push_back(applied ? tag : -tag); };
  }

  std::vector<int> answers;

  MemorySettingsStore store;
  test::FrameDriver driver;
  test::CapturingLogSink sink;
  test::FakeCloudClient* cloud = nullptr;
  TcbMsg* msg = nullptr;
};

TEST_F(TcbMsgTest, OneBatchAtATimeEachInterval) {
  Ok();
  TcbMsg::SendChangeEquip(1, 5);
  TcbMsg::SendChangeSex(1);
  driver.AdvanceTo(1.4);
  EXPECT_EQ(Calls(), 0u) << "nothing before the interval";
  driver.AdvanceTo(1.6);
  ASSERT_EQ(Calls(), 1u);
  // Both operations travel in one call, and neither wants a reply, hence type 100. With an empty
  // store the index starts at 0, and it goes up by one for the next batch.
  EXPECT_EQ(Call(0), std::make_pair(0, 100));
  TcbMsg::SendShopUseGold(7, 1);
  driver.AdvanceTo(3.2);
  ASSERT_EQ(Calls(), 2u);
  EXPECT_EQ(Call(1), std::make_pair(1, 100));
  EXPECT_TRUE(msg->Queue().empty());
  EXPECT_FALSE(msg->HasBatchInFlight());
}

TEST_F(TcbMsgTest, NothingLeavesBeforeTheCloudSignIn) {
  TcbData::UserInfo.reset();
  TcbMsg::SendChangeSex(1);
  driver.AdvanceTo(5);
  EXPECT_EQ(Calls(), 0u);
  TcbData::UserInfo = cloud::CloudUser{std::string("uuid"), "CUSTOM"};
  Ok();
  driver.AdvanceTo(7);
  EXPECT_EQ(Calls(), 1u);
}

TEST_F(TcbMsgTest, ResendsUnansweredAfterFifteenSecondsWithTheSameIndex) {
  auto first = cloud->Hold("cl_operation");
  Ok();
  TcbMsg::SendSyncFeedBack(Record(1));
  driver.AdvanceTo(1.6);
  ASSERT_EQ(Calls(), 1u);
  driver.AdvanceTo(16.0);
  EXPECT_EQ(Calls(), 1u) << "still waiting";
  // Sent at about 1.5 s, the batch times out 15 s later, near 16.5, hence silence at 16.0 and a
  // second call by 17.2. The index stays the same because this is a repeat, not a new batch.
  driver.AdvanceTo(17.2);
  ASSERT_EQ(Calls(), 2u);
  EXPECT_EQ(Call(1), Call(0));
  EXPECT_TRUE(answers.empty()) << "an empty sync reply is unreadable and waits for the time-out";
  // The late first answer is ignored.
  first->SetResult(cloud::CloudFunctionResult{"", "", R"({"ResultCode":0,"Data":"{\"S\":\"{\\\"Gold\\\":5}\"}"})"});
  driver.Step(3);
  EXPECT_EQ(TcbData::myPlayerData.Gold, 0);
}

TEST_F(TcbMsgTest, RateLimitDelaysTheResend) {
  // The number in brackets at the end of the message is the wait in seconds. The resend comes a
  // little over 3 s after the call at 1.5, between 4.6 and 4.75.
  cloud->ReplyWith("cl_operation", R"({"ResultCode":1,"Message":"调用太频繁 xTimeoutxx[3]"})");
  Ok();
  TcbMsg::SendChangeSex(1);
  driver.AdvanceTo(1.5);
  ASSERT_EQ(Calls(), 1u);
  driver.AdvanceTo(4.6);
  EXPECT_EQ(Calls(), 1u);
  driver.AdvanceTo(4.75);
  ASSERT_EQ(Calls(), 2u);
  EXPECT_EQ(Call(1), Call(0));
  EXPECT_TRUE(sink.Contains("频率太空 被挡回来了 remain:3"));
}

TEST_F(TcbMsgTest, ExpiredTokenIsRefreshedAndTheBatchResent) {
  cloud->signedIn = true;
  cloud->RefuseWith("cl_operation", "TOKEN_EXPIRED", "expired");
  Ok();
  TcbMsg::SendChangeSex(1);
  driver.AdvanceTo(1.6);
  EXPECT_EQ(cloud->refreshCount, 1);
  EXPECT_TRUE(msg->RefreshedViaExpired());
  driver.AdvanceTo(3.2);
  ASSERT_EQ(Calls(), 2u);
  EXPECT_EQ(Call(1), Call(0));
}

TEST_F(TcbMsgTest, TokenRefreshedEvery2800Seconds) {
  // The two marks bracket the timer. Nothing is queued, so the refresh does not depend on
  // operations being sent.
  driver.AdvanceTo(2799, 10);
  EXPECT_EQ(cloud->refreshCount, 0);
  driver.AdvanceTo(2801, 1);
  EXPECT_EQ(cloud->refreshCount, 1);
}

TEST_F(TcbMsgTest, RefusalsKeepTheQueueAndAnswerTheirWaiters) {
  struct Row {
    std::function<void()> script;
    bool dropped;       // the batch in flight is given up (its waiter answered false)
    // Seconds from the first call to the second. After a dropped batch the second call carries the
    // sex change; after a kept one it is the name again.
    double nextAfter;   // when the next call goes
  };
  const Row rows[] = {
      {[&] { cloud->ReplyWith("cl_operation", R"({"ResultCode":2})"); }, true, 1.5},
      {[&] { cloud->RefuseWith("cl_operation", "INVALID_ARGUMENT", "bad"); }, true, 1.5},
      {[&] { cloud->RefuseWith("cl_operation", "INTERNAL", "oops"); }, false, TcbMsg::kRetrySeconds},
      {[&] { cloud->FaultWith("cl_operation", "connection refused"); }, false, 1.5},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(&row - rows);
    // The rows share one component and one clock. The last answer of the row before would still be
    // in force and its calls still counted, so both lists are emptied.
    cloud->answers.clear();
    cloud->calls.clear();
    row.script();
    Ok(Data(R"({"NewName":"名","Suc":true,"Msg":""})"));
    answers.clear();
    TcbMsg::SendChangeName("名", Record(1));
    TcbMsg::SendChangeSex(1);
    const double start = driver.Now();
    driver.AdvanceTo(start + 1.6);
    ASSERT_EQ(Calls(), 1u);
    EXPECT_EQ(answers, row.dropped ? std::vector<int>{-1} : std::vector<int>{});
    EXPECT_EQ(msg->Queue().size(), 1u) << "the rest of the queue stays";
    driver.AdvanceTo(start + 1.55 + row.nextAfter + 0.1);
    EXPECT_EQ(Calls(), 2u);
    // Leaves time for a third call: a kept batch used the second one for the name and still has
    // the sex change to send.
    driver.AdvanceTo(start + 1.55 + row.nextAfter + 3.2);
    EXPECT_TRUE(msg->Queue().empty());
    EXPECT_EQ(answers.size(), 1u) << "exactly once";
    EXPECT_FALSE(msg->HasBatchInFlight() || msg->HasParkedBatch());
  }
}

TEST_F(TcbMsgTest, ServerErrorStopsSendingButKeepsTheQueue) {
  // The code is 1, as for the rate limit, so the message tells the two apart. Here the batch in
  // flight is given up and no further call goes out, though an operation is waiting.
  cloud->ReplyWith("cl_operation", R"({"ResultCode":1,"Message":"服务器错误"})");
  TcbMsg::SendSyncFeedBack(Record(1));
  TcbMsg::SendChangeSex(1);
  driver.AdvanceTo(1.6);
  EXPECT_EQ(answers, std::vector<int>{-1});
  EXPECT_TRUE(sink.Contains(" server error: 服务器错误"));
  driver.AdvanceTo(10);
  EXPECT_EQ(Calls(), 1u);
  EXPECT_EQ(msg->Queue().size(), 1u);
  EXPECT_NE(store.GetString(TcbMsg::kStoreKey).find("\"t\":31"), std::string::npos) << "kept for the next run";
}

TEST_F(TcbMsgTest, TwoWaitersOfOneTypeBothGetTheirAnswer) {
  Ok(Data(R"({"NowCredit":0,"Add":5,"ReadAds":1})"));
  TcbData::myPlayerData.Credit = 10;
  // Each request wants a reply, so the two leave in separate batches. A waiter has to be tied to
  // its own operation and not to the type, or the first reply would answer both.
  TcbMsg::SendViewAD(Record(1), "74");
  TcbMsg::SendViewAD(Record(2), "74");
  TcbMsg::SendViewAD(Record(99), "76");
  EXPECT_EQ(msg->Queue().size(), 2u) << "another advert id queues nothing";
  driver.AdvanceTo(1.6);
  EXPECT_EQ(answers, std::vector<int>{1});
  driver.AdvanceTo(3.2);
  EXPECT_EQ(answers, (std::vector<int>{1, 2}));
  // Each reply adds 5 to the local credit: 10, 15, 20.
  EXPECT_EQ(TcbData::myPlayerData.Credit, 20);
}

TEST_F(TcbMsgTest, ASyncAnsweredWhileChangesWaitKeepsWhatTheyChanged) {
  // The record the backend had when the sync left: 100 gold, item 7 worn. Meanwhile the player bought item 5.
  const std::string synced = Data(R"({"FeedBack":{},"Credit":70,"Gold":100,"Achievement":{},"Daily":{},)"
                                  R"("Equip":{"0":{"2":7}},"Items":"AQAAAAcAAAABAAAA"})");
  TcbData::myPlayerData.Gold = 100;
  TcbMsg::SendSyncFeedBack(Record(1));
  auto answer = cloud->Hold("cl_operation");
  driver.AdvanceTo(1.6);
  ASSERT_TRUE(msg->HasBatchInFlight());
  TcbData::myPlayerData.Gold = 20;
  TcbData::myPlayerData.Items = {{5, 1}, {7, 1}};
  TcbData::myPlayerData.Equip = {{0, {{2, 5}}}};
  TcbMsg::SendShopUseGold(5, 1);
  TcbMsg::SendChangeEquip(2, 5);
  // This answer predates the purchase. Taken whole it would give back 100 gold, remove item 5 and
  // put item 7 on again, so the fields the waiting operations touch are kept, while credit, which
  // neither of them touches, is taken.
  answer->SetResult(cloud::CloudFunctionResult{"", "", json::Dump(json::Json{{"ResultCode", 0}, {"Data", synced}})});
  driver.AdvanceTo(1.7);
  EXPECT_EQ(answers, std::vector<int>{1});
  EXPECT_EQ(TcbData::myPlayerData.Credit, 70);
  EXPECT_EQ(TcbData::myPlayerData.Gold, 20) << "the purchase still waiting is not undone";
  EXPECT_EQ(TcbData::myPlayerData.Items.size(), 2u);
  EXPECT_EQ(TcbData::myPlayerData.Equip[0][2], 5);

  // Once they have gone, a sync brings the backend's word on them.
  Ok(synced);
  // By now the purchase and the equip have left in one batch, so the next sync finds no waiting
  // change to protect.
  driver.AdvanceTo(3.2);
  TcbMsg::SendSyncFeedBack(Record(2));
  driver.AdvanceTo(4.8);
  EXPECT_EQ(answers, (std::vector<int>{1, 2}));
  EXPECT_EQ(TcbData::myPlayerData.Gold, 100);
  EXPECT_EQ(TcbData::myPlayerData.Items, (std::map<std::int32_t, std::int32_t>{{7, 1}}));
  EXPECT_EQ(TcbData::myPlayerData.Equip[0][2], 7);
}

TEST_F(TcbMsgTest, UnreadableRepliesAreGivenUpAfterThreeTries) {
  Ok("not a reply");
  TcbMsg::SendGetChangeNameCard(Record(1));
  driver.AdvanceTo(1.6);
  // An unreadable reply waits out the 15-s time-out, so the calls come near 1.5, 16.5 and 31.5 s.
  // A fourth would be due near 46.5; running to 60 shows that none comes.
  driver.AdvanceTo(60, 0.25);
  EXPECT_EQ(Calls(), 3u);
  EXPECT_EQ(answers, std::vector<int>{-1});
  EXPECT_FALSE(msg->HasBatchInFlight());
}

TEST_F(TcbMsgTest, RestartKeepsTheQueueTheBatchAndTheIndex) {
  auto held = cloud->Hold("cl_operation");
  TcbMsg::SendChangeName("新名", Record(1));
  TcbMsg::SendShopUseGold(10000017, 1);
  TcbMsg::SendChangeEquip(3, 10000017);
  driver.AdvanceTo(1.6);
  ASSERT_EQ(Calls(), 1u);
  const auto inFlight = Call(0);
  const std::string firstBytes = *cloud->calls[0].argumentJson;

  // The game is closed with the batch unanswered and two operations queued.
  Destroy(msg->gameObject());
  driver.Step();
  EXPECT_EQ(answers, std::vector<int>{-1}) << "the waiter of the closing run is answered";
  EXPECT_EQ(TcbMsg::Instance, nullptr);

  cloud->answers.clear();
  Ok(Data(R"({"NewName":"新名","Suc":true,"Msg":""})"));
  Ok();
  msg = &Spawn();
  EXPECT_EQ(msg->Queue().size(), 2u);
  // The unanswered batch is kept apart from the queue. Put back among the operations it could be
  // packed anew, and then its bytes and index would no longer match the first sending.
  EXPECT_TRUE(msg->HasParkedBatch());
  const double start = driver.Now();
  driver.AdvanceTo(start + 1.6);
  ASSERT_EQ(Calls(), 2u);
  EXPECT_EQ(*cloud->calls[1].argumentJson, firstBytes) << "the same bytes: the backend applies it once";
  driver.AdvanceTo(start + 3.2);
  ASSERT_EQ(Calls(), 3u);
  EXPECT_EQ(Call(2), std::make_pair(inFlight.first + 1, 100)) << "the send index keeps counting";
  // The waiter went with the old run, but the reply to its batch is still applied.
  EXPECT_EQ(TcbData::myPlayerData.Name, "新名");
  EXPECT_TRUE(msg->Queue().empty());
}

TEST_F(TcbMsgTest, NoInstanceRefusesAndAnswers) {
  Destroy(msg->gameObject());
  driver.Step();
  // With no component to queue it, the operation is refused at once: the waiter hears false
  // without a frame running.
  TcbMsg::SendSyncFeedBack(Record(1));
  EXPECT_EQ(answers, std::vector<int>{-1});
  EXPECT_TRUE(sink.Contains("no operation stream"));
}

} // namespace
} // namespace qb
