// The round views over loopback: the word choice, the drawing panel and the guessing panel, the replay's likes, the
// request for missing replay pictures and the starter's pick, built as in the game and driven through their public
// handlers while the local room server records what arrives.
#include "devserver/room/RoomServer.h"
#include "engine/ui/UiFactory.h"
#include "game/PaintView.h"
#include "game/RewindChooseView.h"
#include "game/RewindView.h"
#include "room/NetClient.h"
#include "room/UserSharedBooleanMask.h"
#include "shell/Constants.h"
#include "tests/game/GameFlowFixture.h"
#include "tests/room/RoomTestPeer.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

namespace qb::test {
namespace {

// Drives the views through their handlers against a room server on loopback and reads back what
// that server recorded. The constructor signs a client in, reserves its seat and waits for the
// room; Show syncs the server time, starts the view's state routine and runs a second. Commands
// gives the recorded game commands by their cmd name, and MyFlags the player's status bits. Tests
// of sending poll until the expected command or bit arrives, and several then run half a second
// more, so that a wrongful second message would be counted too.
constexpr std::int64_t kStartMs = 1'800'000'000'000;

class RoundViews : public GameFlowFixture {
protected:
  RoundViews()
      : server({"127.0.0.1", 0}, test::FakeVerifier) {
    // Port 0 lets the system pick a free port, so the server has to be started before Port() can
    // give the number to connect to.
    server.Start();
    // Recording is switched on before the client connects, so that the commands of a test are
    // there from the first one.
    server.RecordGameCommands(256);
    // The identity and token are set before Connect2RoomServer, which takes neither of them as an
    // argument.
    TcbData::UserInfo = cloud::CloudUser{std::string("uuid-me"), ""};
    TcbData::GSToken = "token-uuid-me";
    client = &driver->CreateObject("RoomClient").AddComponent<NetClient>();
    // Rejoin data left by an earlier run could affect this connection, so it is deleted here and
    // again in the destructor.
    NetClient::DeleteRejoinInfo();
    GameObject& canvas = ui::UiFactory::CreateCanvas(driver->ActiveScene(), "Canvas");
    view = &PaintView::Build(canvas, *input);
    view->gameObject().SetActive(true);
    // The seat must be reserved before the client asks for it. The checks here are EXPECT because
    // ASSERT cannot be used in a constructor.
    server.ReserveSeat(kMe, kRoom);
    EXPECT_FALSE(client->Connect2RoomServer("127.0.0.1", server.Port()).has_value());
    std::shared_ptr<RoomRecord> room;
    // A successful connect does not yet mean that the room is known, so the constructor polls
    // until the client has one.
    EXPECT_TRUE(driver.PollUntil([&] { return NetworkManager::TryGetCurrentRoom(room); }));
  }
  ~RoundViews() override { NetClient::DeleteRejoinInfo(); }

  // A record of `stage` that began `elapsed` seconds before the server's current time.
  GameStateJson Stage(GameState stage, double elapsed, float length = 60) {
    GameStateJson state;
    state.Version = 11;
    state.Stage = stage;
    state.StartServerUTC = kStartMs;
    // An elapsed of 49.5 puts the current time 49500 ms after the start, which leaves 10.5 s of a
    // 60 s stage.
    state.CurrentServerUTC = kStartMs + static_cast<std::int64_t>(elapsed * 1000);
    state.TotalTickTime = length;
    state.NowRound = 2;
    state.TotalRound = 4;
    state.PrevPlayerID = "p2";
    return state;
  }
  void Show(const GameStateJson& state) {
    // Synced before the routine starts, because the countdowns are measured in server time. The
    // second run below counts as well: a stage of 20 s begun 1 s before then shows 18.
    NetworkManager::SyncServerTime(state.CurrentServerTime());
    held = state;
    view->StartRoutine(view->OnMyStateChanged(held));
    Run(1);
  }
  // The game commands the server received from this client, as JSON.
  std::vector<nlohmann::json> Commands(const std::string& cmd) {
    std::vector<nlohmann::json> out;
    for (const auto& command : server.GameCommands()) {
      // The last argument makes the parser return a discarded value instead of throwing; that is
      // not an object, so unparsable text is skipped.
      auto parsed = nlohmann::json::parse(command.text, nullptr, false);
      if (parsed.is_object() && parsed.value("cmd", "") == cmd) out.push_back(parsed);
    }
    return out;
  }
  std::uint64_t MyFlags() {
    auto snapshot = server.FindRoom(kRoom);
    // The fixture seats one player, hence index 0; a missing or empty room reads as no flags set.
    return snapshot && !snapshot->players.empty() ? snapshot->players[0].customPlayerStatus : 0;
  }
  // A stroke across the board through the drawing tools, in canvas units.
  void Stroke(Vector2 from, Vector2 to, int steps = 12) {
    ui::DrawingTools& tools = *view->manager.Get();
    ui::PointerEventData event;
    event.position = from;
    tools.OnPointerDown(event);
    for (int i = 1; i <= steps; ++i) {
      // The points are evenly spaced and the last one is exactly at the end: 12 steps make one
      // press and 12 drags.
      event.position = from + (to - from) * (static_cast<float>(i) / static_cast<float>(steps));
      tools.OnDrag(event);
    }
    tools.OnPointerUp(event);
  }

