// Headless screenshots of the boot notice, the consent window (and where its links are), the user agreement, the
// age tips and the start-up notice. The pictures are written as boot_notice.png, first_privacy.png,
// agreement_window.png, age_tips.png and broadcast_window.png.
#include "engine/platform/sdl/SdlImageCodec.h"
#include "engine/routine/RoutineHandle.h"
#include "engine/store/SettingsStore.h"
#include "shell/AgeTipsWindow.h"
#include "shell/AgreementWindows.h"
#include "shell/BroadcastWindow.h"
#include "shell/DialogMasks.h"
#include "shell/DrawGameSettings.h"
#include "shell/FirstPrivacyWindow.h"
#include "shell/FirstRunTexts.h"
#include "shell/FloatingBackground.h"
#include "shell/LogoSceneController.h"
#include "shell/PrivacyBar.h"
#include "tests/engine/screenshot/ScreenshotFixture.h"

#include <cstdlib>
#include <set>
#include <string>

namespace qb {
namespace {

// Builds the first-run screens with the packaged texts and settings, renders them, saves the
// pictures and checks the brightness or the inked pixels of chosen regions. Runner is a small
// component that lets test code start a window's routine. SetUp publishes the texts and settings
// before the base fixture is set up, and TearDown puts back the statics that the tests change.
// Taking a shot also moves the screen on, so ShotAfter both lets animations run and returns the
// final picture.
class Runner : public Component {
public:
  RoutineHandle Run(Routine routine) { return StartRoutine(std::move(routine)); }
};

class FirstRunScreenshot : public ui::test::ScreenshotTest {
protected:
  void SetUp() override {
    // The packaged texts and settings of the repository.
    const std::string assets = std::string(std::getenv("QUIBBO_SOURCE_DIR")) + "/assets/";
    FirstRunTexts::instance = FirstRunTexts::Load(assets + "first_run_texts.json");
    DrawGameSettings::instance = DrawGameSettings::Load(assets + "game_settings.json");
    ScreenshotTest::SetUp();
    FloatingBackground::Build(*canvas, &engine->System<ui::UiSystem>());
    masks = &DialogMasks::Build(*canvas);
    runner = &engine->ActiveScene().CreateObject("Runner").AddComponent<Runner>();
  }
  void TearDown() override {
    LogoSceneController::isFromLogoScene = false;
    // -1 and no message are the state in which no start-up notice is shown.
    BroadcastWindow::version = -1;
    BroadcastWindow::message.reset();
    ScreenshotTest::TearDown();
    // Released after the base's teardown, so that the texts and settings still exist while it
    // runs.
    FirstRunTexts::instance.reset();
    DrawGameSettings::instance.reset();
  }
  // Takes one shot more than it is asked to wait for: ShotAfter(10) makes eleven and returns the
  // last.
  qb::Image ShotAfter(int frames) {
    for (int i = 0; i < frames; ++i) Shot();
    return Shot();
  }
  // A failed save ends only this helper; the calling test still makes its pixel checks.
  void Save(const qb::Image& shot, const char* file) { ASSERT_TRUE(SdlImageCodec().SavePng(shot, file)); }
  // The mean of the three channels scaled to 0..1: white gives 765 / 765 = 1. Alpha is left out.
  static float Brightness(Rgba8 p) { return (p.r + p.g + p.b) / (3.0f * 255.0f); }

