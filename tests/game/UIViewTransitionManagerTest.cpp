// The view manager: the stage switch's order and its chat rule, entering and leaving a game from each menu, the menu
// slides with input off while they run, and the friend list's wait for its data.
#include "game/UIViewTransitionManager.h"

#include "engine/routine/Waits.h"
#include "tests/game/GameFlowFixture.h"

#include <gtest/gtest.h>

namespace qb::test {
namespace {

// The tests drive the manager's stage switches and menu slides frame by frame and then look at
// which objects are active, whether input is on, and the fixture's record of calls made on the
// stage views. Routines whose end state matters go through RunToEnd; those whose course matters
// are started and watched while frames run. Show uses the real stage switch to set up a starting
// view, so it leaves calls in the record too, which a test must clear before comparing.
class ViewManager : public GameFlowFixture {
protected:
  // Runs a routine of the manager to its end (bounded), frame by frame.
  void RunToEnd(Routine routine) {
    auto done = std::make_shared<bool>(false);
    // The wrapper takes the routine and the flag as parameters, which are kept in its coroutine
    // frame. Captures would live in the temporary lambda and be gone once it first suspends. The
    // flag is shared because the wrapper may still be suspended in the manager after this function
    // gives up.
    manager->StartRoutine([](Routine inner, std::shared_ptr<bool> flag) -> Routine {
      co_await std::move(inner);
      *flag = true;
    }(std::move(routine), done));
    for (int frame = 0; frame < 400 && !*done; ++frame) driver.Step();
    // An ASSERT inside a helper returns from the helper only, so the calling test goes on after a
    // failure here.
    ASSERT_TRUE(*done);
  }
  GameStateJson State(GameState stage) {
    GameStateJson state;
    state.Stage = stage;
    return state;
  }
  void Show(GameState stage) { RunToEnd(manager->SwitchGameState(State(stage))); }
};

struct SwitchRow {
  // Becomes part of the test's name, so it must be unique and hold only letters, digits or
  // underscores.
  const char* name;
  GameState shown;
  bool chatShown;
  int next; // the new record's stage (as an integer: values outside the stages are allowed)
  // The whole call record as "view.method", with the stage after a colon where one is passed on.
  std::vector<std::string> expected;
  bool chatAfter;
};

class SwitchTable : public ViewManager, public ::testing::WithParamInterface<SwitchRow> {};

TEST_P(SwitchTable, FadesOutFadesInAndHandsOverTheRecordInOrder) {
  const SwitchRow& row = GetParam();
  Show(row.shown);
  // The switch in Show applies the chat rule itself, so the chat is put into the row's state
  // afterwards.
  if (row.chatShown && !chat->gameObject().activeSelf()) chat->gameObject().SetActive(true);
  if (!row.chatShown) chat->gameObject().SetActive(false);
  input->SetEnabled(true);
  // Drops the calls made by Show, leaving only those of the switch under test.
  calls.clear();

  GameStateJson next;
  next.Stage = static_cast<GameState>(row.next);
  RunToEnd(manager->SwitchGameState(next));
  // Compares whole lists, so an extra, missing or misplaced call fails the row.
  EXPECT_EQ(calls, row.expected);
  EXPECT_EQ(chat->gameObject().activeSelf(), row.chatAfter);
}

// Fades depend on the view, not on the stage number: stages 2 and 3 share paintView, and going
// from OwnerRating to 8 keeps rewindChooseView, so only the hand-over runs. From Answering to 5,
// paintView goes out first, then rewindView hears of stage 5 before it fades in and gets the
// record last. Stage 10 has no view, so nothing follows the fade-out.
INSTANTIATE_TEST_SUITE_P(
    Rows, SwitchTable,
    ::testing::Values(
        SwitchRow{"PrepareToChoosing", GameState::Prepare, true, 2,
                  {"readyList.FadeOut", "paintView.OnAboutToFadeInt:2", "paintView.FadeIn",
                   "paintView.OnMyStateChanged:2"},
                  false},
        SwitchRow{"SameStageOnlyHandsOver", GameState::Painting, false, 3, {"paintView.OnMyStateChanged:3"}, false},
        SwitchRow{"OwnerRatingToConfirmKeepsTheView", GameState::OwnerRating, true, 8,
                  {"rewindChooseView.OnMyStateChanged:8"}, true},
        SwitchRow{"PrepareTickHidesTheChat", GameState::Prepare, true, 1, {"readyList.OnMyStateChanged:1"}, false},
        SwitchRow{"AnsweringToRewindingShowsTheChat", GameState::Answering, false, 5,
                  {"paintView.FadeOut", "rewindView.OnAboutToFadeInt:5", "rewindView.FadeIn",
                   "rewindView.OnMyStateChanged:5"},
                  true},
        SwitchRow{"UnknownStageHidesEverything", GameState::Final, true, 10, {"rewindRankView.FadeOut"}, false}),
    [](const ::testing::TestParamInfo<SwitchRow>& param_info) { return param_info.param.name; });

TEST_F(ViewManager, AStageOutsideTheTableLeavesNoViewAndInputOn) {
  // Gives the switch a visible view to take away; otherwise the checks below could pass without
  // any work done.
  Show(GameState::Rating);
  GameStateJson strange;
  strange.Stage = static_cast<GameState>(-3);
  RunToEnd(manager->SwitchGameState(strange));
  for (RecordingView* view : views) EXPECT_FALSE(view->gameObject().activeSelf()) << view->name;
  EXPECT_TRUE(input->enabled());
}

TEST_F(ViewManager, InputIsOffWhileAStageViewAnimates) {
  Show(GameState::Prepare);
  bool sawOff = false;
  // Started without waiting for its end, so that input can be checked on each frame in between.
  manager->StartRoutine(manager->SwitchGameState(State(GameState::Rewinding)));
  for (int frame = 0; frame < 200; ++frame) {
    driver.Step();
    const bool animating = ViewNamed("readyList").isFadingOut || ViewNamed("rewindView").isFadingIn;
    if (animating) {
      sawOff = true;
      EXPECT_FALSE(input->enabled());
    }
  }
  // Without this the loop would also pass if no animation had ever been seen.
  EXPECT_TRUE(sawOff);
  EXPECT_TRUE(input->enabled());
}

TEST_F(ViewManager, EnteringFromTheFriendListHidesItAndLeavingEndsOnTheRoomList) {
  manager->startMenu->gameObject().SetActive(false);
  manager->friendListMenu->gameObject().SetActive(true);
  RunToEnd(manager->TransitionToGame(State(GameState::Prepare)));
  EXPECT_FALSE(manager->friendListMenu->gameObject().activeSelf());
  EXPECT_TRUE(ViewNamed("readyList").gameObject().activeSelf());
  EXPECT_TRUE(chat->gameObject().activeSelf());

  // Puts a line in the chat so that the empty list after leaving proves it was cleared.
  chat->AddSystemMessage("hello");
  RunToEnd(manager->TransitionOutGame());
  EXPECT_TRUE(manager->roomList->gameObject().activeSelf());
  // Full alpha and height 0 are the menu's resting place, so its slide has finished.
  EXPECT_FLOAT_EQ(manager->roomList->alpha, 1.0f);
  EXPECT_FLOAT_EQ(manager->roomList->gameObject().localPosition().y, 0.0f);
  EXPECT_FALSE(ViewNamed("readyList").gameObject().activeSelf());
  EXPECT_FALSE(chat->gameObject().activeSelf());
  EXPECT_TRUE(ChatTexts().empty());
  EXPECT_FALSE(manager->friendListMenu->gameObject().activeSelf());
  EXPECT_TRUE(input->enabled());
}

TEST_F(ViewManager, AMenuSlideKeepsInputOffUntilTheNewMenuHasArrived) {
  manager->TransitionFromStartMenuToRoomList();
  // Checked before any frame has run: input must go off within the call itself, or a click could
  // still land in the first frame.
  EXPECT_FALSE(input->enabled());
  Run(0.45); // the start menu is still moving out
  EXPECT_TRUE(manager->startMenu->gameObject().activeSelf());
  EXPECT_FALSE(input->enabled());
  // At 0.55 s the old menu is gone and the new one is on its way in; by 1.05 s it has arrived.
  Run(0.1);
  EXPECT_FALSE(manager->startMenu->gameObject().activeSelf());
  EXPECT_TRUE(manager->roomList->gameObject().activeSelf());
  EXPECT_FALSE(input->enabled());
  Run(0.5);
  EXPECT_TRUE(input->enabled());
  EXPECT_FLOAT_EQ(manager->roomList->gameObject().localPosition().y, 0.0f);
  EXPECT_FLOAT_EQ(manager->roomList->alpha, 1.0f);
}

TEST_F(ViewManager, TheFriendListWaitsForItsDataWithABound) {
  bool ready = false;
  // Captures the local by reference, so setting it below changes what the waiting manager reads.
  manager->friendListDataReady = [&] { return ready; };
  manager->TransitionFromStartMenuToFriendListMenu();
  EXPECT_TRUE(manager->friendListNotReadyMark);
  EXPECT_FALSE(input->enabled());
  Run(1);
  // After a second without data the start menu is still up, so the slide begins only once the data
  // is there.
  EXPECT_TRUE(manager->startMenu->gameObject().activeSelf());
  ready = true;
  Run(1.5);
  EXPECT_FALSE(manager->friendListNotReadyMark);
  EXPECT_TRUE(manager->friendListMenu->gameObject().activeSelf());
  EXPECT_TRUE(input->enabled());

  // Back, and once more without data: after the bound the opening is given up and input comes back.
  manager->TransitionFromFriendListMenuToStartMenu();
  Run(1.5);
  ready = false;
  manager->TransitionFromStartMenuToFriendListMenu();
  // Just past the limit, which is measured from the call above.
  Run(UIViewTransitionManager::kFriendListWaitLimit + 0.1);
  EXPECT_FALSE(manager->friendListNotReadyMark);
  EXPECT_TRUE(manager->startMenu->gameObject().activeSelf());
  EXPECT_TRUE(input->enabled());
}

} // namespace
} // namespace qb::test
