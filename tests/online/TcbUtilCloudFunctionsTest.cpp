// The room and word-dictionary cloud functions against a scripted cloud client: one reply table per function
// (granted, refused with and without a message, no data, "suc" in its spellings, values as JSON or as text holding
// JSON, malformed values that fail the call), the argument objects as sent, the identity pre-check, what the
// dictionary functions hand their callbacks, and the stored room-creation setting.
#include "engine/core/GameObject.h"
#include "engine/routine/Routine.h"
#include "online/GameOptional.h"
#include "online/TcbUtil.h"
#include "platform/json/JsonRecord.h"
#include "tests/support/CapturingLogSink.h"
#include "tests/support/FakeCloudClient.h"
#include "tests/support/FrameDriver.h"

#include <gtest/gtest.h>

#include <functional>
#include <stdexcept>

namespace qb {
namespace {

// Runs TcbUtil's cloud functions as coroutines on an empty component and checks what they send and
// what they make of the answer. For each row of a table, Script sets the one answer, Run steps
// frames until the call ends, and RunTable compares the result with the row. Two outcomes must be
// kept apart: a refusal is a response with suc false and a message, while a malformed reply makes
// the call throw, which Run turns into an empty result and an error text. LastArgument then reads
// back what the latest call sent.
class Host : public Component {};

// One row of a reply table: what the cloud answers, and what the call gives (or that it fails).
struct Row {
  const char* name;
  std::optional<std::string> reply; // none: the cloud answers an error code without data
  // The call throws instead of answering; `suc` and `msg` are then not looked at.
  bool fails = false;
  bool suc = false;
  // The message expected in the response, which can differ from the one in the reply: a granted
  // room reply may carry a message, but the response has none.
  std::string msg;
};

class TcbUtilCloudFunctionsTest : public ::testing::Test {
protected:
  // `driver` has to stay declared before `host`: members are built in declaration order, and the
  // host is created through the driver.
  TcbUtilCloudFunctionsTest() : host(driver->CreateObject("host").AddComponent<Host>()) {
    log::SetStderrEnabled(false);
    auto fake = std::make_unique<test::FakeCloudClient>();
    cloud = fake.get();
    cloud->signedIn = true;
    TcbUtil::Init(std::move(fake), "env-test");
    // RoomList sends these static filters and one test here changes them, so they must not carry
    // over.
    GameOptional::statusFilter = 0;
    GameOptional::modeFilter = 0;
  }
  ~TcbUtilCloudFunctionsTest() override {
    TcbUtil::App.reset();
    // The hook set by a test refers to a local of that test and must not outlive it.
    TcbUtil::storeCreateRoomSetting = nullptr;
    log::SetStderrEnabled(true);
  }

  // Runs `task` to its end; answers its value, or none with `error` set when it failed.
  template <class T> std::optional<T> Run(Task<T> task, std::string* error = nullptr) {
    std::optional<T> result;
    bool done = false;
    std::string failure;
    // The lambda captures nothing and takes what it needs as parameters. Parameters are stored
    // with the coroutine, while captures would vanish with the lambda object at the end of this
    // statement, before the routine is done.
    host.StartRoutine([](Task<T> t, std::optional<T>& out, bool& finished, std::string& why) -> Routine {
      try {
        out = co_await std::move(t);
      } catch (const std::exception& e) {
        why = e.what();
      }
      finished = true;
    }(std::move(task), result, done, failure));
    // The limit of 20 frames turns a call that does not end into a failed test instead of a hang.
    for (int frame = 0; frame < 20 && !done; ++frame) driver.Step();
    EXPECT_TRUE(done);
    if (error) *error = failure;
    return result;
  }

  void Script(const std::string& function, const Row& row) {
    // Drops what is left from the row before, so that the new answer is the next one given.
    cloud->answers.erase(function);
    // An empty reply text is still a reply and differs from none here, though both end in the
    // function's no-data message.
    if (row.reply) cloud->ReplyWith(function, *row.reply);
    else cloud->RefuseWith(function, "INTERNAL", "internal error");
  }

