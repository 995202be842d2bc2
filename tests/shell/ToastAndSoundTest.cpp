// Toasts (timeline, off-thread holder, no drift under repeated shakes), the music cross-fade, effects and pacing.
#include "engine/core/Engine.h"
#include "engine/render/InputQueue.h"
#include "engine/tween/Tweens.h"
#include "engine/ui/Button.h"
#include "engine/ui/Toggle.h"
#include "engine/ui/UiFactory.h"
#include "shell/FrameRateController.h"
#include "shell/MiniAlertView.h"
#include "shell/SimpleAlertView.h"
#include "shell/ToggleFontColor.h"
#include "shell/UISoundPlayer.h"
#include "tests/shell/ShellFixture.h"

#include <cmath>
#include <thread>

namespace qb::test {
namespace {

// What the view manager does every frame: shows a toast left in the holder.
class ToastPump : public Component {
protected:
  // A toast raised on another thread is only stored, so without these calls it would never appear.
  void Update() override {
    SimpleAlertView::ShowCache();
    MiniAlertView::ShowCache();
  }
};

class Toasts : public ShellTest {
protected:
  // The views are built before the pump that feeds them. The recorded calls are cleared last, so
  // Played reports only sounds the test itself caused.
  void SetUp() override {
    ShellTest::SetUp();
    toast = &SimpleAlertView::Build(*canvas);
    toast->err.rect = {0, 0, 1, 1}; // tells the two icons apart without textures
    toast->ok.rect = {0, 0, 2, 2};
    mini = &MiniAlertView::Build(*canvas);
    driver->ActiveScene().CreateObject("Pump").AddComponent<ToastPump>();
    driver.Step();
    audio.ClearCalls();
  }
  // The holders are static and outlive the fixture, so a message left in one would pop up in the
  // next test.
  void TearDown() override {
    SimpleAlertView::cache.Take();
    MiniAlertView::cache.Take();
  }
  bool Shown() const { return toast->gameObject().activeSelf(); }
  float Alpha() const { return toast->group->alpha; }

