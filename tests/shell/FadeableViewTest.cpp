// The base fades of every view: positions, alpha and activity at their exact times, the input switch, the sounds.
#include "engine/ui/CanvasGroup.h"
#include "engine/ui/UiFactory.h"
#include "shell/FadeableView.h"
#include "tests/shell/ShellFixture.h"

namespace qb::test {
namespace {

// Runs FadeOut and FadeIn on a bare view and samples its position, alpha, activity, input switch
// and sounds at chosen times. The fades are routines on the fixture's runner; a test moves the
// driver's clock to a point and reads the view there. SetUp clears the recorded sounds last, so
// that a sound found later comes from the fade. FadeOut leaves input off, and only a FadeIn asked
// to restore it turns it on again.
class FadeableViewTest : public ShellTest {
protected:
  void SetUp() override {
    ShellTest::SetUp();
    GameObject& object = ui::UiFactory::CreateStretched(*canvas, "View");
    group = &object.AddComponent<ui::CanvasGroup>();
    view = &object.AddComponent<FadeableView>();
    view->canvasGroup = group;
    view->eventSystem = events;
    driver.Step();
    audio.ClearCalls();
  }
  float Y() const { return view->gameObject().localPosition().y; }

  ui::CanvasGroup* group = nullptr;
  FadeableView* view = nullptr;
};

TEST_F(FadeableViewTest, FadeOutSlidesUpFadesAndDeactivatesWithInputLeftOff) {
  const double start = driver.Now();
  runner->Run(view->FadeOut(0, 0.4f, true));
  EXPECT_TRUE(view->isFadingOut);
  EXPECT_FALSE(events->enabled());
  EXPECT_TRUE(Played("sfx_WindowHide"));

  driver.AdvanceTo(start + 0.2);
  // In-flash (t squared) at half time: a quarter of the way.
  EXPECT_NEAR(Y(), 500.0f, 1.0f);
  // The alpha fade lasts 0.75 x 0.4 = 0.3 s, so it is two thirds through: 2/3 x (2 - 2/3) = 8/9,
  // which leaves about 0.11.
  EXPECT_NEAR(group->alpha, 1.0f - (2.0f / 3.0f) * (2.0f - 2.0f / 3.0f), 0.01f); // out-quad at 0.2 / 0.3
  driver.AdvanceTo(start + 0.3);
  EXPECT_NEAR(group->alpha, 0.0f, 1e-5f); // 0.75 x duration
  // Already transparent but still sliding, so the view must stay active until 0.4 s.
  EXPECT_TRUE(view->gameObject().activeSelf());
  driver.AdvanceTo(start + 0.4);
  driver.Step();
  EXPECT_FALSE(view->gameObject().activeSelf());
  EXPECT_FALSE(view->isFadingOut);
  EXPECT_FLOAT_EQ(Y(), 2000.0f);
  EXPECT_FALSE(events->enabled());
}

TEST_F(FadeableViewTest, FadeInRisesFromBelowAndRestoresInputAtTheEnd) {
  // Off beforehand, as a FadeOut leaves it, so that input being on at the end is this fade's
  // doing.
  events->SetEnabled(false);
  view->gameObject().SetActive(false);
  const double start = driver.Now();
  runner->Run(view->FadeIn(0, 0.4f, true));
  EXPECT_TRUE(view->gameObject().activeSelf());
  EXPECT_TRUE(view->isFadingIn);
  EXPECT_FLOAT_EQ(Y(), -2000.0f);
  EXPECT_FLOAT_EQ(group->alpha, 0.0f);
  EXPECT_TRUE(Played("sfx_WindowShow"));

  driver.AdvanceTo(start + 0.06);
  EXPECT_FLOAT_EQ(group->alpha, 1.0f); // 0.15 x duration
  driver.AdvanceTo(start + 0.2);
  // The sine of 45 degrees is 0.7071, so about 29% of the way is left: Y is near -586.
  EXPECT_NEAR(Y(), -2000.0f * (1.0f - 0.70710678f), 1.0f); // out-sine at half time
  EXPECT_FALSE(events->enabled());
  driver.AdvanceTo(start + 0.4);
  driver.Step();
  EXPECT_FLOAT_EQ(Y(), 0.0f);
  EXPECT_TRUE(events->enabled());
  EXPECT_FALSE(view->isFadingIn);
}

TEST_F(FadeableViewTest, FadeInWithoutRestoreLeavesInputOff) {
  runner->Run(view->FadeOut(0, 0.25f, true));
  driver.AdvanceTo(driver.Now() + 0.5);
  runner->Run(view->FadeIn(0, 0.25f, false));
  driver.AdvanceTo(driver.Now() + 0.5);
  EXPECT_TRUE(view->gameObject().activeSelf());
  EXPECT_FALSE(events->enabled());
}

TEST_F(FadeableViewTest, ViewDestroyedDuringAFadeEndsTheRoutineSafely) {
  RoutineHandle fade = runner->Run(view->FadeOut(0, 0.4f, false));
  driver.Step(3);
  // The routine belongs to the runner, which lives on, so the fade has to end because its view is
  // gone.
  Destroy(view->gameObject());
  driver.Step(3);
  EXPECT_FALSE(fade.IsRunning());
}

} // namespace
} // namespace qb::test