  devserver::RoomServer server;
  NetClient* client = nullptr;
  PaintView* view = nullptr;
  GameStateJson held;
};

TEST_F(RoundViews, AWordIsChosenOnceWithTheFirstTappedIndex) {
  GameStateJson state = Stage(GameState::Choosing, 1, 20);
  state.Selection = {"苹果", "火车", "月亮", "雨伞", "钢琴"};
  Show(state);
  SelectWordView& select = *view->selectWordView.Get();
  ASSERT_TRUE(select.gameObject().activeSelf());
  // Five candidates come in but the view has three buttons, so the last two are not offered.
  ASSERT_EQ(select.buttonText.size(), 3u);
  EXPECT_EQ(select.buttonText[2]->text(), "月亮");
  EXPECT_EQ(select.timerText->text(), "18") << "20 s, begun 1 s before it was shown, 1 s ago";

  select.OnChooseClicked(1);
  select.OnChooseClicked(0);
  // The command and the status bit are read from different places on the server, so both are
  // awaited before the count is checked.
  ASSERT_TRUE(driver.PollUntil([&] { return !Commands("CW").empty() && (MyFlags() & 2u) != 0; }));
  Run(0.5);
  const auto chosen = Commands("CW");
  ASSERT_EQ(chosen.size(), 1u);
  EXPECT_EQ(chosen[0]["index"], 1);
  EXPECT_TRUE(select.waitingView->IsShown());
}

TEST_F(RoundViews, ADrawingIsRefusedBlankAndUploadedOnceAsChunksThenTheConfirmFlag) {
  GameStateJson state = Stage(GameState::Painting, 30);
  state.Question = "火车";
  Show(state);
  PaintCanvas& canvas = *view->paintCanvas.Get();
  ASSERT_TRUE(canvas.gameObject().activeSelf());
  // The refusal must leave confirmed false, or the real drawing further down could not be sent.
  canvas.SendPaintToServer(true);
  Run(0.2);
  EXPECT_FALSE(canvas.confirmed) << "a blank canvas is not submitted";

  // Enough strokes for more than one chunk.
  for (int i = 0; i < 6; ++i) Stroke({200, 500 + 80.0f * i}, {880, 560 + 80.0f * i}, 60);
  std::vector<const LineRenderer*> drawn;
  view->CollectStrokes(drawn);
  ASSERT_EQ(drawn.size(), 6u);
  canvas.SendPaintToServer(true);
  // Stands for a double tap: the second call must add no chunks.
  canvas.SendPaintToServer(true);
  ASSERT_TRUE(driver.PollUntil([&] { return (MyFlags() & 4u) != 0; }));
  Run(0.5);
  const auto chunks = Commands("PT");
  ASSERT_GE(chunks.size(), 2u);
  std::size_t strokes = 0;
  for (std::size_t i = 0; i < chunks.size(); ++i) {
    EXPECT_EQ(chunks[i]["round"], 2);
    // The last chunk alone carries isFinal; with three chunks the expected values are false,
    // false, true.
    EXPECT_EQ(chunks[i]["isFinal"], i + 1 == chunks.size());
    PaintData data;
    ASSERT_TRUE(data.FromJson(chunks[i]["paint"].get<std::string>()));
    for (const LineData& line : data.lineData) {
      // The index runs on across chunks, so the first line of the second chunk is matched with the
      // stroke that follows the last one of the first chunk.
      const LineRenderer& original = *drawn[strokes++];
      ASSERT_EQ(line.count, original.PositionCount());
      // Positions travel quantised, so the original is quantised before the comparison; startIndex
      // counts within this chunk's own positions.
      EXPECT_EQ(data.positions[line.startIndex].x, CompressedCoordinate::Quantise(original.GetPosition(0).x));
    }
  }
  EXPECT_EQ(strokes, drawn.size()) << "every stroke went up exactly once";
}

TEST_F(RoundViews, TheTimeOutUploadsANonEmptyCanvasOnceEvenWithATapInTheSameMoment) {
  Show(Stage(GameState::Painting, 55));
  PaintCanvas& canvas = *view->paintCanvas.Get();
  // 55 s had passed and Show ran one more, which leaves 4 of the 60, well inside the alert range.
  EXPECT_EQ(canvas.timingText->text(), "4");
  EXPECT_EQ(canvas.timingText->color, canvas.alertColor);
  Stroke({300, 700}, {700, 900});
  // 4.1 s takes the countdown just past zero, so the tap below comes when the time-out has already
  // sent the drawing.
  Run(4.1);
  canvas.SendPaintToServer(true);
  ASSERT_TRUE(driver.PollUntil([&] { return (MyFlags() & 4u) != 0; }));
  Run(0.5);
  // One short stroke fits in one chunk, so a single PT command means a single upload.
  EXPECT_EQ(Commands("PT").size(), 1u);
  EXPECT_TRUE(canvas.confirmed);
}

TEST_F(RoundViews, TheCountdownTurnsToTheAlertColourAtTenSecondsHalvesToEven) {
  struct Case {
    double elapsed;
    const char* shown;
    bool alert;
  };
  // 60 - 49.5 leaves 10.5, which rounds to the even 10 and is alert; 60 - 49.4 leaves 10.6, which
  // rounds to 11 and is not.
  for (const Case& c : {Case{49.5, "10", true}, Case{49.4, "11", false}, Case{30, "30", false}}) {
    Show(Stage(GameState::Painting, c.elapsed));
    PaintCanvas& canvas = *view->paintCanvas.Get();
    float remaining = 0;
    // Show let a second pass, so the clock is set back to the record's time before the exact
    // remainder is checked.
    NetworkManager::SyncServerTime(held.CurrentServerTime());
    canvas.RefreshTimer(true, remaining);
    EXPECT_EQ(canvas.timingText->text(), c.shown) << c.elapsed;
    EXPECT_EQ(canvas.timingText->color == canvas.alertColor, c.alert) << c.elapsed;
  }
}

TEST_F(RoundViews, AGuessIsCutTo128UnitsAndSentOnceAfterTheConfirmFlag) {
  GameStateJson state = Stage(GameState::Answering, 3);
  state.ConfirmState = eConfirmState::ValueOnLine;
  state.Paints = {{"p1", {}}, {"p2", {}}};
  Show(state);
  Run(1);
  PaintAnswerView& answer = *view->answerView.Get();
  ASSERT_TRUE(answer.gameObject().activeSelf());
  EXPECT_NE(answer.fromUserText->text().find("的大作"), std::string::npos);

  answer.OnConfirmInput();
  EXPECT_FALSE(answer.confirmed) << "an empty guess is refused";
  std::string guess;
  // These characters take one UTF-16 unit each, so 127 of them leave one unit of the 128 free, too
  // little for the pair that follows.
  for (int i = 0; i < 127; ++i) guess += "猜";
  guess += "\xF0\x9F\x98\x80"; // one emoji: two UTF-16 units, the 128th and 129th
  answer.answerInput->SetText(guess);
  answer.OnConfirmInput();
  answer.OnConfirmInput();
  ASSERT_TRUE(driver.PollUntil([&] { return !Commands("AS").empty() && (MyFlags() & 4u) != 0; }));
  Run(0.5);
  const auto sent = Commands("AS");
  ASSERT_EQ(sent.size(), 1u);
  EXPECT_EQ(sent[0]["round"], 2);
  // In UTF-8 each of the kept characters takes 3 bytes, so the expected text is the first 381
  // bytes.
  EXPECT_EQ(sent[0]["answer"].get<std::string>(), guess.substr(0, 127 * 3)) << "the pair is dropped whole";
}

TEST(AnswerCut, KeepsShortTextsAndSpacesAndCutsOnCodePoints) {
  // Spaces are kept as typed: they are neither trimmed nor taken for an empty text.
  EXPECT_EQ(PaintAnswerView::CutAnswer("   "), "   ");
  EXPECT_EQ(PaintAnswerView::CutAnswer(std::string(200, 'a')), std::string(128, 'a'));
  EXPECT_EQ(PaintAnswerView::CutAnswer(""), "");
}

// A texture that stands for a rendered replay picture (this fixture draws nothing).
class StandInPicture : public Texture {
public:
  int Width() const override { return 512; }
  int Height() const override { return 512; }
  bool IsRenderTarget() const override { return true; }
};

TEST_F(RoundViews, TheReplaySendsTheTapsOfEachFifthOfASecondAsVT2WithTheirDirection) {
  GameObject& canvas = ui::UiFactory::CreateCanvas(driver->ActiveScene(), "ReplayCanvas");
  RewindView& replay = RewindView::Build(canvas, *input);
  replay.controller = controller;
  replay.gameObject().SetActive(true);
  // Taps 0.03 s apart, three of them between two sends; then the sends that follow, without the idle ones.
  const auto tapThree = [&](eConfirmState state, std::int64_t start) {
    GameStateJson step = Stage(GameState::Rewinding, 0, 5);
    step.StartServerUTC = start;
    step.RewindingType = Rewinding::Paint;
    step.ThisPlayerID = "p2";
    step.ConfirmState = state;
    held = step;
    replay.StartRoutine(replay.OnMyStateChanged(held));
    Run(1);
    // Idle sends have already arrived during the second above; their number marks where this
    // call's own commands begin.
    const std::size_t before = Commands("VT2").size();
    // Reset just before the taps, so the count starts at zero. Three taps 0.03 s apart take 0.09
    // s, which fits inside one send interval of 0.2 s.
    replay.ResetCounter();
    for (int i = 0; i < 3; ++i) {
      replay.OnLikesButtonClicked();
      Run(0.03);
    }
    Run(0.45); // two sends: the taps', then an idle one
    EXPECT_TRUE(driver.PollUntil([&] { return Commands("VT2").size() >= before + 2; }));
    std::vector<nlohmann::json> counted;
    const auto all = Commands("VT2");
    for (std::size_t i = before; i < all.size(); ++i)
      if (all[i]["count"] != 0) counted.push_back(all[i]);
    return counted;
  };
  const auto liked = tapThree(eConfirmState::ValueOnLine, kStartMs);
  ASSERT_EQ(liked.size(), 1u);
  EXPECT_EQ(liked[0]["good"], true);
  EXPECT_EQ(liked[0]["count"], 3);
  // The later start sets this step apart from the first one, and NullOffLine makes the same taps
  // count as dislikes.
  const auto disliked = tapThree(eConfirmState::NullOffLine, kStartMs + 5000);
  ASSERT_EQ(disliked.size(), 1u);
  EXPECT_EQ(disliked[0]["good"], false);
  EXPECT_EQ(disliked[0]["count"], 3) << "the magnitude, the direction in good";
  // With nothing tapped the sends go on: good, count 0.
  const auto all = Commands("VT2");
  ASSERT_FALSE(all.empty());
  // The first command went out while the first step was waiting its second, before a tap was made.
  EXPECT_EQ(all.front()["good"], true);
  EXPECT_EQ(all.front()["count"], 0);
}

TEST_F(RoundViews, MissingReplayPicturesAreAskedForOnceAndTheWaitForThemIsBounded) {
  // Put straight into the cache: the fetch asks whether a picture is there, not what it shows.
  controller->cachedRewindPaints["a"] = std::make_shared<StandInPicture>();
  std::vector<std::string> cached{"a"};
  view->StartRoutine(controller->MakeSureRewindCacheExist(cached));
  Run(0.2);
  // Ids that have a picture are taken out of the caller's list, so an empty list means that
  // nothing is left to ask for.
  EXPECT_TRUE(cached.empty());
  EXPECT_TRUE(Commands("GRPS").empty()) << "every picture there: nothing asked";

  // The routine edits this list in place, so the list has to outlive the fetch.
  std::vector<std::string> players{"a", "b", "c"};
  const RoutineHandle fetch = view->StartRoutine(controller->MakeSureRewindCacheExist(players));
  ASSERT_TRUE(driver.PollUntil([&] { return !Commands("GRPS").empty(); }));
  EXPECT_EQ(players, (std::vector<std::string>{"c", "b"})) << "a removed, the last id in its place";
  EXPECT_EQ(Commands("GRPS")[0]["playerIds"], nlohmann::json::array({"c", "b"}));
  // This server does not answer: the wait ends at its bound, and the players stay without pictures.
  Run(GameStateController::kRewindFetchSeconds - 0.5);
  EXPECT_TRUE(fetch.IsRunning());
  Run(1);
  EXPECT_FALSE(fetch.IsRunning());
  EXPECT_FALSE(controller->FetchRewindCache("b", false));
  EXPECT_EQ(Commands("GRPS").size(), 1u);
}

TEST_F(RoundViews, TheStarterPicksAnotherDrawerOnceAndNeverTheirOwnDrawing) {
  GameObject& canvas = ui::UiFactory::CreateCanvas(driver->ActiveScene(), "ChooseCanvas");
  RewindChooseView& choose = RewindChooseView::Build(canvas, *input);
  choose.stateController = controller;
  controller->cachedRewindPaints[kMe] = std::make_shared<StandInPicture>();
  controller->cachedRewindPaints["p2"] = std::make_shared<StandInPicture>();
  GameStateJson state = Stage(GameState::OwnerRating, 1, 15);
  // kMe is the local player, so this client is the starter and gets the panel for picking.
  state.StartPlayerID = kMe;
  // Node 0 is the player's own drawing, node 1 belongs to p2, and node 2 has no drawer and must
  // stay disabled.
  state.PaintsOwner = {kMe, "p2"};
  held = state;
  choose.StartRoutine(choose.OnAboutToFadeInt(held));
  choose.gameObject().SetActive(true);
  choose.StartRoutine(choose.OnMyStateChanged(held));
  Run(1);
  ASSERT_TRUE(choose.rewardStatus->activeSelf());
  EXPECT_FALSE(choose.waitingStatus->activeSelf());
  EXPECT_TRUE(choose.paints[0]->yoursText->activeSelf());
  EXPECT_TRUE(choose.paints[1]->interactionButton->interactable);
  EXPECT_FALSE(choose.paints[2]->interactionButton->interactable) << "no drawer there";

  // One's own drawing can be selected and even enables the reward button; the refusal comes at the
  // confirm, which sends nothing and leaves rewarded false.
  choose.paints[0]->interactionButton->SetIsOn(true);
  Run(0.1);
  EXPECT_TRUE(choose.rewardButton->interactable);
  choose.OnConfirmButtonClicked();
  EXPECT_FALSE(choose.rewarded) << "not one's own drawing: the button can be used again";
  // The toggles exclude each other, so picking p2 has to clear the earlier selection.
  choose.paints[1]->interactionButton->SetIsOn(true);
  EXPECT_FALSE(choose.paints[0]->interactionButton->isOn());
  choose.OnConfirmButtonClicked();
  choose.OnConfirmButtonClicked();
  ASSERT_TRUE(driver.PollUntil([&] { return !Commands("OR").empty(); }));
  Run(0.5);
  const auto picks = Commands("OR");
  ASSERT_EQ(picks.size(), 1u) << "sent once";
  // The command carries the player id found at the selected node, index 1 of PaintsOwner, and not
  // the index itself.
  EXPECT_EQ(picks[0]["playerId"], "p2");
}

} // namespace
} // namespace qb::test
