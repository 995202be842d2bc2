// The chat: the line texts and rules as tables, the recycled lines, the unread badge, the black list, the ban, and
// every screening outcome of a send (mask, then audit) over a scripted HTTP sender.
#include "game/ChatView.h"
#include "game/ReportWindowView.h"
#include "online/EndpointHttp.h"
#include "online/TcbData.h"
#include "online/TcbUtil.h"
#include "room/UserInfo.h"
#include "shell/DrawGameSettings.h"
#include "tests/game/GameFlowFixture.h"
#include "tests/support/FakeHttpSender.h"

#include <gtest/gtest.h>

#include <algorithm>

namespace qb {
namespace {

using test::GameFlowFixture;

// Tests the chat's static text and rule functions directly, and the rest through the Chat fixture,
// which puts the player in a room and answers HTTP requests from a script. A typed text passes the
// mask, then the audit, and only then shows as a line and leaves as C2S_Chat; the tests follow it
// by lines, request counts and sent-command counts. The report windows are opened from a name or
// directly. Settings, player data and the HTTP sender are static, so the fixture resets them.
TEST(ChatRules, LineTextsEscapeWhatPlayersTyped) {
  EXPECT_EQ(ChatView::PlayerLine("小明", "你好"), "<color=#7AEBFF>[<link=\"n\">小明</link>]</color>: 你好");
  EXPECT_EQ(ChatView::SystemLine("开始"), "<color=#FABB27>[系统提示]:开始</color>");
  // No typed text may open a tag: every '<' is followed by a zero-width space.
  EXPECT_EQ(ChatView::PlayerLine("<b>", "<color=#FF0000>x"),
            "<color=#7AEBFF>[<link=\"n\"><\u200Bb></link>]</color>: <\u200Bcolor=#FF0000>x");
}

TEST(ChatRules, BanEndsAndKeyboardMeasures) {
  // Each row is now, ban end, banned: the ban holds only while its end is later than now, so an
  // end equal to now is already over.
  const std::tuple<std::int64_t, std::int64_t, bool> bans[] = {
      {100, 0, false}, {100, 100, false}, {100, 101, true}, {100, 99, false}};
  for (const auto& [now, end, banned] : bans) EXPECT_EQ(ChatView::ChatBanned(now, end), banned) << now << " " << end;

  // 200 pixels or less are measured again on the next frame; from 201 on the height is fixed.
  ChatView::fullSize = false;
  std::int32_t measure = 150;
  const auto probe = [&measure]() -> std::optional<std::int32_t> { return measure; };
  EXPECT_EQ(ChatView::KeyboardHeight(probe), 150);
  measure = 200;
  EXPECT_EQ(ChatView::KeyboardHeight(probe), 200);
  measure = 640;
  EXPECT_EQ(ChatView::KeyboardHeight(probe), 640);
  measure = 900;
  EXPECT_EQ(ChatView::KeyboardHeight(probe), 640);
  ChatView::fullSize = false;
  EXPECT_EQ(ChatView::KeyboardHeight([]() -> std::optional<std::int32_t> { return std::nullopt; }), 0);
  EXPECT_TRUE(ChatView::fullSize);
  // Both are static, so they are put back for the tests that follow.
  ChatView::fullSize = false;
  ChatView::androidHeight = 0;

  EXPECT_EQ(ChatViewSize::Height(1920, 1920, 168), 168);
  // The 240 by which 2400 exceeds 2160 is added to the normal size: 168 + 240 = 408.
  EXPECT_EQ(ChatViewSize::Height(2400, 2160, 168), 408);
}

class Chat : public GameFlowFixture {
protected:
  Chat() {
    auto fake = std::make_unique<test::FakeHttpSender>();
    // Ownership moves to EndpointHttp on the next line, so http only borrows the sender, up to the
    // SetSender call in the destructor.
    http = fake.get();
    EndpointHttp::SetSender(std::move(fake));
    auto s = std::make_unique<DrawGameSettings>();
    s->devServer = true;
    s->devTcbURL = "http://127.0.0.1:8998";
    s->devSignSalt = "abcdefghij";
    s->devLoginSalt = "abcdefghij_XYZ";
    s->devWordFilterURL = "http://127.0.0.1:8998/moderation/v1/match";
    s->devWordFilterAppId = "1000001";
    s->devWordFilterKey = "filterkey0filterkey0filterkey012";
    s->devWordCheckURL = "http://127.0.0.1:8998/v1.0/zelt_proxy_game/check/text.json";
    s->devWordCheckSecret = "auditsecret0auditsecret0audit012";
    DrawGameSettings::instance = std::move(s);
    EnterRoom();
    auto me = std::make_shared<RoomPlayerRecord>();
    me->id = kMe;
    me->name = "我";
    // EnterRoom has to come first, since the record goes into the room's player list; the player's
    // own lines are expected under this name.
    NetworkManager::roomV3->RoomInfo->playerList.push_back(me);
    chat->gameObject().SetActive(true);
    driver.Step();
  }
  ~Chat() override {
    EndpointHttp::SetSender(nullptr);
    DrawGameSettings::instance.reset();
    TcbData::myPlayerData.BlackList.clear();
    TcbData::myPlayerData.ChatForbidden = 0;
  }
  void Type(const std::string& text) {
    chat->inputField->SetText(text);
    chat->OnSendButtonClicked();
    // A send waits for the mask's reply and then for the audit's, so it takes several frames to
    // finish.
    for (int i = 0; i < 10; ++i) driver.Step();
  }
  test::FakeHttpSender* http = nullptr;
};

TEST_F(Chat, TheOldestLineIsRecycledAndTheBadgeStopsAt99) {
  for (int i = 0; i < 100; ++i) chat->OnNewMessageArrival("p2", "line" + std::to_string(i));
  driver.Step();
  const std::vector<std::string> lines = ChatTexts();
  ASSERT_EQ(lines.size(), static_cast<std::size_t>(ChatView::kLineCount));
  // Of line0 to line99 the last 30 remain, which makes kLineCount 30.
  EXPECT_EQ(lines.front(), ChatView::PlayerLine("玩家p2", "line70"));
  EXPECT_EQ(lines.back(), ChatView::PlayerLine("玩家p2", "line99"));
  EXPECT_EQ(chat->newMsgCount, 99);
  EXPECT_TRUE(chat->newMsgNode->activeSelf());
  EXPECT_EQ(chat->newMsgText->text(), "99");
  EXPECT_EQ(chat->Lines().back()->color.a, 1); // shown at the end of its frame
  chat->OnExpandButtonClicked();
  EXPECT_EQ(chat->newMsgCount, 0);
  EXPECT_FALSE(chat->newMsgNode->activeSelf());
  EXPECT_TRUE(chat->scrollInteractable->raycastTarget);
}

TEST_F(Chat, BlackListedLinesNeverShowAndOwnLinesAreNotUnread) {
  TcbData::myPlayerData.BlackList = {"p3"};
  chat->OnNewMessageArrival("p3", "spam");
  chat->OnNewMessageArrival(kMe, "mine");
  chat->AddSystemMessage("系统");
  EXPECT_EQ(ChatTexts(), (std::vector<std::string>{ChatView::PlayerLine("我", "mine"), ChatView::SystemLine("系统")}));
  // None of the three counts as unread: one is black-listed, one is the player's own and one comes
  // from the system.
  EXPECT_EQ(chat->newMsgCount, 0);
  chat->ClearChats();
  EXPECT_TRUE(ChatTexts().empty());
}

TEST_F(Chat, ScreeningOutcomes) {
  struct Row {
    const char* typed;
    std::vector<std::string> replies; // the mask's reply, then the audit's
    std::vector<std::string> shown;   // the chat's lines afterwards
    int sent;
  };
  const std::string pass = R"({"code":0,"message":"ok","result":{"result":0,"riskType":0,"reason":""}})";
  // A mask reply of {} changes nothing. In the second row, positions 1 to 3 are zero-based and
  // inclusive, so b, c and d of abcdef each become *, giving a***ef. In the third, the audit's
  // result 1 stops a text that the mask let through.
  const Row rows[] = {
      {"你好", {"{}", pass}, {ChatView::PlayerLine("我", "你好")}, 1},
      {"abcdef", {R"({"0":{"app":"g","level":"1","startPos":"1","endPos":"3","maskWord":"*"}})", pass},
       {ChatView::PlayerLine("我", "a***ef")}, 1},
      {"坏话", {"{}", R"({"code":0,"message":"ok","result":{"result":1,"riskType":1,"reason":"违禁"}})"}, {}, 0},
      {"x", {"not json"}, {}, 0}, // the mask failed: nothing is audited or sent
  };
  for (const Row& row : rows) {
    chat->ClearChats();
    // Replies that one row leaves unused must not answer the next row's requests.
    http->answers.clear();
    for (const std::string& reply : row.replies) http->ReplyWith(reply);
    const int before = SentCount("C2S_Chat");
    Type(row.typed);
    EXPECT_EQ(ChatTexts(), row.shown) << row.typed;
    EXPECT_EQ(SentCount("C2S_Chat") - before, row.sent) << row.typed;
    // The field is emptied and isSending is released in every row, so a refused or failed send
    // does not block the next.
    EXPECT_TRUE(chat->inputField->text().empty());
    EXPECT_FALSE(chat->isSending);
  }
}

TEST_F(Chat, NothingIsSentEmptyDuringTheBanOrWhileASendRuns) {
  const std::size_t requests = http->requests.size();
  Type("");
  EXPECT_EQ(http->requests.size(), requests);
  // The ban end is in seconds, an hour from now; the step lets the button follow it.
  TcbData::myPlayerData.ChatForbidden = TcbUtil::GetTimeStamp(driver->UtcNow()) + 3600;
  driver.Step();
  EXPECT_FALSE(chat->confirmBt->interactable);
  // The field's submit event and the button's handler are both called directly, which shows that
  // they refuse by themselves and do not rely on the disabled button. The refused text stays in
  // the field.
  chat->inputField->onSubmit.Raise("hi");
  chat->inputField->SetText("hi");
  chat->OnSendButtonClicked();
  EXPECT_EQ(http->requests.size(), requests);
  EXPECT_EQ(chat->inputField->text(), "hi");
  TcbData::myPlayerData.ChatForbidden = 0;
  driver.Step();
  EXPECT_TRUE(chat->confirmBt->interactable);
  // No answer comes: the send stays in progress and a second one is refused.
  chat->OnSendButtonClicked();
  driver.Step();
  EXPECT_TRUE(chat->isSending);
  chat->inputField->SetText("again");
  chat->OnSendButtonClicked();
  EXPECT_EQ(chat->inputField->text(), "again");
  // Switching the chat off in mid-send has to clear isSending; left set, it would refuse further
  // sends once the chat is back.
  chat->gameObject().SetActive(false);
  EXPECT_FALSE(chat->isSending);
}

TEST(ReportRules, TheReasonText) {
  // The note follows the number without a separator and each reason is preceded by a bar, so an
  // empty note with no reasons leaves the bare number.
  EXPECT_EQ(ReportWindowView::ComposeReason(2, "n", {"A", "B"}), "2n | A | B");
  EXPECT_EQ(ReportWindowView::ComposeReason(-1, "", {}), "-1");
  std::vector<std::string> list;
  // p0 to p200 are 201 names against a limit of 200, so the last one pushes p0 out.
  for (int i = 0; i < 201; ++i) ReportChatWindowView::ApplyBlackList(list, "p" + std::to_string(i), true, 200);
  EXPECT_EQ(list.size(), 200u);
  EXPECT_EQ(list.front(), "p1"); // the oldest went
  ReportChatWindowView::ApplyBlackList(list, "p5", false, 200);
  EXPECT_EQ(std::count(list.begin(), list.end(), "p5"), 0);
}

TEST_F(Chat, ANameOpensTheChatReportWindowWhichReportsOrBlackLists) {
  StartController();
  chat->OnNewMessageArrival("p2", "hello");
  chat->OnNewMessageArrival(kMe, "mine");
  const std::vector<ui::Label*> lines = chat->Lines();
  ClickText* mine = lines.back()->gameObject().GetComponent<ClickText>();
  // This pointer serves the whole test: lines are recycled, but far fewer than 30 arrive here, so
  // the label keeps p2's message.
  ClickText* theirs = lines[lines.size() - 2]->gameObject().GetComponent<ClickText>();
  mine->Open();
  Run(0.5);
  EXPECT_FALSE(chatReport->gameObject().activeSelf()) << "one's own name opens nothing";
  theirs->Open();
  Run(0.5);
  ASSERT_TRUE(chatReport->gameObject().activeSelf());
  EXPECT_EQ(chatReport->reportingUserZeltID, "p2");
  EXPECT_EQ(chatReport->blackText->text(), "加入黑名单");

  // A reason: "CRP" goes once within 20 s, however often it is pressed.
  const int before = SentCount("C2S_GameMsg");
  chatReport->allToggles[1]->SetIsOn(true);
  chatReport->OnReportClicked();
  Run(0.5);
  theirs->Open();
  Run(0.5);
  chatReport->allToggles[1]->SetIsOn(true);
  chatReport->OnReportClicked();
  Run(0.5);
  EXPECT_EQ(SentCount("C2S_GameMsg") - before, 1);

  // The black-list toggle adds the player, says so, and his lines stop; pressed again it takes him off.
  for (const char* expected : {" 加入黑名单", " 移出黑名单"}) {
    theirs->Open();
    Run(0.5);
    // Both passes fall within 20 s of the report above and still take effect, so that limit does
    // not hold for the black list.
    chatReport->allToggles[ReportChatWindowView::kBlackListToggle]->SetIsOn(true);
    chatReport->OnReportClicked();
    Run(0.5);
    EXPECT_EQ(ChatTexts().back(), ChatView::SystemLine(std::string("已将玩家 玩家p2") + expected));
    EXPECT_FALSE(chatReport->gameObject().activeSelf());
    if (std::string(expected) == " 加入黑名单") {
      EXPECT_EQ(TcbData::myPlayerData.BlackList, std::vector<std::string>{"p2"});
      chat->OnNewMessageArrival("p2", "unseen");
      EXPECT_EQ(ChatTexts().back(), ChatView::SystemLine("已将玩家 玩家p2 加入黑名单"));
    }
  }
  EXPECT_TRUE(TcbData::myPlayerData.BlackList.empty());
}

TEST_F(Chat, ADrawingReportReachesTheBackendOnceIn20Seconds) {
  StartController();
  ReportWindowView& window = ReportWindowView::Build(*chatCanvas, *chatMask, nullptr);
  std::vector<int> marked;
  Connection link = ReportWindowView::onReportSucceed.Connect([&marked](int uuid) { marked.push_back(uuid); });
  http->ReplyWith("ok");
  int rp = 0; // game commands that left in the two frames after a press
  const auto report = [&](std::int32_t chain, int uuid) {
    controller->StartRoutine(window.Open("p2", "p2", nullptr, chain, uuid));
    Run(0.5);
    EXPECT_TRUE(window.paintCache.empty()) << "no drawing, no snapshot";
    window.paintCache = "aGk="; // as a snapshot would give
    window.inputField->SetText("n");
    window.allToggles[2]->SetIsOn(true);
    // Counting runs from just before the press to two frames later, so game messages sent during
    // the longer runs stay out of rp.
    const int before = SentCount("C2S_GameMsg");
    window.OnReportClicked();
    driver.Step(2);
    rp += SentCount("C2S_GameMsg") - before;
    Run(0.5);
  };
  report(2, 7);
  report(2, 8); // within 20 s: thanked and marked, not sent
  EXPECT_EQ(marked, (std::vector<int>{7, 8}));
  ASSERT_EQ(http->requests.size(), 1u);
  EXPECT_NE(http->requests[0].url.find("chainIndex=2"), std::string::npos);
  EXPECT_NE(http->requests[0].body.find("note=" + http::FormEncode("2n | 色情低俗 | 与题目无关")), std::string::npos)
      << http->requests[0].body;
  EXPECT_EQ(rp, 1);
  // Going past the 20 s makes sure that the third report is held back for its missing chain and
  // not by the time limit.
  Run(20);
  report(-1, 9); // no chain: the backend call alone, which drops it
  EXPECT_EQ(http->requests.size(), 1u);
  EXPECT_EQ(rp, 1);
  // Even the dropped report raises the event, so onReportSucceed does not tell whether anything
  // was sent.
  EXPECT_EQ(marked.size(), 3u);
}

} // namespace
} // namespace qb