  // Runs one table: the call made by `call` for each row, checked against the row.
  template <class Response, class Call> void RunTable(const std::string& function, const std::vector<Row>& rows,
                                                      Call call, std::function<void(const Row&, const Response&)> more = {}) {
    for (const Row& row : rows) {
      SCOPED_TRACE(row.name);
      Script(function, row);
      std::string error;
      std::optional<Response> r = Run(call(), &error);
      if (row.fails) {
        EXPECT_FALSE(r);
        EXPECT_FALSE(error.empty());
        continue;
      }
      // A failure here leaves RunTable, not the test that called it, so the checks after the table
      // still run.
      ASSERT_TRUE(r) << error;
      EXPECT_EQ(r->suc, row.suc);
      EXPECT_EQ(r->msg, row.msg);
      if (more) more(row, *r);
    }
  }

  json::Json LastArgument() {
    json::Json j;
    std::string error;
    EXPECT_TRUE(cloud->calls.back().argumentJson);
    EXPECT_TRUE(json::Parse(cloud->calls.back().argumentJson.value_or(""), j, error)) << error;
    return j;
  }

  test::FrameDriver driver;
  Host& host;
  test::CapturingLogSink sink;
  test::FakeCloudClient* cloud = nullptr;
};

// The address replies, shared by create, search and random join.
std::vector<Row> AddressRows(const char* noData) {
  // A missing `suc` means refused, but one that is neither true nor false fails the call. The port
  // may be text or a number as long as it is whole and in range, and a granted reply needs both ip
  // and port.
  return {
      {"granted", R"({"suc":true,"msg":"ignored","ip":"127.0.0.1","port":"8999"})", false, true, ""},
      {"suc as upper-case text, port as a number", R"({"suc":"TRUE","ip":"127.0.0.1","port":8999})", false, true, ""},
      {"refused with a message", R"({"suc":"False","msg":"房间已满"})", false, false, "房间已满"},
      {"refused without a message", R"({"suc":false})", false, false, ""},
      {"refused with a null message", R"({"suc":false,"msg":null})", false, false, ""},
      {"no suc counts as refused", R"({"msg":"x"})", false, false, "x"},
      {"no data", std::nullopt, false, false, noData},
      {"empty result", std::string(), false, false, noData},
      {"suc neither true nor false", R"({"suc":"yes","ip":"h","port":"1"})", true},
      {"granted without ip", R"({"suc":true,"port":"1"})", true},
      {"granted without port", R"({"suc":true,"ip":"h"})", true},
      {"port out of range", R"({"suc":true,"ip":"h","port":"99999999999"})", true},
      {"port with a fraction", R"({"suc":true,"ip":"h","port":1.5})", true},
      {"not an object", R"([1,2])", true},
  };
}

TEST_F(TcbUtilCloudFunctionsTest, CreateRoomReplies) {
  RunTable<CreateRoomResponse>("cl_createRoom_uos", AddressRows("获取房间信息失败，请重试"),
                               [] { return TcbUtil::CreateRoom(8, false, "{}"); },
                               [](const Row& r, const CreateRoomResponse& out) {
                                 // Refused rows come here too, and they carry no address.
                                 if (!r.suc) return;
                                 EXPECT_EQ(out.ip, "127.0.0.1");
                                 EXPECT_EQ(out.port, 8999);
                               });
  // The room size, the privacy flag and the properties are not sent: the argument has just two
  // keys. The device comes first although "date" sorts before it, so the keys keep the order in
  // which they were written.
  const json::Json arg = LastArgument();
  ASSERT_EQ(arg.size(), 2u);
  EXPECT_EQ(arg.begin().key(), "device");
  EXPECT_TRUE(arg["device"].is_string());
  EXPECT_TRUE(arg["date"].is_string());
}

TEST_F(TcbUtilCloudFunctionsTest, SearchRoomReplies) {
  // The no-data message names the room searched for, so it has to match the id passed below.
  RunTable<SearchRoomResponse>("cl_roomSearchV2", AddressRows("没有找到房间123456789"),
                               [] { return TcbUtil::SearchRoom("123456789"); });
  EXPECT_EQ(json::Dump(LastArgument()), R"({"roomId":"123456789"})");
}

TEST_F(TcbUtilCloudFunctionsTest, RandomJoinReplies) {
  RunTable<RandomJoinResponse>("cl_roomRandomJoinV2", AddressRows("获取数据失败，请重试"),
                               [] { return TcbUtil::RandomJoinRoom(); });
  EXPECT_EQ(json::Dump(LastArgument()), R"({"cmd":"rjoin"})");
}

TEST_F(TcbUtilCloudFunctionsTest, RoomListReplies) {
  RunTable<RoomListResponse>(
      "cl_roomListV2",
      {
          {"rooms as an object, in reply order", R"({"suc":"true","rooms":{"z":"z|h|1","a":"a|h|2"},"nextCursor":"12"})",
           false, true, ""},
          {"rooms as text holding JSON", R"({"suc":true,"rooms":"{\"z\":\"z|h|1\",\"a\":\"a|h|2\"}","nextCursor":12})",
           false, true, ""},
          {"refused", R"({"suc":false,"msg":"忙"})", false, false, "忙"},
          {"no data", std::nullopt, false, false, "获取房间列表信息失败，请重试"},
          {"no rooms", R"({"suc":true,"nextCursor":"1"})", true},
          {"no cursor", R"({"suc":true,"rooms":{}})", true},
          {"rooms not an object", R"({"suc":true,"rooms":[1],"nextCursor":"1"})", true},
          {"a room value not text", R"({"suc":true,"rooms":{"a":1},"nextCursor":"1"})", true},
          {"rooms text not JSON", R"({"suc":true,"rooms":"{oops","nextCursor":"1"})", true},
      },
      [] { return TcbUtil::RoomList(6); },
      [](const Row& row, const RoomListResponse& r) {
        if (!row.suc) return;
        using Rooms = std::vector<std::pair<std::string, std::string>>;
        // The list keeps the order of the reply, z before a, where a sorted map would turn them
        // round. The cursor is 12 whether it came as text or as a number.
        EXPECT_EQ(r.rooms, (Rooms{{"z", "z|h|1"}, {"a", "a|h|2"}}));
        EXPECT_EQ(r.nextCursor, 12);
      });
  // The filters are read when the call is made and go out as text, like the cursor. A refusal will
  // do as the answer, since only the argument is checked.
  GameOptional::statusFilter = 2;
  GameOptional::modeFilter = 1;
  cloud->ReplyWith("cl_roomListV2", R"({"suc":false})");
  Run(TcbUtil::RoomList(0));
  EXPECT_EQ(json::Dump(LastArgument()), R"({"cursor":"0","statusFilter":"2","modeFilter":"1"})");
}

// The second dictionary leaves out the time, the user, the words and the count, and must still be
// accepted.
constexpr char kDicts[] =
    R"([{"Status":1,"TimeStamp":1700000000000,"TypeName":"动物","DictName":"猫狗","_id":"d1","userId":"u1",)"
    R"("Words":["猫","狗"],"UseTotal":3},{"Status":0,"TypeName":"其他","DictName":"杂","_id":"d2"}])";

TEST_F(TcbUtilCloudFunctionsTest, SearchWDReplies) {
  std::vector<std::string> seen;
  std::vector<UploadWordDictInfo> first; // the first delivery
  RunTable<SearchWDResponse>(
      "cl_searchCustomWordDict",
      {
          {"list as JSON", std::string(R"({"suc":true,"UploadedDicts":)") + kDicts + "}", false, true, ""},
          {"list as text", std::string(R"({"suc":true,"UploadedDicts":)") + json::Dump(json::Json(kDicts)) + "}",
           false, true, ""},
          {"no list", R"({"suc":true})", false, true, ""},
          {"refused", R"({"suc":false,"msg":"无"})", false, false, "无"},
          {"no data", std::nullopt, false, false, "搜索失败，请稍后重试"},
          {"a malformed dictionary", R"({"suc":true,"UploadedDicts":[{"Status":"x"}]})", true},
      },
      [&seen, &first] {
        return TcbUtil::SearchWD("猫", [&seen, &first](const std::vector<UploadWordDictInfo>& list) {
          seen.push_back(std::to_string(list.size()));
          if (seen.size() == 1) first = list;
        });
      });
  // Six rows give three deliveries: the list as JSON, the list as text, and an empty list for the
  // granted reply that has none.
  EXPECT_EQ(seen, (std::vector<std::string>{"2", "2", "0"})); // the callback runs on success only
  ASSERT_EQ(first.size(), 2u);
  EXPECT_EQ(first[0].UseTotal, 3);
  EXPECT_EQ(first[0].TimeStamp, 1700000000000u);
  // Words left out of the reply give an empty optional, not an empty list, so the two cases can be
  // told apart.
  EXPECT_FALSE(first[1].Words);
  EXPECT_EQ(json::Dump(LastArgument()), R"({"wdName":"猫"})");
}

TEST_F(TcbUtilCloudFunctionsTest, QueryCustomWordDictRepliesAndWordFlag) {
  // This function takes its refusal text from Msg, where the search and room functions read msg;
  // the first row holds both to show which one counts.
  RunTable<QueryCustomWordDictResponse>(
      "cl_queryCustomWordDict",
      {
          {"refused: the message key is Msg", R"({"suc":false,"msg":"a","Msg":"b"})", false, false, "b"},
          {"no data", std::nullopt, false, false, "获取上传的词组失败，请稍后重试"},
          {"with words", std::string(R"({"suc":true,"UploadedDicts":)") + kDicts + "}", false, true, ""},
      },
      [] { return TcbUtil::QueryCustomWordDict(18446744073709551615u, 0, nullptr); });
  // The largest unsigned 64-bit value has to arrive digit for digit; passed through a double it
  // would become 18446744073709551616. The granted row also shows that the callback may be null.
  EXPECT_EQ(json::Dump(LastArgument()), R"({"timeStamp":18446744073709551615,"withoutWords":0})");

  std::vector<UploadWordDictInfo> got;
  cloud->ReplyWith("cl_queryCustomWordDict", std::string(R"({"suc":true,"UploadedDicts":)") + kDicts + "}");
  Run(TcbUtil::QueryCustomWordDict(5, 1, [&got](const std::vector<UploadWordDictInfo>& list) { got = list; }));
  ASSERT_EQ(got.size(), 2u);
  // The flag is only passed on: the scripted reply holds words, so they are delivered although
  // withoutWords was 1.
  EXPECT_EQ(got[0].Words, (std::vector<std::string>{"猫", "狗"}));
  EXPECT_EQ(json::Dump(LastArgument()), R"({"timeStamp":5,"withoutWords":1})");
}

TEST_F(TcbUtilCloudFunctionsTest, GetUploadedDictRepliesAndSendsNoArgument) {
  int calls = 0;
  std::vector<UploadWordDictInfo> uploads;
  std::vector<std::pair<std::string, std::int32_t>> extra;
  RunTable<GetUploadedResponse>(
      "cl_getUploadedWordDict",
      {
          {"no data", std::nullopt, false, false, "获取上传的词组失败，请稍后重试"},
          {"refused", R"({"suc":"false","Msg":"不行"})", false, false, "不行"},
          {"malformed extra data", R"({"suc":true,"PassExtraData":{"a":"x"}})", true},
          {"granted, extra data as text", std::string(R"({"suc":true,"UploadedDicts":)") + kDicts +
                                              R"(,"PassExtraData":"{\"猫狗\":1,\"新\":0}"})",
           false, true, ""},
      },
      [&] {
        return TcbUtil::GetUploadedDict(
            [&](std::vector<UploadWordDictInfo> list, const std::vector<std::pair<std::string, std::int32_t>>& pairs) {
              ++calls;
              uploads = std::move(list);
              extra = pairs;
            });
      });
  // The refusal and the malformed extra data must not reach the callback, although the latter
  // reply says suc true.
  EXPECT_EQ(calls, 1);
  EXPECT_FALSE(cloud->calls.back().argumentJson); // no argument at all, not an empty object
  EXPECT_EQ(uploads.size(), 2u);
  // The pairs keep the order of the reply; sorted by their bytes, 新 would come before 猫狗.
  EXPECT_EQ(extra, (std::vector<std::pair<std::string, std::int32_t>>{{"猫狗", 1}, {"新", 0}}));
}

TEST_F(TcbUtilCloudFunctionsTest, UploadCustomWordDictReplies) {
  // A granted upload keeps its message, which the room functions drop on success.
  RunTable<UploadCustomWordDictResponse>(
      "cl_uploadCustomWordDict",
      {
          {"granted with a message and no status", R"({"suc":true,"Msg":"审核中"})", false, true, "审核中"},
          {"granted with a status", R"({"suc":true,"extraPassStatus":"1"})", false, true, ""},
          {"refused", R"({"suc":false,"Msg":"重名"})", false, false, "重名"},
          {"no data", std::nullopt, false, false, "上传失败，请稍后重试"},
          {"bad status", R"({"suc":true,"extraPassStatus":"one"})", true},
      },
      [] { return TcbUtil::UploadCustomWordDict(WordDictInfo{true, "动物", "猫狗", {"猫", "狗"}}); },
      [](const Row& row, const UploadCustomWordDictResponse& r) {
        // A missing status counts as 0, as it does for a refusal or when there is no data.
        EXPECT_EQ(r.extraPassStatus, std::string(row.name) == "granted with a status" ? 1 : 0);
      });
  // Wdi is text holding JSON, hence the escaped quotes, and UserId is the id of the signed-in
  // user.
  EXPECT_EQ(json::Dump(LastArgument()),
            R"({"Wdi":"{\"IsWorkShop\":true,\"TypeName\":\"动物\",\"DictName\":\"猫狗\",\"Words\":[\"猫\",\"狗\"]}",)"
            R"("UserId":"uuid-1"})");
}

TEST_F(TcbUtilCloudFunctionsTest, SignedOutNeverCallsAndFailuresPropagate) {
  std::vector<std::string> stored;
  TcbUtil::storeCreateRoomSetting = [&stored](bool isPrivate, std::int32_t, std::int32_t maxPlayers,
                                              const std::string& props) {
    stored.push_back(fmt::format("{} {} {}", isPrivate, maxPlayers, props));
  };
  // There is a user here, but one without an id, and that alone counts as signed out.
  cloud->user = cloud::CloudUser{std::nullopt, "CUSTOM"};
  EXPECT_EQ(Run(TcbUtil::CreateRoom(8, true, "{}"))->msg, "获取身份失败，请重新登录");
  EXPECT_EQ(Run(TcbUtil::SearchRoom("1"))->msg, "获取身份失败，请重新登录");
  EXPECT_EQ(Run(TcbUtil::RandomJoinRoom())->msg, "获取身份失败，请重新登录");
  EXPECT_EQ(Run(TcbUtil::RoomList(0))->msg, "获取身份失败，请重新登录");
  EXPECT_EQ(Run(TcbUtil::SearchWD("a", nullptr))->msg, "获取身份失败，请重新登录");
  EXPECT_EQ(Run(TcbUtil::QueryCustomWordDict(0, 0, nullptr))->msg, "获取身份失败，请重新登录");
  EXPECT_EQ(Run(TcbUtil::GetUploadedDict(nullptr))->msg, "获取身份失败，请重新登录");
  EXPECT_EQ(Run(TcbUtil::UploadCustomWordDict({}))->msg, "获取身份失败，请重新登录");
  // All eight calls above were refused before they reached the cloud, and CreateRoom also before
  // it stored its setting.
  EXPECT_TRUE(cloud->calls.empty());
  EXPECT_TRUE(stored.empty());
  EXPECT_TRUE(sink.Contains("uuid is null!"));

  // Signed in: the setting is stored before the call, even when the call then fails.
  cloud->user = cloud::CloudUser{std::string("uuid-1"), "CUSTOM"};
  cloud->FaultWith("cl_createRoom_uos", "connection refused");
  std::string error;
  EXPECT_FALSE(Run(TcbUtil::CreateRoom(12, true, R"({"paintTime":60})"), &error));
  EXPECT_NE(error.find("connection refused"), std::string::npos);
  EXPECT_EQ(stored, (std::vector<std::string>{R"(true 12 {"paintTime":60})"}));

  // The report is sent without awaiting and without the check.
  cloud->user = cloud::CloudUser{std::nullopt, "CUSTOM"};
  TcbUtil::ReportWD("猫狗", "低俗");
  // No frame has run since ReportWD returned, so the call must have gone out inside it.
  EXPECT_EQ(cloud->calls.back().name, "cl_reportWordDict");
  EXPECT_EQ(json::Dump(LastArgument()), R"({"wdName":"猫狗","reason":"低俗"})");
}

} // namespace
} // namespace qb
