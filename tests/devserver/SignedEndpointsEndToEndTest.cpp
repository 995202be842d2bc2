// The game against the local backend over real HTTP on loopback: sign-in through loginV2 (with the instant-
// messaging account hook and the store-account check), the signature and time-stamp refusals, the ban with its
// dialog, the catalogue, a stored report, moderation of a new name, a purchase and a rename through cl_operation,
// a resent batch applied once, and a log free of every secret.
#include "devserver/cloud/CloudBackend.h"
#include "devserver/cloud/OperationStream.h"
#include "devserver/cloud/SqliteStatement.h"
#include "devserver/game/WordLists.h"
#include "engine/core/GameObject.h"
#include "engine/routine/Routine.h"
#include "engine/store/MemorySettingsStore.h"
#include "engine/ui/UiFactory.h"
#include "engine/ui/UiSystem.h"
#include "game/BanStateChecker.h"
#include "online/AdMgr.h"
#include "online/EndpointHttp.h"
#include "online/TcbData.h"
#include "online/TcbMsg.h"
#include "online/TcbUtil.h"
#include "online/WordFilter.h"
#include "platform/base64/Base64.h"
#include "platform/cloud/HttpCloudClient.h"
#include "platform/json/JsonRecord.h"
#include "room/NetworkManager.h"
#include "room/UserInfo.h"
#include "shell/DialogMasks.h"
#include "shell/DrawGameSettings.h"
#include "tests/support/CapturingLogSink.h"
#include "tests/support/FrameDriver.h"

#include <gtest/gtest.h>
#include <httplib.h>

#include <chrono>
#include <iostream>
#include <thread>

namespace qb::devserver {
namespace {

constexpr const char* kSignSalt = "testsaltab";
constexpr const char* kLoginSalt = "testsaltab_LGN";
constexpr const char* kFilterKey = "filterkey0filterkey0filterkey012";
constexpr const char* kAuditSecret = "auditsecret0auditsecret0audit012";
constexpr const char* kStoreToken = "store-access-token-1";

class Host : public Component {};

class SignedEndToEndTest : public ::testing::Test {
protected:
  SignedEndToEndTest() : host(driver->CreateObject("host").AddComponent<Host>()) {
    log::SetStderrEnabled(false);
    SettingsStore::SetCurrent(&store);
    CloudBackendOptions options;
    options.port = 0;
    options.signedEndpoints.signSalt = kSignSalt;
    options.signedEndpoints.loginSalt = kLoginSalt;
    options.signedEndpoints.imAccount = [this](const std::string& user, const std::string& password) {
      std::lock_guard lock(imMutex);
      imAccounts.emplace_back(user, password);
      return imAccepts;
    };
    options.moderation.filterAppId = "1000001";
    options.moderation.filterKey = kFilterKey;
    options.moderation.auditSecret = kAuditSecret;
    options.moderation.forumId = "1";
    backend = std::make_unique<CloudBackend>(options);
    backend->Start();

    auto s = std::make_unique<DrawGameSettings>();
    s->devServer = true;
    s->devTcbURL = Base();
    s->devEnvId = "quibbo-dev";
    s->devSignSalt = kSignSalt;
    s->devLoginSalt = kLoginSalt;
    s->devWordFilterURL = Base() + "/moderation/v1/match";
    s->devWordFilterAppId = "1000001";
    s->devWordFilterKey = kFilterKey;
    s->devWordCheckURL = Base() + "/v1.0/zelt_proxy_game/check/text.json";
    s->devWordCheckSecret = kAuditSecret;
    s->devForumId = "1";
    DrawGameSettings::instance = std::move(s);
    TcbUtil::Init(std::make_unique<cloud::HttpCloudClient>(Base()), "quibbo-dev");
    TcbData::UserInfo.reset();
    TcbData::myPlayerData = {};
  }
  ~SignedEndToEndTest() override {
    if (HasFailure()) for (const auto& e : sink.Entries()) std::cerr << "LOG " << e.message << "\n";
    driver.engine.reset();
    TcbUtil::App.reset();
    TcbData::UserInfo.reset();
    EndpointHttp::SetSender(nullptr);
    DrawGameSettings::instance.reset();
    backend.reset();
    SettingsStore::SetCurrent(nullptr);
    UserInfo::zeltID.clear();
    log::SetStderrEnabled(true);
  }

  std::string Base() const { return "http://127.0.0.1:" + std::to_string(backend->Port()); }