  DialogMasks* masks = nullptr;
  Runner* runner = nullptr;
};

TEST_F(FirstRunScreenshot, TheBootNoticeCoversTheScreen) {
  LogoSceneController::isFromLogoScene = true;
  // Counts the notice as fully shown just now, so that its whole wait lies ahead and the overlay
  // is still up when the picture is taken.
  LogoSceneController::healthyFullyShowedTime = engine->RealtimeSinceStartup();
  LogoSceneController& overlay = LogoSceneController::BuildOverlay(*canvas);
  const qb::Image shot = ShotAfter(10);
  Save(shot, "boot_notice.png");
  EXPECT_TRUE(overlay.gameObject().activeSelf());
  // The title and the four lines of the notice draw ink on the paper background.
  EXPECT_GT(Inked(shot, 150, 240, 390, 320), 400) << "the title";
  EXPECT_GT(Inked(shot, 130, 500, 410, 670), 1500) << "the notice's lines";
}

TEST_F(FirstRunScreenshot, TheConsentWindowShowsItsTextAndItsTwoLinksOpenTheirPages) {
  FirstPrivacyWindow& window = FirstPrivacyWindow::Build(*canvas, *masks, *events);
  runner->Run(window.FadeIn(0, FadeableView::kWindowFadeDuration, true));
  // Enough frames for the fade to end, so that the card is opaque when its brightness is measured.
  const qb::Image shot = ShotAfter(80);
  Save(shot, "first_privacy.png");
  EXPECT_GT(Brightness(shot.GetPixel(270, 300)), 0.9f) << "the card";
  EXPECT_LT(Brightness(shot.GetPixel(10, 10)), 0.5f) << "the dimmed screen around it";

  // Across the text, taps find the two pages and nothing else.
  const DrawGameSettings* settings = DrawGameSettings::Setting();
  ASSERT_TRUE(settings);
  // A set, so that many taps on one link count as one page; the comparison with exactly two URLs
  // then fails on a missing page and on a third one.
  std::set<std::string> pages;
  int plain = 0;
  // Steps of 8 give 88 rows of 95 taps, 8360 in all, so the floor of 1000 plain taps below is a
  // loose one.
  for (float y = 600; y < 1300; y += 8)
    for (float x = 160; x < 920; x += 8) {
      const std::string page = PrivacyBar::LinkedPage(*window.text.Get(), {x, y});
      if (page.empty())
        ++plain;
      else
        pages.insert(page);
    }
  EXPECT_EQ(pages, (std::set<std::string>{settings->userAgreementURL, settings->privacyPolicyURL}));
  EXPECT_GT(plain, 1000) << "most of the text is no link";
}

TEST_F(FirstRunScreenshot, TheAgreementWindowOpensAtTheTopOfItsText) {
  AgreementWindows& window = AgreementWindows::Build(*canvas, *masks);
  window.Show();
  const qb::Image shot = ShotAfter(80);
  Save(shot, "agreement_window.png");
  EXPECT_NEAR(window.scrollRect->verticalNormalizedPosition(), 1, 0.01f);
  // A text that fitted the view could not be scrolled, and its position at the top would then
  // prove little.
  EXPECT_GT(window.scrollRect->contentHeight(), 1200) << "the text is longer than the view";
  EXPECT_GT(Inked(shot, 60, 200, 480, 320), 800) << "the first lines of the text";
  window.OnBackClicked();
  // Closing is animated too; only after these frames are the window's activity and its mask
  // request checked.
  ShotAfter(40);
  EXPECT_FALSE(window.gameObject().activeSelf());
  EXPECT_EQ(masks->counter.Count(), 0);
}

TEST_F(FirstRunScreenshot, TheAgeTipsSlideIn) {
  AgeTipsWindow& tips = AgeTipsWindow::Build(*canvas, *masks);
  tips.Show();
  const qb::Image shot = ShotAfter(60);
  Save(shot, "age_tips.png");
  EXPECT_GT(Inked(shot, 80, 200, 460, 500), 1500) << "the tips";
}

TEST_F(FirstRunScreenshot, TheStartUpNotice) {
  // A stored version of 7 would keep this notice from showing, so the key is removed first. It is
  // removed again at the end because showing the notice stores the version.
  SettingsStore::Current().DeleteKey(BroadcastWindow::kReadVersionKey);
  BroadcastWindow& window = BroadcastWindow::Build(*canvas, *masks, *events);
  // The version and the message must both be set before the routine starts; with either missing it
  // shows nothing.
  BroadcastWindow::version = 7;
  BroadcastWindow::message =
      "亲爱的玩家：\n本周六晚 22:00 至 23:00 服务器维护，届时无法进入房间。新的“节日”词库已经上线，快来试试吧！";
  runner->Run(window.DisplayIfNotRead());
  const qb::Image shot = ShotAfter(80);
  Save(shot, "broadcast_window.png");
  EXPECT_GT(Inked(shot, 80, 330, 460, 450), 800) << "the notice's text";
  SettingsStore::Current().DeleteKey(BroadcastWindow::kReadVersionKey);
}

} // namespace
} // namespace qb