  SimpleAlertView* toast = nullptr;
  MiniAlertView* mini = nullptr;
};

// The times count from Show: faded in by 0.1 s, held until the duration of 1.0 s is over, then
// faded out over another 0.5 s. The check at 1.25 s falls in the middle of that fade.
TEST_F(Toasts, FadesInHoldsAndFadesOutAfterItsDuration) {
  const double start = driver.Now();
  SimpleAlertView::Show(1.0f, "已复制房间号", false, false);
  EXPECT_TRUE(Shown());
  EXPECT_EQ(toast->text->text(), "已复制房间号");
  EXPECT_EQ(toast->icon->sprite->rect.width, 2); // the OK icon
  EXPECT_TRUE(Played("sfx_AlertPopup"));
  driver.AdvanceTo(start + 0.1);
  EXPECT_FLOAT_EQ(Alpha(), 1.0f);
  driver.AdvanceTo(start + 1.0);
  EXPECT_FLOAT_EQ(Alpha(), 1.0f);
  driver.AdvanceTo(start + 1.25);
  EXPECT_GT(Alpha(), 0.0f);
  EXPECT_LT(Alpha(), 1.0f);
  driver.AdvanceTo(start + 1.5 + FrameDriver::kFrame);
  EXPECT_FALSE(Shown());
}

TEST_F(Toasts, TwoOffThreadToastsInOneFrameShowTheLaterWithTheErrorIconOnTheNextFrame) {
  std::thread first([] { SimpleAlertView::Show(2.0f, "房间已解散", true, false); });
  // Joining the first thread before the second starts fixes the order of the two messages, so
  // which one is the later is not left to the scheduler.
  first.join();
  std::thread second([] { SimpleAlertView::Show(2.0f, "房主已离开", true, false); });
  second.join();
  // Off the main thread Show does not touch the view; the toast appears only when the pump runs in
  // the next frame.
  EXPECT_FALSE(Shown());
  driver.Step();
  EXPECT_TRUE(Shown());
  EXPECT_EQ(toast->text->text(), "房主已离开");
  EXPECT_EQ(toast->icon->sprite->rect.width, 1); // the error icon
}

TEST_F(Toasts, ANewToastReplacesTheOldAndDoesNotDriftWhenAShakeIsCut) {
  // Where SimpleAlertView::Build places it, above the canvas centre; the toast has not been drawn or laid out yet.
  const Vector3 rest{0, 420, 0};
  SimpleAlertView::Show(0.5f, "第一条", false);
  driver.AdvanceTo(driver.Now() + 0.1); // mid-shake
  // A guard: if the toast were at rest here, no shake would be cut and the checks that follow
  // would pass for the wrong reason.
  ASSERT_NE(toast->gameObject().localPosition(), rest);
  SimpleAlertView::Show(3.0f, "第二条", false);
  // Show has to put the toast back before it starts a new shake. If it took the displaced position
  // as the new rest, each cut shake would push the toast further away.
  EXPECT_EQ(toast->gameObject().localPosition(), rest);
  driver.AdvanceTo(driver.Now() + 0.1);
  SimpleAlertView::Show(3.0f, "第三条", false);
  const double third = driver.Now();
  // Long enough for an uncut shake to finish, which must also end exactly at rest.
  driver.AdvanceTo(third + 0.3);
  EXPECT_EQ(toast->gameObject().localPosition(), rest);
  // The first toast's fade-out (due at 0.5 s) was stopped with the rest of its tweens.
  driver.AdvanceTo(third + 1.0);
  EXPECT_TRUE(Shown());
  EXPECT_EQ(toast->text->text(), "第三条");
}

TEST_F(Toasts, HideClosesTheToastAndTheMiniToastShowsTextOnly) {
  SimpleAlertView::Show(3.0f, "连接中断", false);
  // Hide closes the toast at once, without waiting for the duration or a fade.
  SimpleAlertView::Hide();
  EXPECT_FALSE(Shown());
  MiniAlertView::Show(1.0f, "已保存", false);
  EXPECT_TRUE(mini->gameObject().activeSelf());
  EXPECT_EQ(mini->text->text(), "已保存");
}

TEST(SoundControllerStatics, CallsWithoutALiveControllerDoNothing) {
  // This test uses no fixture, so no controller has been built. It also shows that earlier tests
  // left no stale pointer behind, which the static calls below would otherwise use.
  ASSERT_EQ(SoundController::controller, nullptr);
  SoundController::PlaySound(SoundController::SoundType::ButtonBack);
  SoundController::SwitchMusic(SoundController::MusicType::Gaming);
  SoundController::StopMusic();
}

TEST(MusicFade, SwitchingTracksCrossFadesWithoutOvershootAndSilencesTheOldTrack) {
  float volumes[3] = {0.6f, 0, 0};
  // One entry per track. The same arrays go into every call, so each step continues from the
  // volumes and damping state that the last one left.
  float damps[3] = {0, 0, 0};
  // A power of two, so the time steps add up without rounding: 32 frames are exactly 0.5 s, and
  // the 192 frames of the loop are 3 s.
  const float dt = 1.0f / 64;
  float lastLobby = volumes[0];
  int lobbySilentAt = -1;
  for (int frame = 1; frame <= 192; ++frame) {
    SoundController::StepMusicFade(volumes, damps, 3, 1, 0.6f, dt);
    EXPECT_LE(volumes[0], lastLobby);
    EXPECT_LE(volumes[1], 0.6f);
    // The third track is neither the old nor the new one and must stay silent throughout.
    EXPECT_EQ(volumes[2], 0.0f);
    lastLobby = volumes[0];
    if (lobbySilentAt < 0 && volumes[0] == 0) lobbySilentAt = frame;
    if (frame == 32) { // half a second in: 1 - (1 + 2) e^-2 of the way
      // The formula gives about 0.594 of the way, so roughly 0.356. The tolerance of 0.03 leaves
      // room for the step-by-step approximation.
      EXPECT_NEAR(volumes[1], 0.6f * (1 - 3 * std::exp(-2.0f)), 0.03f);
    }
  }
  // A critically damped fall from 0.6 to 0.025 with a smoothing time of 0.5 s takes about 1.2 s.
  EXPECT_GT(lobbySilentAt, 56);
  // The two bounds are 0.875 s and 1.375 s in frames of 1/64 s, on either side of the expected 77
  // or so.
  EXPECT_LT(lobbySilentAt, 88);
  EXPECT_NEAR(volumes[1], 0.6f, 0.01f);
}

TEST(MusicFade, AMusicVolumeAtTheSilenceThresholdKeepsTheTrackSilent) {
  float volumes[3] = {0, 0, 0};
  float damps[3] = {0, 0, 0};
  // The target of 0.02 is so low that it counts as silence even for the chosen track; the volume
  // ends at exactly 0 and not close to 0.02.
  for (int frame = 0; frame < 64; ++frame) SoundController::StepMusicFade(volumes, damps, 3, 0, 0.02f, 1.0f / 64);
  EXPECT_EQ(volumes[0], 0.0f);
}

class Music : public ShellTest {};

TEST_F(Music, TheOldTracksPlayerSwitchesOffOnceItFallsSilent) {
  SoundController& controller = *SoundController::controller;
  SoundController::SwitchMusic(SoundController::MusicType::Lobby);
  // Four seconds are ample for the fade-in, so the lobby track is at full volume before the
  // switch.
  driver.AdvanceTo(driver.Now() + 4.0);
  AudioSource& lobby = *controller.musics[0];
  AudioSource& gaming = *controller.musics[1];
  EXPECT_TRUE(lobby.enabled());
  EXPECT_TRUE(Played("music_Lobby"));
  EXPECT_NEAR(lobby.Volume(), controller.musicVolume, 0.01f);

  SoundController::SwitchMusic(SoundController::MusicType::Gaming);
  SoundController::SwitchMusic(SoundController::MusicType::Gaming); // the same track again changes nothing
  // Records that the player was seen quiet but still on. Without it the loop would also pass if
  // the old track were simply cut off.
  bool sawLowButOn = false;
  for (int frame = 0; frame < 4 * 64; ++frame) {
    driver.Step();
    if (lobby.enabled()) {
      // An enabled player must be audible in every frame, so it has to be switched off in the same
      // step in which its volume falls to the threshold.
      EXPECT_GT(lobby.Volume(), SoundController::kSilentVolume);
    } else {
      EXPECT_LE(lobby.Volume(), SoundController::kSilentVolume); // and 0 from the next frame on
    }
    sawLowButOn = sawLowButOn || (lobby.enabled() && lobby.Volume() < 0.1f);
  }
  EXPECT_TRUE(sawLowButOn);
  EXPECT_FALSE(lobby.enabled());
  EXPECT_EQ(lobby.Volume(), 0.0f);
  EXPECT_TRUE(gaming.enabled());
  EXPECT_NEAR(gaming.Volume(), controller.musicVolume, 0.01f);

  SoundController::StopMusic();
  // StopMusic fades the current track as well, so its player goes off only after some time.
  driver.AdvanceTo(driver.Now() + 4.0);
  EXPECT_FALSE(gaming.enabled());
}

TEST_F(Music, PlaySoundStartsTheEffectFromItsBeginning) {
  audio.ClearCalls();
  SoundController::PlaySound(SoundController::SoundType::VoteUp);
  EXPECT_TRUE(Played("sfx_VoteUp"));
}

class SmallComponents : public ShellTest {};

TEST_F(SmallComponents, UISoundPlayerPlaysOnShowHideAndTap) {
  ui::Button& button = ui::UiFactory::CreateButton(*canvas, "Back", "返回", {0.5f, 0.5f}, {}, {300, 120},
                                                   Color::White());
  // The object is inactive while the component is added and set up; otherwise it could be enabled
  // before its sounds were chosen.
  button.gameObject().SetActive(false);
  auto& player = button.gameObject().AddComponent<UISoundPlayer>();
  player.enableSound = true;
  player.enableSoundType = SoundController::SoundType::WindowShow;
  player.disableSound = true;
  player.disableSoundType = SoundController::SoundType::WindowHide;
  player.clickSound = true;
  player.clickSoundType = SoundController::SoundType::ButtonBack;
  audio.ClearCalls();
  button.gameObject().SetActive(true);
  EXPECT_TRUE(Played("sfx_WindowShow"));
  // Raises the click event directly, so no pointer input or layout is needed.
  button.onClick.Raise();
  EXPECT_TRUE(Played("sfx_ButtonBack"));
  button.gameObject().SetActive(false);
  EXPECT_TRUE(Played("sfx_WindowHide"));
}

TEST_F(SmallComponents, ToggleFontColorFollowsTheToggle) {
  ui::Toggle& toggle = ui::UiFactory::CreateToggle(*canvas, "Option", "公开房间", {0.5f, 0.5f}, {}, {400, 90});
  ui::Label* caption = toggle.gameObject().GetComponentInChildren<ui::Label>(true);
  toggle.gameObject().SetActive(false);
  auto& colours = toggle.gameObject().AddComponent<ToggleFontColor>();
  colours.toggle = &toggle;
  // The first colour, red, is for the on state and the second, blue, for off.
  colours.targets.push_back({nullptr, caption, Color::FromHex(0xFF0000FF), Color::FromHex(0x0000FFFF)});
  toggle.gameObject().SetActive(true);
  // The toggle hasn't changed yet, so enabling the component must itself apply the colour of the
  // current state.
  EXPECT_EQ(caption->color, Color::FromHex(0x0000FFFF));
  toggle.SetIsOn(true);
  EXPECT_EQ(caption->color, Color::FromHex(0xFF0000FF));
  toggle.SetIsOn(false);
  EXPECT_EQ(caption->color, Color::FromHex(0x0000FFFF));
}

class Pacing : public ShellTest {};

TEST_F(Pacing, IdleRedrawsEverySecondFrameAfterHalfASecondAndMovementRestoresAtOnce) {
  GameObject& object = driver->ActiveScene().CreateObject("Idle");
  object.SetActive(false); // the decision alone, without the frame loop's own calls
  FrameRateController& pacing = object.AddComponent<FrameRateController>();
  const float dt = 1.0f / 64;
  // The result is the number of frames per redraw. Any activity gives 1 and refills the idle time
  // to 0.5 s.
  EXPECT_EQ(pacing.Step(true, dt), 1);
  EXPECT_FLOAT_EQ(pacing.remainTime, 0.5f);
  // Counts only the idle calls that still return 1. The 32nd call uses up the last of the time and
  // returns 2, which ends the loop with 31 counted.
  int frame = 0;
  while (pacing.Step(false, dt) == 1) ++frame;
  EXPECT_EQ(frame, 31); // 32 idle frames of 1/64 s use up the 0.5 s
  EXPECT_EQ(pacing.Step(false, dt), 2);
  EXPECT_EQ(pacing.Step(true, dt), 1);
}

TEST_F(Pacing, TheControllerSetsTheRenderIntervalFromTweensAndTouches) {
  driver->ActiveScene().CreateObject("Pacing").AddComponent<FrameRateController>();
  driver.Step();
  EXPECT_EQ(driver->targetFrameRate(), 60);
  // A full second without input or tweens, twice the idle time, so the slower redraw has set in.
  driver.AdvanceTo(driver.Now() + 1.0);
  EXPECT_EQ(driver->renderFrameInterval(), 2);
  PointerEvent touch;
  touch.phase = PointerPhase::Down;
  touch.pressed = true;
  driver->System<InputQueue>().Push(touch);
  touch.phase = PointerPhase::Up;
  touch.pressed = false;
  // No pointer is down any more once both events have been handled, so the controller has to
  // notice the touch itself and not just a held pointer.
  driver->System<InputQueue>().Push(touch); // a tap: down and up within the frame
  driver.Step();
  EXPECT_EQ(driver->renderFrameInterval(), 1);
  driver.AdvanceTo(driver.Now() + 1.0);
  ASSERT_EQ(driver->renderFrameInterval(), 2);
  // The request starts the mask's fade-in, and that alone must bring back a redraw in every frame,
  // without any touch.
  masks->RequireMask(); // a running tween
  driver.Step();
  EXPECT_EQ(driver->renderFrameInterval(), 1);
}

} // namespace
} // namespace qb::test