  // Runs frames until `done`, for at most 15 s of wall time. Game time stands still while `waiting` says an answer
  // from the backend is outstanding (it arrives in wall time), and moves `step` seconds a frame otherwise.
  template <class Done> bool Until(Done done, double step = 0, std::function<bool()> waiting = {}) {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(15);
    while (!done()) {
      if (std::chrono::steady_clock::now() > deadline) return false;
      driver.Step(1, waiting && waiting() ? 0 : step);
      std::this_thread::yield();
    }
    return true;
  }
  bool RunToEnd(Routine routine, double step = 0) {
    RoutineHandle handle = host.StartRoutine(std::move(routine));
    return Until([&] { return !handle.IsRunning(); }, step);
  }

  struct Ticket {
    std::string ticket, imSign, imId, roomToken;
  };
  Ticket GetTicket(const std::string& zeltId, const std::string& token) {
    Ticket t;
    EXPECT_TRUE(RunToEnd(TcbUtil::GetLoginTicket(zeltId, token, [&t](std::string a, std::string b, std::string c,
                                                                     std::string d) { t = {a, b, c, d}; })));
    return t;
  }
  bool SignIn(const std::string& zeltId) {
    const Ticket t = GetTicket(zeltId, kStoreToken);
    std::optional<bool> ok;
    EXPECT_TRUE(RunToEnd([](std::string ticket, std::string token, std::optional<bool>& out) -> Routine {
      out = co_await TcbUtil::LoginWithTicket(std::move(ticket), std::move(token));
    }(t.ticket, t.roomToken, ok)));
    secrets.push_back(t.ticket);
    secrets.push_back(t.roomToken);
    secrets.push_back(t.imSign);
    return ok.value_or(false);
  }
  StoredPlayer Stored(const std::string& zeltId) { return *backend->Store().Find(zeltId); }

  // Nothing secret in any log line of the client or the backend.
  void ExpectLogFree() {
    std::vector<std::string> all = secrets;
    for (const char* s : {kSignSalt, kLoginSalt, kFilterKey, kAuditSecret, kStoreToken}) all.emplace_back(s);
    all.push_back(TcbData::AccessToken);
    for (const auto& entry : sink.Entries())
      for (const std::string& secret : all)
        if (!secret.empty()) {
          EXPECT_EQ(entry.message.find(secret), std::string::npos) << entry.message;
        }
  }

