// The boot notice's timing, the start-up notice shown once per version, the consent window's answers and the age
// tips' mask accounting.
#include "engine/core/Engine.h"
#include "engine/store/SettingsStore.h"
#include "shell/AgeTipsWindow.h"
#include "shell/BroadcastWindow.h"
#include "shell/FirstPrivacyWindow.h"
#include "shell/LogoSceneController.h"
#include "tests/shell/ShellFixture.h"

#include <optional>
#include <string>

namespace qb {
namespace {

// Checks the first-run windows by their state: how long the boot notice stays, when the start-up
// notice is shown, what the consent buttons do and how the age tips count their mask requests. The
// windows are built on the shell fixture's canvas and stepped by its driver. They take their input
// from static fields and the settings store, which a test sets before it runs a window, and
// TearDown puts those static fields back so that the next test starts as if no boot scene had run
// and no notice had come.
class FirstRunWindows : public test::ShellTest {
protected:
  void TearDown() override {
    BroadcastWindow::version = -1;
    BroadcastWindow::message.reset();
    LogoSceneController::isFromLogoScene = false;
    LogoSceneController::healthyFullyShowedTime = 0;
  }
};

TEST(LogoScene, TheNoticeStaysFiveSecondsFromFullyShownButAtLeastOneInTheGameScene) {
  struct Case {
    double gameSceneStart, fullyShown, wait;
  };
  // The wait is fullyShown + 5 - gameSceneStart, but at least 1. A scene starting at 1.0 waits 0.5
  // + 5 - 1.0 = 4.5; one starting at 7.0 would get -1.5 and so waits 1.
  for (const Case c : {Case{7.0, 0.5, 1.0}, Case{1.0, 0.5, 4.5}, Case{0.5, 0.5, 5.0}, Case{30, 0.5, 1.0}})
    EXPECT_DOUBLE_EQ(LogoSceneController::RemainingSeconds(c.gameSceneStart, c.fullyShown), c.wait)
        << "game scene at " << c.gameSceneStart;
}

TEST_F(FirstRunWindows, TheOverlayFadesOutAfterItsWaitOrGoesAtOnceWithoutTheBootScene) {
  LogoSceneController& direct = LogoSceneController::BuildOverlay(*canvas);
  driver.Step(2);
  EXPECT_FALSE(direct.gameObject().activeSelf()) << "no boot scene ran: the overlay goes at once";

  LogoSceneController::isFromLogoScene = true;
  LogoSceneController::healthyFullyShowedTime = Engine::Current().RealtimeSinceStartup() - 4; // 1 s left
  LogoSceneController& overlay = LogoSceneController::BuildOverlay(*canvas);
  const double start = Engine::Current().RealtimeSinceStartup();
  driver.StepUntil([&] { return !overlay.gameObject().activeSelf(); }, 1000);
  const double took = Engine::Current().RealtimeSinceStartup() - start;
  // 1 s up, then the notice's and the background's fades.
  EXPECT_NEAR(took, 1.0 + overlay.healthFadeDuration + LogoSceneController::kBackgroundFadeSeconds, 0.1);
}

TEST_F(FirstRunWindows, TheNoticeIsShownOncePerVersionAndNeverWithoutTextOrVersion) {
  BroadcastWindow& window = BroadcastWindow::Build(*canvas, *masks, *events);
  SettingsStore& store = SettingsStore::Current();
  store.DeleteKey(BroadcastWindow::kReadVersionKey);
  struct Case {
    std::int32_t version;
    std::optional<std::string> message;
    bool shown;
    int stored;
  };
  // In order: the first start, the same version again, a new version, no version, no text.
  const Case cases[] = {{3, "今晚维护", true, 3},
                        {3, "今晚维护", false, 3},
                        {4, "新词库上线", true, 4},
                        {-1, "x", false, 4},
                        {5, std::nullopt, false, 4}};
  // The rows depend on their order, since each meets the version stored by those before it: the
  // second 3 is refused because the first stored 3, and 4 stays stored through the two rows that
  // lack a version or a text.
  for (const Case& c : cases) {
    BroadcastWindow::version = c.version;
    BroadcastWindow::message = c.message;
    RoutineHandle shown = runner->Run(window.DisplayIfNotRead());
    driver.StepUntil([&] { return !shown.IsRunning(); }, 200);
    EXPECT_EQ(window.gameObject().activeSelf(), c.shown) << "version " << c.version;
    // Checked before Confirmed(): being shown is enough to record the version, without the
    // player's confirmation.
    EXPECT_EQ(store.GetInt(BroadcastWindow::kReadVersionKey, -1), c.stored) << "version " << c.version;
    if (c.shown) {
      EXPECT_EQ(window.text->text(), *c.message);
      EXPECT_TRUE(events->enabled()) << "input comes back once the notice has faded in";
      // The window has to be closed before the next row, which would otherwise find it active and
      // take it for shown.
      window.Confirmed();
      EXPECT_FALSE(window.gameObject().activeSelf());
    }
  }
  store.DeleteKey(BroadcastWindow::kReadVersionKey);
}

TEST_F(FirstRunWindows, TheConsentIsClearedOnEachOpeningAndItsNoClosesTheGame) {
  FirstPrivacyWindow& window = FirstPrivacyWindow::Build(*canvas, *masks, *events);
  // Activation alone takes the mask request and deactivation gives it back; no separate show call
  // is involved.
  window.gameObject().SetActive(true);
  EXPECT_FALSE(window.confirmClicked);
  EXPECT_EQ(masks->counter.Count(), 1);
  window.OnYesClicked();
  EXPECT_TRUE(window.confirmClicked);
  window.gameObject().SetActive(false);
  EXPECT_EQ(masks->counter.Count(), 0);
  window.gameObject().SetActive(true);
  EXPECT_FALSE(window.confirmClicked) << "a new opening asks again";
  // Checked first, so that the quit seen below can come only from the No button.
  EXPECT_FALSE(Engine::Current().IsQuitting());
  window.OnNoClicked();
  EXPECT_TRUE(Engine::Current().IsQuitting());
}

TEST_F(FirstRunWindows, AgeTipsReleaseTheMaskOnceAndIgnoreAShowWhileOpen) {
  AgeTipsWindow& tips = AgeTipsWindow::Build(*canvas, *masks);
  tips.Show();
  driver.Step(30);
  EXPECT_EQ(masks->counter.Count(), 1);
  EXPECT_NEAR(tips.thisRectTransform->anchoredPosition().x, 0, 0.5f) << "slid in";
  tips.Show(); // already open: nothing
  EXPECT_EQ(masks->counter.Count(), 1);

  // The first Hide gives the request back when the slide starts, not when it ends. Two later
  // events could release it again, the second Hide and the deactivation, and neither may do so.
  tips.Hide();
  tips.Hide(); // a hide is running: nothing
  EXPECT_EQ(masks->counter.Count(), 0);
  driver.Step(30);
  EXPECT_FALSE(tips.gameObject().activeSelf()) << "deactivated at the slide's end";
  EXPECT_EQ(masks->counter.Count(), 0) << "the deactivation after a hide releases nothing more";

  // Closed by deactivation alone, it releases its request itself.
  tips.Show();
  // The count is back at 1, so the earlier hide leaves no mark that would keep a new opening from
  // taking its own request.
  EXPECT_EQ(masks->counter.Count(), 1);
  tips.gameObject().SetActive(false);
  EXPECT_EQ(masks->counter.Count(), 0);
}

} // namespace
} // namespace qb
