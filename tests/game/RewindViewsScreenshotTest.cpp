// The replay, rating and owner-choice views headless, with a drawing made through the drawing tools and rendered
// into the replay picture pool: what each shows, the tap spacing of the likes, the server's totals on the counters,
// the owner-choice nodes; and their screenshots (rewind_view.png, rewind_rate_view.png, rewind_choose_view.png,
// in docs/img).
#include "engine/platform/sdl/SdlImageCodec.h"
#include "engine/routine/Routine.h"
#include "engine/routine/RoutineHandle.h"
#include "game/ColorManager.h"
#include "game/GameStateController.h"
#include "game/PaintView.h"
#include "game/ReportWindowView.h"
#include "game/RewindChooseView.h"
#include "game/RewindRateView.h"
#include "game/RewindView.h"
#include "game/UIViewTransitionManager.h"
#include "room/NetworkManager.h"
#include "shell/DialogMasks.h"
#include "tests/engine/screenshot/ScreenshotFixture.h"

namespace qb {
namespace {

// Feeds made-up stage records to the replay, rating and owner-choice views and checks their texts,
// objects and textures on rendered frames. SetUp draws a small house on the paint view and keeps
// its chunks in drawing; Render turns those chunks into cached pictures for chosen players, and
// the views get them through the controller. Open takes a view through preparation, activation and
// state change, and later records go in through Run. The rating and choice tests fill the cache
// before opening their view, while the replay's record carries the drawing itself.
constexpr std::int64_t kStartMs = 1'800'000'000'000;

class RewindViewsScreenshot : public ui::test::ScreenshotTest {
protected:
  void SetUp() override {
    ScreenshotTest::SetUp();
    mask = &DialogMasks::Build(*canvas);
    paintView = &PaintView::Build(*canvas, *events);
    paintView->UseMask(*mask);
    GameObject& flow = engine->ActiveScene().CreateObject("Flow");
    flow.SetActive(false); // never woken: the cache and the view manager's references only
    manager = &flow.AddComponent<UIViewTransitionManager>();
    manager->paintView = paintView;
    controller = &flow.AddComponent<GameStateController>();
    controller->transitionManager = manager;
    // Sets the server clock to the records' own current time, one second past kStartMs, so the
    // stages are measured from made-up time.
    NetworkManager::SyncServerTime(Stage(GameState::Prepare, 0).CurrentServerTime());
    // Comes last because Draw needs the paint view, its mask and the synced clock for the painting
    // stage.
    drawing = Draw();
  }

  // Strokes drawn on the drawing board through the drawing tools, as the chunks the drawer uploads.
  std::vector<std::string> Draw() {
    paintView->gameObject().SetActive(true);
    GameStateJson painting = Stage(GameState::Painting, 60);
    // The painting state is shown first and given 60 frames, so that the strokes go to a board
    // that is up.
    Run(paintView->OnMyStateChanged(painting), 60);
    ui::DrawingTools& tools = *paintView->manager.Get();
    // The first point presses the pointer and the others drag it: six points make one press, five
    // drags and one release.
    const auto stroke = [&](Color color, std::initializer_list<Vector2> points) {
      ColorManager::Instance().SetColor(color);
      ui::PointerEventData event;
      bool first = true;
      for (Vector2 p : points) {
        event.position = p;
        if (first) tools.OnPointerDown(event); else tools.OnDrag(event);
        first = false;
      }
      tools.OnPointerUp(event);
    };
    stroke(Color::FromHex(0x2E2A3AFF), {{300, 1000}, {300, 700}, {540, 480}, {780, 700}, {780, 1000}, {300, 1000}});
    stroke(Color::FromHex(0xFF7A59FF), {{470, 1000}, {470, 850}, {610, 850}, {610, 1000}});
    std::vector<PaintData> chunks;
    paintView->CurrentPaintToData(chunks);
    std::vector<std::string> texts;
    for (const PaintData& chunk : chunks) texts.push_back(chunk.ToJson());
    // Hidden again so that the board does not get into the shots of the view under test.
    paintView->gameObject().SetActive(false);
    return texts;
  }