  MemorySettingsStore store;
  test::CapturingLogSink sink;
  test::FrameDriver driver;
  Host& host;
  std::unique_ptr<CloudBackend> backend;
  std::mutex imMutex;
  std::vector<std::pair<std::string, std::string>> imAccounts;
  bool imAccepts = true;
  std::vector<std::string> secrets;
};

TEST_F(SignedEndToEndTest, SignInGoesThroughTheSignedTicketEndpoint) {
  const Ticket first = GetTicket("p1", kStoreToken);
  ASSERT_EQ(first.ticket.size(), 64u) << first.ticket;
  EXPECT_EQ(first.imId, "1400000000");
  EXPECT_GE(first.imSign.size(), 32u);
  EXPECT_NE(first.imSign, "p1");
  {
    std::lock_guard lock(imMutex);
    ASSERT_EQ(imAccounts.size(), 1u);
    EXPECT_EQ(imAccounts[0], std::make_pair(std::string("p1"), first.imSign));
  }
  ASSERT_TRUE(SignIn("p1"));
  EXPECT_EQ(TcbData::myPlayerData.ZeltId, "p1");
  // The room server admits the player with the room-server token of the latest ticket.
  EXPECT_EQ(backend->VerifyRoomToken(Stored("p1").uuid, TcbData::GSToken), "p1");
  EXPECT_EQ(backend->VerifyRoomToken(Stored("p1").uuid, first.roomToken), std::nullopt) << "replaced";

  // The same account gets the same instant-messaging password again; another store token is refused.
  EXPECT_EQ(GetTicket("p1", kStoreToken).imSign, first.imSign);
  const Ticket stolen = GetTicket("p1", "someone-elses-token");
  EXPECT_EQ(std::tie(stolen.ticket, stolen.imSign), std::make_tuple("Error", "30"));
  // A failed account provisioning fails the sign-in.
  imAccepts = false;
  const Ticket noIm = GetTicket("p2", kStoreToken);
  EXPECT_EQ(std::tie(noIm.ticket, noIm.imSign), std::make_tuple("Error", "50"));
  secrets.push_back(first.imSign);
  ExpectLogFree();
}

TEST_F(SignedEndToEndTest, StaleOrBadlySignedRequestsAreRefused) {
  httplib::Client raw("127.0.0.1", backend->Port());
  const std::int64_t now =
      std::chrono::duration_cast<std::chrono::seconds>(std::chrono::system_clock::now().time_since_epoch()).count() *
      1000;
  auto get = [&](const SignedUrl& url) {
    auto res = raw.Get(url.url.substr(Base().size()));
    return res ? std::make_pair(res->status, res->body) : std::make_pair(-1, std::string());
  };
  // A replay from an hour ago is outside the window; the game reads "20" as a wrong clock.
  EXPECT_EQ(get(TcbUtil::LoginTicketUrl(Base(), now - 3600000, "p1", kStoreToken, kLoginSalt)).second, "error_20");
  EXPECT_EQ(get(TcbUtil::LoginTicketUrl(Base(), now, "p1", kStoreToken, "wrongsalt_ABC")).second, "error_10");
  EXPECT_EQ(get(TcbUtil::LoginTicketUrl(Base(), now, "p 1", kStoreToken, kLoginSalt)).second, "error_40");
  EXPECT_EQ(get(TcbUtil::BanUrl(Base(), now, "p1", "wrongsaltx")).first, 403);
  EXPECT_EQ(get(TcbUtil::BanUrl(Base(), now - 3600000, "p1", kSignSalt)).first, 403);
  EXPECT_EQ(get(TcbUtil::KeyWordsUrl(Base(), now, "p1", "wrongsaltx")).first, 403);
  EXPECT_EQ(get(TcbUtil::BanUrl(Base(), now, "p1", kSignSalt)), std::make_pair(200, std::string("0")));
  EXPECT_TRUE(sink.Contains("bad signature"));
  EXPECT_TRUE(sink.Contains("time stamp outside the window"));
  ExpectLogFree();
}

TEST_F(SignedEndToEndTest, ABannedPlayerGetsTheClosingDialog) {
  const std::int64_t until = 4102444800000; // 2100-01-01
  backend->SetBan("p1", until);
  std::int64_t ban = 0;
  ASSERT_TRUE(RunToEnd(TcbUtil::GetBan("p1", [&ban](std::int64_t v) { ban = v; })));
  EXPECT_EQ(ban, until);
  backend->SetBan("p2", 1000); // ended long ago
  ASSERT_TRUE(RunToEnd(TcbUtil::GetBan("p2", [&ban](std::int64_t v) { ban = v; })));
  EXPECT_EQ(ban, 0);

  driver->System<ui::UiSystem>();
  GameObject& canvas = ui::UiFactory::CreateCanvas(driver->ActiveScene(), "Canvas");
  ErrorDialog& dialog = ErrorDialog::Build(canvas, DialogMasks::Build(canvas));
  BanStateChecker& checker = driver->CreateObject("Ban").AddComponent<BanStateChecker>();
  UserInfo::zeltID = "p1";
  ASSERT_TRUE(RunToEnd(checker.Check(&dialog)));
  EXPECT_TRUE(dialog.gameObject().activeSelf());
  EXPECT_EQ(dialog.messageText->text(), BanStateChecker::BanText(until));
  EXPECT_TRUE(dialog.gameEnd);
}

TEST_F(SignedEndToEndTest, WordListsNoticeAndReports) {
  std::optional<TcbUtil::WordsInfo> words;
  ASSERT_TRUE(RunToEnd(TcbUtil::GetKeyWords("本地 名", [&](std::optional<TcbUtil::WordsInfo> w) { words = w; })));
  ASSERT_TRUE(words);
  EXPECT_TRUE(words->notice.starts_with("[1]"));
  ASSERT_FALSE(words->wordKey.empty());
  // Every official dictionary named is one the room server can draw words from.
  std::set<std::string> lists;
  for (const auto& [name, list] : WordLists::Builtin().Lists()) lists.insert(name);
  for (const auto& [category, names] : words->wordKey)
    for (const std::string& name : names) EXPECT_TRUE(lists.contains(name)) << name;
  for (const std::string& name : words->hotWD) EXPECT_TRUE(lists.contains(name)) << name;

  ASSERT_TRUE(RunToEnd(TcbUtil::Report("p1", 3, "p2", "aGk+/w==", "room 7", "3画得不雅")));
  EXPECT_TRUE(sink.Contains(" 举报结果:ok"));
  std::vector<std::string> stored;
  backend->Store().InTransaction([&](PlayerStore::Transaction& t) {
    Statement row(t.db(), "SELECT reporter, target, room_id, chain_index, paint, note FROM reports", {});
    while (row.Step())
      stored = {row.Text(0), row.Text(1), row.Text(2), std::to_string(row.Int(3)), row.Text(4), row.Text(5)};
  });
  EXPECT_EQ(stored, (std::vector<std::string>{"p1", "p2", "room 7", "3", "aGk+/w==", "3画得不雅"}));
}

TEST_F(SignedEndToEndTest, RenameWithModerationAndBuyThroughTheOperationStream) {
  backend->Store().LoadOrCreate("p1");
  backend->Store().InTransaction([](PlayerStore::Transaction& t) {
    StoredPlayer p = *t.Find("p1");
    p.readAds = 5; // enough adverts watched for a rename
    t.Save(p);
  });
  ASSERT_TRUE(SignIn("p1"));
  TcbMsg& msg = driver->CreateObject("Tcb").AddComponent<TcbMsg>();

  // The name is screened first: a forbidden word is masked and refused by the audit; a clean name passes both.
  std::optional<std::string> masked;
  ASSERT_TRUE(RunToEnd(WordFilter::Filt("小笨蛋", [&](std::optional<std::string> m) { masked = m; })));
  EXPECT_EQ(masked, "小**");
  std::int32_t code = -1;
  std::string why;
  ASSERT_TRUE(RunToEnd(WordCheck::Filt("小笨蛋", "p1", [&](std::int32_t c, std::string m) { code = c, why = m; })));
  EXPECT_EQ(code, 1);
  EXPECT_EQ(why, "未通过数美检测，理由:含有违禁词");
  ASSERT_TRUE(RunToEnd(WordFilter::Filt("画家小王", [&](std::optional<std::string> m) { masked = m; })));
  EXPECT_EQ(masked, "画家小王");
  ASSERT_TRUE(RunToEnd(WordCheck::Filt("画家小王", "p1", [&](std::int32_t c, std::string) { code = c; })));
  EXPECT_EQ(code, 0);

  // Buy and wear an item, then rename: the changes the game shows go out in batches and land in the record.
  // Prices are the catalogue's (times GoldReward 1): 80 for the first face, 110 for the second; the record starts
  // with 100 gold and the female sex.
  TcbData::myPlayerData.Gold -= 80;
  TcbMsg::SendShopUseGold(21000001, 1);
  TcbMsg::SendChangeEquip(2, 21000001);
  TcbMsg::SendShopUseGold(21000002, 1); // 20 gold left: refused by the backend
  TcbMsg::SendChangeEquip(2, 21000002); // not owned: refused
  std::optional<bool> renamed;
  TcbMsg::SendChangeName("画家小王", [&renamed](bool applied) { renamed = applied; });
  ASSERT_TRUE(Until([&] { return renamed.has_value(); }, 0.25, [&msg] { return msg.HasBatchInFlight(); }));
  EXPECT_EQ(renamed, true);
  EXPECT_EQ(TcbData::myPlayerData.Name, "画家小王");
  EXPECT_EQ(TcbData::myPlayerData.ReadAds, 0);
  const StoredPlayer p = Stored("p1");
  EXPECT_EQ(p.name, "画家小王");
  EXPECT_EQ(p.gold, 20);
  EXPECT_EQ(p.items, (std::map<std::int32_t, std::int32_t>{{21000001, 1}}));
  EXPECT_EQ(p.equipJson, R"({"0":{"2":21000001}})");
  EXPECT_TRUE(sink.Contains("not enough gold"));
  EXPECT_TRUE(msg.Queue().empty());
  ExpectLogFree();
}

TEST_F(SignedEndToEndTest, APurchaseTheBackendRefusesIsUndoneByTheSyncAfterIt) {
  backend->Store().LoadOrCreate("p1");
  backend->Store().InTransaction([](PlayerStore::Transaction& t) {
    StoredPlayer p = *t.Find("p1");
    p.items = {{21000001, 1}};
    p.equipJson = R"({"0":{"2":21000001}})";
    t.Save(p);
  });
  ASSERT_TRUE(SignIn("p1"));
  TcbMsg& msg = driver->CreateObject("Tcb").AddComponent<TcbMsg>();
  // The gold was spent elsewhere meanwhile: the game still shows 100 and buys a face of 80 as the appearance window
  // does, the profile sync after it included. The backend refuses it for want of gold.
  backend->Store().InTransaction([](PlayerStore::Transaction& t) {
    StoredPlayer p = *t.Find("p1");
    p.gold = 30;
    t.Save(p);
  });
  AvatarItem face;
  face.id = 21000005;
  face.price = 80;
  face.bodyPart = AvatarBodyPart::Head;
  face.sex = AvatarSex::Female;
  NetworkManager::BuyAndWearEquipment(face);
  ASSERT_TRUE(TcbData::myPlayerData.Items.contains(face.id));
  std::optional<bool> synced;
  TcbMsg::SendSyncFeedBack([&synced](bool applied) { synced = applied; });
  ASSERT_TRUE(Until([&] { return synced.has_value(); }, 0.25, [&msg] { return msg.HasBatchInFlight(); }));
  EXPECT_EQ(synced, true);
  const StoredPlayer p = Stored("p1");
  EXPECT_EQ(p.gold, 30);
  EXPECT_EQ(p.items, (std::map<std::int32_t, std::int32_t>{{21000001, 1}}));
  EXPECT_EQ(TcbData::myPlayerData.Gold, p.gold);
  EXPECT_EQ(TcbData::myPlayerData.Items, p.items);
  EXPECT_EQ(TcbData::myPlayerData.Equip, (TcbUtil::EquipMap{{0, {{2, 21000001}}}}));
  EXPECT_TRUE(sink.Contains("not enough gold"));
  ExpectLogFree();
}

TEST_F(SignedEndToEndTest, AWatchedAdvertIsRewardedOnceAndAShortPurchaseChangesNothing) {
  ASSERT_TRUE(SignIn("p1"));
  TcbMsg& msg = driver->CreateObject("Tcb").AddComponent<TcbMsg>();
  AdMgr& adverts = driver->CreateObject("Adverts").AddComponent<AdMgr>(); // no SDK: a show counts as watched
  const StoredPlayer before = Stored("p1");
  int ended = 0;
  adverts.ShowGoldAddReward([&ended] { ++ended; });
  ASSERT_TRUE(Until([&] { return ended > 0; }, 0.25, [&msg] { return msg.HasBatchInFlight(); }));
  driver.Step(8, 0.25);
  EXPECT_EQ(ended, 1);
  EXPECT_EQ(Stored("p1").gold, before.gold + OperationStream::kAdGold);
  EXPECT_EQ(TcbData::myPlayerData.Gold, Stored("p1").gold);
  EXPECT_EQ(TcbData::myPlayerData.ReadAds, before.readAds + 1);

  // 150 gold against a face of 170: refused on the client, nothing queued, the same gold on both sides.
  AvatarItem face;
  face.id = 21000004;
  face.price = 170;
  face.bodyPart = AvatarBodyPart::Head;
  NetworkManager::BuyAndWearEquipment(face);
  EXPECT_TRUE(msg.Queue().empty());
  EXPECT_EQ(TcbData::myPlayerData.Gold, Stored("p1").gold);
  EXPECT_FALSE(TcbData::myPlayerData.Items.contains(face.id));
  ExpectLogFree();
}

TEST_F(SignedEndToEndTest, AResentBatchIsAppliedOnce) {
  ASSERT_TRUE(SignIn("p1"));
  std::deque<TcbRequest> queue{TcbRequest{OperationType::AddGoldViaAd, 0, 0, 0, {}, {}}};
  std::vector<std::uint8_t> buffer;
  const TcbMsg::Batch batch = TcbMsg::BuildBatch(queue, "device-1", 41, buffer);
  json::Json argument = {{"data", batch.save.data}, {"opType", batch.save.opType}, {"cb", nullptr}};
  auto call = [&] {
    Async<cloud::CloudFunctionResult> result = TcbUtil::App->CallFunction("cl_operation", argument);
    EXPECT_TRUE(Until([&] { return result.IsDone(); }));
    return result.IsCompleted() ? result.Result().json : std::string("failed");
  };
  const std::int32_t before = Stored("p1").gold;
  const std::string first = call();
  const std::string again = call(); // a retry after a lost answer, or after a restart
  EXPECT_EQ(first, again);
  EXPECT_EQ(Stored("p1").gold, before + OperationStream::kAdGold);
  EXPECT_NE(first.find("\"ResultCode\":0"), std::string::npos) << first;

  // Another batch with the same index but other bytes (a reinstalled game) is applied.
  queue.push_back(TcbRequest{OperationType::ChangeSex, 1, 0, 0, {}, {}});
  argument["data"] = TcbMsg::BuildBatch(queue, "device-1", 41, buffer).save.data;
  argument["opType"] = 100;
  call();
  EXPECT_EQ(Stored("p1").sex, 1);
  // A malformed batch is refused as a bad argument.
  argument["data"] = base64::Encode(std::string_view("\x03""abc\x01\x00\x00\x00\x07\xff", 10));
  Async<cloud::CloudFunctionResult> bad = TcbUtil::App->CallFunction("cl_operation", argument);
  ASSERT_TRUE(Until([&] { return bad.IsDone(); }));
  ASSERT_TRUE(bad.IsCompleted());
  EXPECT_EQ(bad.Result().code, "INVALID_ARGUMENT");
}

} // namespace
} // namespace qb::devserver
