// The periodic ban check: the schedule once the game is ready, the attempt table (clear, failed with its 8-s wait,
// banned with the dialog that closes the game), no check without a store user, and the ban text.
#include "engine/ui/UiFactory.h"
#include "engine/ui/UiSystem.h"
#include "game/BanStateChecker.h"
#include "room/UserInfo.h"
#include "shell/DialogMasks.h"
#include "tests/online/EndpointFixture.h"

#include <gtest/gtest.h>

namespace qb {
namespace {

// Drives the ban checker on a stepped clock with scripted HTTP replies, and reads the outcome from
// the requests, the static isChecking flag and the dialog. A test either sets gameReady and lets
// the checker follow its 60 s schedule, or runs Check directly. A reply of 0 clears the player,
// another number bans him, and text that is no number is a failed attempt.
class BanStateCheckerTest : public test::EndpointFixture {
protected:
  BanStateCheckerTest() {
    driver->System<ui::UiSystem>();
    GameObject& canvas = ui::UiFactory::CreateCanvas(driver->ActiveScene(), "Canvas");
    dialog = &ErrorDialog::Build(canvas, DialogMasks::Build(canvas));
    // The controller is never woken: only its ready flag is read.
    GameObject& flow = driver->CreateObject("Flow");
    flow.SetActive(false);
    controller = &flow.AddComponent<GameStateController>();
    checker = &driver->CreateObject("Ban").AddComponent<BanStateChecker>();
    checker->autoCheckDuration = 60;
    checker->errorDialog = dialog;
    checker->stateController = controller;
    // These statics outlive a test, so values left by an earlier one could upset the schedule
    // here.
    BanStateChecker::isChecking = false;
    BanStateChecker::lastCheckedTime = 0;
    UserInfo::zeltID = "u1";
  }
  ~BanStateCheckerTest() override { UserInfo::zeltID.clear(); }

  bool DialogOpen() const { return dialog->gameObject().activeSelf(); }

  ErrorDialog* dialog = nullptr;
  GameStateController* controller = nullptr;
  BanStateChecker* checker = nullptr;
};

TEST_F(BanStateCheckerTest, FirstCheckComesTheDurationAfterTheGameIsReady) {
  http->ReplyWith("0");
  driver.AdvanceTo(100);
  EXPECT_TRUE(http->requests.empty()) << "not ready yet";
  controller->gameReady = true;
  // Ready at 100 plus the 60 s duration puts the first check at about 160, between this time and
  // the next.
  driver.AdvanceTo(159.9);
  EXPECT_TRUE(http->requests.empty());
  driver.AdvanceTo(160.2);
  ASSERT_EQ(http->requests.size(), 1u);
  EXPECT_TRUE(sink.Contains("封号检查通过"));
  EXPECT_FALSE(BanStateChecker::isChecking);
  // The next one counts from the end of this one.
  driver.AdvanceTo(220);
  EXPECT_EQ(http->requests.size(), 1u);
  driver.AdvanceTo(220.5);
  EXPECT_EQ(http->requests.size(), 2u);
}

TEST_F(BanStateCheckerTest, FailedAttemptsWaitEightSecondsThreeAtMost) {
  http->ReplyWith("not a number");
  bool done = false;
  // The lambda captures nothing: its closure is gone once this statement ends, while the routine
  // goes on, so what it needs travels as parameters, which the coroutine keeps.
  host.StartRoutine([](BanStateChecker& c, ErrorDialog* d, bool& finished) -> Routine {
    co_await c.Check(d);
    finished = true;
  }(*checker, dialog, done));
  driver.AdvanceTo(7.9);
  EXPECT_EQ(http->requests.size(), 1u);
  driver.AdvanceTo(8.2);
  EXPECT_EQ(http->requests.size(), 2u);
  driver.AdvanceTo(16.3);
  EXPECT_EQ(http->requests.size(), 3u);
  EXPECT_FALSE(done) << "the third failure waits too";
  driver.AdvanceTo(24.5);
  EXPECT_TRUE(done);
  EXPECT_EQ(http->requests.size(), 3u);
  EXPECT_FALSE(DialogOpen());
}

TEST_F(BanStateCheckerTest, ABanShowsTheClosingDialogEvenWhenItHasEnded) {
  http->ReplyWith("1000"); // long past: only 0 clears
  ASSERT_TRUE(Run(checker->Check(dialog), 50));
  EXPECT_TRUE(DialogOpen());
  EXPECT_TRUE(dialog->gameEnd);
  EXPECT_EQ(dialog->messageText->text().rfind("您的账号已被封停<br>解封日期为", 0), 0u) << dialog->messageText->text();
  EXPECT_EQ(dialog->noText->text(), "关闭游戏");
  EXPECT_FALSE(dialog->yesButton->gameObject().activeSelf());
  // With the yes button hidden, the no button is the one that closes: as gameEnd is set, pressing
  // it quits the engine.
  dialog->OnClickNo();
  driver.Step();
  EXPECT_TRUE(driver->IsQuitting());
}

TEST_F(BanStateCheckerTest, NoStoreUserNoCheck) {
  UserInfo::zeltID.clear();
  ASSERT_TRUE(Run(checker->Check(dialog)));
  EXPECT_TRUE(http->requests.empty());
  EXPECT_FALSE(BanStateChecker::isChecking);
}

TEST(BanText, DateOrPlainText) {
  log::SetStderrEnabled(false);
  EXPECT_TRUE(BanStateChecker::BanText(1735689600000).starts_with("您的账号已被封停<br>解封日期为20"));
  // A time too large for a date falls back to the text without its date line.
  EXPECT_EQ(BanStateChecker::BanText(INT64_MAX), "您的账号已被封停");
  log::SetStderrEnabled(true);
}

} // namespace
} // namespace qb