  GameStateJson Stage(GameState stage, float length) {
    GameStateJson state;
    state.Version = 11;
    state.Stage = stage;
    state.StartServerUTC = kStartMs;
    // One second of the stage has already passed, so a step of 5 s has 4 s left.
    state.CurrentServerUTC = kStartMs + 1000;
    state.TotalTickTime = length;
    state.Question = "小房子";
    return state;
  }
  // Runs a routine of a view and `frames` frames more.
  void Run(Routine routine, int frames = 40) {
    events->StartRoutine(std::move(routine));
    for (int i = 0; i < frames; ++i) Shot();
  }
  // The drawing rendered into these players' replay pictures.
  void Render(std::initializer_list<const char*> players) {
    for (const char* player : players) {
      // One player at a time: each routine gets ten frames before the next one is started.
      events->StartRoutine(controller->AddRewindPaintCache(player, drawing));
      for (int i = 0; i < 10; ++i) Shot();
    }
  }
  template <class View> void Open(View& view, const GameStateJson& state) {
    // Each record has its own allocation, so its address stays valid when the vector grows while
    // an earlier routine may still read it.
    held.push_back(std::make_unique<GameStateJson>(state));
    // The preparation gets one frame and runs before the view is activated; the state change after
    // it gets 40 frames for its fades.
    Run(view.OnAboutToFadeInt(*held.back()), 1);
    view.gameObject().SetActive(true);
    Run(view.OnMyStateChanged(*held.back()));
  }
  void Save(const qb::Image& shot, const char* name) {
    SdlImageCodec codec;
    ASSERT_TRUE(codec.SavePng(shot, name));
  }

  DialogMasks* mask = nullptr;
  PaintView* paintView = nullptr;
  UIViewTransitionManager* manager = nullptr;
  GameStateController* controller = nullptr;
  std::vector<std::string> drawing;
  std::vector<std::unique_ptr<GameStateJson>> held;
};

TEST_F(RewindViewsScreenshot, TheReplayShowsTheDrawingStepThenTheGuessAndCountsSpacedTaps) {
  RewindView& view = RewindView::Build(*canvas, *events);
  view.controller = controller;
  GameStateJson paint = Stage(GameState::Rewinding, 5);
  paint.RewindingType = Rewinding::Paint;
  paint.ThisPlayerID = "p2";
  paint.ThisPlayerZeltID = "p2";
  // ValueOnLine brings up the like button; NullOffLine, in the last part of this test, brings up
  // the dislike button instead.
  paint.ConfirmState = eConfirmState::ValueOnLine;
  paint.Paint = drawing;
  paint.NowRound = 1;
  paint.TotalRound = 4;
  Open(view, paint);
  EXPECT_EQ(view.currentRoundText->text(), "1/4");
  EXPECT_TRUE(view.addButton->gameObject().activeSelf());
  EXPECT_FALSE(view.subButton->gameObject().activeSelf());
  ASSERT_TRUE(view.paint->texture);
  // The view shows the cached texture itself and not a copy, so the two handles compare equal.
  EXPECT_EQ(view.paint->texture, controller->FetchRewindCache("p2", false));
  EXPECT_NE(view.avatar1->userNameText->text().find("[离开] "), std::string::npos) << "not in the room: offline";
  EXPECT_NE(view.avatar1->userNameText->text().find("[选/画]"), std::string::npos);
  // The card's report button opens the drawing report window on the card's player and picture; shown again for
  // the same player, the card keeps its button hidden.
  ReportWindowView& report = ReportWindowView::Build(*canvas, *mask, nullptr);
  view.avatar1->reportWindow = &report;
  ASSERT_TRUE(view.avatar1->reportButton->activeSelf());
  view.avatar1->OnClick();
  for (int i = 0; i < 30; ++i) Shot();
  EXPECT_TRUE(report.gameObject().activeSelf());
  EXPECT_EQ(report.reportingUser, "p2");
  EXPECT_EQ(report.reportingPaintData, view.paint->texture);
  report.OnReportClicked();
  EXPECT_FALSE(view.avatar1->reportButton->activeSelf()) << "reported: the button goes";
  for (int i = 0; i < 30; ++i) Shot();
  held.push_back(std::make_unique<GameStateJson>(paint));
  // A start 1 ms later makes this a separate record with the same player and drawing, so the
  // hidden button has to survive another state change.
  held.back()->StartServerUTC += 1;
  Run(view.OnMyStateChanged(*held.back()));
  EXPECT_FALSE(view.avatar1->reportButton->activeSelf()) << "the same player again";

  // Taps 0.02 s apart count every other one, 0.03 s apart every one.
  const auto taps = [&](double spacing, int n) {
    view.ResetCounter();
    // The clock moves before each tap and the frame lets the engine take the new time. At 0.02 s
    // taps 1, 3 and 5 count: tap 2 is 0.02 s after a counted one, too soon, and tap 3 is 0.04 s
    // after it. That gives 3 of 6.
    for (int i = 0; i < n; ++i) {
      clock.Advance(spacing);
      engine->RunFrame();
      view.OnLikesButtonClicked();
    }
    return view.totalCounter;
  };
  EXPECT_EQ(taps(0.02, 6), 3);
  EXPECT_EQ(taps(0.03, 6), 6);
  // The server's total shows on the counter of its sign, if that one is shown.
  view.OnLikesChanged(-4);
  // The dislike counter is hidden at this step, so a total of -4 must leave the like counter at 0.
  EXPECT_EQ(view.addButton->currentCount, 0);
  view.OnLikesChanged(7);
  EXPECT_EQ(view.addButton->text->text(), "7");

  GameStateJson answer = Stage(GameState::Rewinding, 5);
  // The guess starts 5 s on, as long as the drawing step lasts; it fills avatar2 and leaves
  // avatar1 standing.
  answer.StartServerUTC += 5000;
  answer.RewindingType = Rewinding::Answer;
  answer.ThisPlayerID = "p3";
  answer.Answer = "<b>房子</b>";
  // NullOnLine is a player who was present but gave no answer, and the name text has to say so.
  answer.ConfirmState = eConfirmState::NullOnLine;
  answer.NowRound = 2;
  answer.TotalRound = 4;
  held.push_back(std::make_unique<GameStateJson>(answer));
  Run(view.OnMyStateChanged(*held.back()));
  EXPECT_EQ(view.currentRoundText->text(), "2/4");
  EXPECT_NE(view.avatar2->userNameText->text().find("[没有作答！！服务器代为猜测]"), std::string::npos);
  EXPECT_EQ(view.avatar2->questionOrAnswerText->text().find("<b>"), std::string::npos) << "escaped";
  EXPECT_EQ(view.avatar1->group->alpha, 1) << "the drawing step's card stays";
  const qb::Image shot = Shot();
  Save(shot, "rewind_view.png");
  // The region is 400 by 400 pixels, 160000 in all, so 2000 asks for the lines of a drawing and
  // not for a filled area.
  EXPECT_GT(Inked(shot, 70, 280, 470, 680), 2000) << "the replayed drawing";

  // A drawing the server made up: the dislike counter.
  GameStateJson made = paint;
  made.StartServerUTC += 10000;
  made.ConfirmState = eConfirmState::NullOffLine;
  held.push_back(std::make_unique<GameStateJson>(made));
  Run(view.OnMyStateChanged(*held.back()));
  EXPECT_FALSE(view.addButton->gameObject().activeSelf());
  EXPECT_TRUE(view.subButton->gameObject().activeSelf());
  // Taps on the dislike side count downwards, so three accepted taps give -3.
  EXPECT_EQ(taps(0.03, 3), -3);
}

TEST_F(RewindViewsScreenshot, TheDrawingsOfAnAnswerToTheRequestAreRenderedAndTheOthersGetTheFallback) {
  // Player a has a picture from the start, so the fetch is left with b and c to ask for.
  Render({"a"});
  std::vector<std::string> players{"a", "b", "c"};
  const RoutineHandle fetch = events->StartRoutine(controller->MakeSureRewindCacheExist(players));
  // The answer must be raised after the routine has put its handler on the event, so a frame
  // passes first.
  Shot();
  // The answer as the pump raises it: b's drawing was not accepted, c's is its own.
  GameStateController::PaintMap answer;
  answer.emplace_back("c", PaintCache{drawing, eConfirmState::ValueOnLine, 0});
  answer.emplace_back("b", PaintCache{{}, eConfirmState::ValueOnLintIllegal, 0});
  controller->onLostPaintsFounded->Raise(answer);
  for (int i = 0; i < 20; ++i) Shot();
  EXPECT_FALSE(fetch.IsRunning());
  // The caller's list is changed in place: a, already cached, is replaced by the last id, c, and
  // the list shrinks to c, b.
  EXPECT_EQ(players, (std::vector<std::string>{"c", "b"}));
  // The textures are separate objects, so their pixels are read back and compared; a's picture,
  // rendered from the same chunks, is the reference.
  const qb::Image c = platform->Device().ReadPixels(controller->FetchRewindCache("c", false).get());
  const qb::Image a = platform->Device().ReadPixels(controller->FetchRewindCache("a", false).get());
  const qb::Image b = platform->Device().ReadPixels(controller->FetchRewindCache("b", false).get());
  EXPECT_TRUE(c == a) << "c's drawing, rendered as a's";
  EXPECT_FALSE(b == a) << "the fallback picture";
  EXPECT_TRUE(controller->onLostPaintsFounded->Empty()) << "the fetch's handler is gone";
}

TEST_F(RewindViewsScreenshot, TheRatingShowsTheFinalDrawingThenTheBestVotedCards) {
  Render({"p2", "p4"}); // the ranked players' pictures, before the view is shown
  RewindRateView& view = RewindRateView::Build(*canvas, *events);
  view.stateController = controller;
  GameStateJson state = Stage(GameState::Rating, 8);
  state.ThisPlayerID = "p4";
  state.EndWithPainting = true;
  VoteV2Info first, second;
  first.PlayerId = "p2";
  first.good = 6;
  second.PlayerId = "p4";
  second.good = 2;
  state.ChainRank = {first, second};
  Open(view, state);
  EXPECT_TRUE(view.paint->activeSelf());
  // p4 is both the last drawer and second in the ranking, so its cached picture belongs in the
  // large frame as well as on a card.
  EXPECT_EQ(view.paintRT->texture, controller->FetchRewindCache("p4", false));
  EXPECT_NE(view.finalUserNameText->text().find("未知玩家"), std::string::npos);
  ASSERT_EQ(view.paints.size(), 3u);
  EXPECT_TRUE(view.paints[0]->gameObject().activeSelf());
  EXPECT_TRUE(view.paints[1]->gameObject().activeSelf());
  // Two ranked entries fill two of the three cards, and the cards then take the positions kept for
  // a pair.
  EXPECT_FALSE(view.paints[2]->gameObject().activeSelf());
  EXPECT_EQ(view.paints[0]->counterText->text(), "6");
  EXPECT_EQ(ui::UiFactory::Rect(view.paints[1]->gameObject()).anchoredPosition().x, view.localPosIfOnly2[1].x);
  // After the ending's 2 s the cards fade in.
  for (int i = 0; i < 240; ++i) Shot();
  EXPECT_EQ(view.paintGroup->alpha, 1);
  EXPECT_EQ(view.answerGroup->alpha, 0);
  Save(Shot(), "rewind_rate_view.png");

  // A chain that ended with a guess and has no ranked drawing: the answer, no cards.
  view.gameObject().SetActive(false);
  // ChainRank stays empty and EndWithPainting is not set, so the view has to switch to the answer
  // and clear the cards left by the first record.
  GameStateJson guessed = Stage(GameState::Rating, 8);
  guessed.FinalAnswer = "火车";
  held.push_back(std::make_unique<GameStateJson>(guessed));
  Run(view.OnAboutToFadeInt(*held.back()), 1);
  EXPECT_FALSE(view.paint->activeSelf());
  EXPECT_NE(view.answerText->text().find("火车"), std::string::npos);
  for (const auto& card : view.paints) EXPECT_FALSE(card->gameObject().activeSelf());
}

TEST_F(RewindViewsScreenshot, TheOwnerChoiceFillsItsNodesAndMarksThePick) {
  Render({"p2", "p4"});
  RewindChooseView& view = RewindChooseView::Build(*canvas, *events);
  view.stateController = controller;
  GameStateJson state = Stage(GameState::OwnerRating, 15);
  state.StartPlayerID = "p1";
  // The nodes follow the order of PaintsOwner: p2 is at index 0, p4 at index 1, and index 2 has no
  // drawer.
  state.PaintsOwner = {"p2", "p4"};
  state.NowLoop = 1;
  state.TotalLoop = 4;
  Open(view, state);
  // Not the starter: the waiting panel, nothing to pick; nodes beyond the drawers show the placeholder.
  EXPECT_TRUE(view.waitingStatus->activeSelf());
  EXPECT_FALSE(view.rewardStatus->activeSelf());
  EXPECT_EQ(view.loopText->text(), "1/4");
  EXPECT_FALSE(view.paints[0]->interactionButton->interactable);
  EXPECT_FALSE(view.paints[0]->unknownIcon->activeSelf());
  EXPECT_TRUE(view.paints[2]->unknownIcon->activeSelf());
  EXPECT_NEAR(view.spacing.x, RewindChooseView::kSpacing.x, 1) << "the grid closed up";
  // The handler is called directly, past the disabled toggles, so it has to refuse by itself when
  // nothing is selected.
  view.OnConfirmButtonClicked();
  EXPECT_FALSE(view.rewarded) << "nothing selected: nothing sent";

  GameStateJson shown = state;
  shown.Stage = GameState::OwnerRatingConfirm;
  shown.StartServerUTC += 15000;
  // CurRate names the winner by player id; p4 is at index 1 of PaintsOwner, so that node gets the
  // mark.
  shown.CurRate = "p4";
  held.push_back(std::make_unique<GameStateJson>(shown));
  Run(view.OnMyStateChanged(*held.back()));
  EXPECT_TRUE(view.rewardedStatus->activeSelf());
  EXPECT_FALSE(view.waitingStatus->activeSelf());
  EXPECT_TRUE(view.paints[1]->rewarded->activeSelf());
  EXPECT_FALSE(view.paints[0]->rewarded->activeSelf());
  EXPECT_NE(view.rewardedUserNameText->text().find("的大作获得本轮最佳"), std::string::npos);
  Save(Shot(), "rewind_choose_view.png");
}

} // namespace
} // namespace qb
