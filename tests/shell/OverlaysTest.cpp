// The counted overlays: the dim mask's fades and placement, the busy indicator's count, owners and switch-off,
// and the sketch background's counters.
#include "engine/core/Engine.h"
#include "engine/ui/RawImage.h"
#include "engine/ui/UiFactory.h"
#include "engine/ui/UiSystem.h"
#include "shell/FloatingBackground.h"
#include "tests/shell/ShellFixture.h"

namespace qb::test {
namespace {

class Overlays : public ShellTest {};

// The mask belongs to a count, not to a dialog. The first release takes the count from two to one
// and leaves the alpha at 0.8; the second reaches zero and starts the 0.5 s fade-out.
TEST_F(Overlays, TwoDialogsShareOneMaskThatFadesOutAfterTheLastRelease) {
  masks->RequireMask();
  masks->RequireMask();
  driver.AdvanceTo(1.5);
  EXPECT_TRUE(MaskShown());
  EXPECT_FLOAT_EQ(MaskAlpha(), 0.8f);

  masks->ReleaseMask();
  driver.AdvanceTo(2.0);
  EXPECT_FLOAT_EQ(MaskAlpha(), 0.8f);
  EXPECT_TRUE(MaskShown());

  masks->ReleaseMask();
  // One frame before the end of the fade the mask must still be visible, and one frame after it
  // the image must be off. Checking a frame to each side avoids relying on which frame the fade
  // ends in.
  driver.AdvanceTo(2.0 + 0.5 - FrameDriver::kFrame);
  EXPECT_TRUE(MaskShown());
  EXPECT_GT(MaskAlpha(), 0.0f);
  driver.AdvanceTo(2.0 + 0.5 + FrameDriver::kFrame);
  EXPECT_FALSE(MaskShown());
  EXPECT_EQ(masks->counter.Count(), 0);
}

TEST_F(Overlays, ARequestDuringTheFadeOutBringsTheMaskBack) {
  masks->RequireMask();
  driver.AdvanceTo(1.5);
  masks->ReleaseMask();
  driver.AdvanceTo(1.7);
  ASSERT_LT(MaskAlpha(), 0.8f);
  masks->RequireMask();
  // The interrupted fade would have ended at 2.0 and switched the image off. Waiting until 3.0
  // shows that this ending was cancelled too, not just that the alpha rose again.
  driver.AdvanceTo(3.0);
  EXPECT_TRUE(MaskShown());
  EXPECT_FLOAT_EQ(MaskAlpha(), 0.8f);
}

TEST_F(Overlays, AReleaseWithNothingOutstandingChangesNothing) {
  // If the count could drop to -1, the request after this one would only bring it back to zero and
  // the mask would stay hidden.
  masks->ReleaseMask();
  EXPECT_EQ(masks->counter.Count(), 0);
  masks->RequireMask();
  driver.AdvanceTo(1.5);
  EXPECT_TRUE(MaskShown());
  EXPECT_FLOAT_EQ(MaskAlpha(), 0.8f);
}

TEST_F(Overlays, MaskSitsJustBelowTheTopmostLiveDialogAndNeverBelowIndexZero) {
  // A layer of its own gives known sibling indexes: the mask at 0 and A, B and C at 1 to 3.
  GameObject& layer = canvas->CreateChild("Layer");
  masks->gameObject().SetParent(&layer);
  GameObject& a = layer.CreateChild("A");
  GameObject& b = layer.CreateChild("B");
  GameObject& c = layer.CreateChild("C"); // layer: mask, A, B, C
  masks->RequireMask(&a);
  masks->RequireMask(&c);
  EXPECT_EQ(masks->gameObject().GetSiblingIndex() + 1, c.GetSiblingIndex());
  // B is lower than C, so the newest request doesn't decide the place; the highest listed dialog
  // does.
  masks->RequireMask(&b);
  EXPECT_EQ(masks->gameObject().GetSiblingIndex() + 1, c.GetSiblingIndex());

  // The topmost dialog is destroyed without releasing: it is dropped the next time the mask is placed.
  Destroy(c);
  driver.Step();
  masks->ReleaseMask(&a);
  // A was released and C was dropped as destroyed, which leaves B alone in the list.
  EXPECT_EQ(masks->siblingIndices.size(), 1u);
  EXPECT_EQ(masks->gameObject().GetSiblingIndex() + 1, b.GetSiblingIndex());

  // A dialog at index 0 with the mask above it: the mask takes index 0 and the dialog moves up to 1.
  b.SetAsFirstSibling();
  masks->gameObject().SetAsLastSibling();
  EXPECT_EQ(masks->GetMaxSibling(), 0);
  // One below the highest dialog would be -1 here, so the index is held at zero.
  masks->RequireMask(&b);
  EXPECT_EQ(masks->gameObject().GetSiblingIndex(), 0);
  EXPECT_EQ(b.GetSiblingIndex(), 1);
}

TEST_F(Overlays, BusyRequestOfADeactivatedOwnerIsReleasedAtTheEndOfThatFrame) {
  GameObject& owner = driver->ActiveScene().CreateObject("Owner");
  auto& work = owner.AddComponent<RoutineRunner>();
  // This form ties the request to a component instead of returning a token. The circle also takes
  // a request on the dim mask, so both counters have to be checked.
  circle->RequireCircle(work);
  driver.Step();
  EXPECT_TRUE(circle->IsOn());
  EXPECT_EQ(masks->counter.Count(), 1);
  owner.SetActive(false);
  driver.Step();
  EXPECT_FALSE(circle->IsOn());
  EXPECT_TRUE(circle->trackingBehaviors.empty());
  EXPECT_EQ(masks->counter.Count(), 0);
  // The count falls at once, but the object stays active until its 0.3 s fade-out is over.
  driver.AdvanceTo(driver.Now() + 0.3 + FrameDriver::kFrame);
  EXPECT_FALSE(CircleActive());
}

TEST_F(Overlays, DisableCircleForgetsEveryEarlierRequest) {
  OverlayToken requests[] = {circle->AcquireCircle(), circle->AcquireCircle(), circle->AcquireCircle()};
  driver.Step();
  circle->DisableCircle();
  EXPECT_FALSE(circle->IsOn());
  EXPECT_EQ(masks->counter.Count(), 0);
  // These three requests were already wiped by DisableCircle, so releasing them now must neither
  // take a count below zero nor release the mask a second time.
  for (OverlayToken& request : requests) request.Release();
  EXPECT_EQ(circle->counter.Count(), 0);
  EXPECT_EQ(masks->counter.Count(), 0);
  driver.AdvanceTo(1.0);
  EXPECT_FALSE(CircleActive());
  OverlayToken next = circle->AcquireCircle();
  EXPECT_TRUE(circle->IsOn());
  EXPECT_TRUE(CircleActive());
  driver.AdvanceTo(2.0);
  EXPECT_FLOAT_EQ(circle->image->color.a, 1.0f);
}

// A holder from before DisableCircle releasing late must not cancel a request made after it.
TEST_F(Overlays, ALateReleaseFromBeforeDisableCircleKeepsANewRequest) {
  // Two kinds of old request are set up, one held by a token and one by an owner, because they are
  // released by different routes.
  GameObject& ownerObject = driver->ActiveScene().CreateObject("OldOwner");
  auto& oldOwner = ownerObject.AddComponent<RoutineRunner>();
  OverlayToken oldToken = circle->AcquireCircle();
  circle->RequireCircle(oldOwner);
  circle->DisableCircle();

  OverlayToken newRequest = circle->AcquireCircle();
  // The old token, the explicit release for the old owner and the sweep after its deactivation
  // each try to give back a request that no longer exists. The count must stay at the one that
  // newRequest holds.
  oldToken.Release();
  circle->ReleaseCircle(oldOwner);
  ownerObject.SetActive(false);
  driver.Step();
  EXPECT_TRUE(circle->IsOn());
  EXPECT_EQ(circle->counter.Count(), 1);
  EXPECT_EQ(masks->counter.Count(), 1);

  // The new token still works after the stale releases, and it alone takes both counts to zero.
  newRequest.Release();
  EXPECT_FALSE(circle->IsOn());
  EXPECT_EQ(masks->counter.Count(), 0);
}

// Owners listed when the circle was switched off are let go then, so a request made during the fade-out is not
// released by their later sweep.
TEST_F(Overlays, OwnersListedWhenTheCircleIsSwitchedOffDoNotReleaseALaterRequest) {
  GameObject& ownerObject = driver->ActiveScene().CreateObject("Owner");
  auto& owner = ownerObject.AddComponent<RoutineRunner>();
  circle->RequireCircle(owner);
  circle->DisableCircle();
  driver.Step();
  OverlayToken later = circle->AcquireCircle(); // within the 0.3 s fade-out
  ownerObject.SetActive(false);
  driver.Step();
  EXPECT_TRUE(circle->IsOn());
  // Well past the 0.3 s fade-out, so the ending of the interrupted fade would have deactivated the
  // object by now.
  driver.AdvanceTo(driver.Now() + 1.0);
  EXPECT_TRUE(CircleActive());
}

TEST_F(Overlays, AMaskTokenReleasesOnceWhenItGoesOutOfScope) {
  {
    OverlayToken token = masks->AcquireMask();
    EXPECT_EQ(masks->counter.Count(), 1);
  }
  EXPECT_EQ(masks->counter.Count(), 0);
}

class Background : public ShellTest {
protected:
  void SetUp() override {
    // The base set-up has to run first, since it creates the canvas the background is built on.
    ShellTest::SetUp();
    background = &FloatingBackground::Build(*canvas, &driver->System<ui::UiSystem>());
    driver.Step();
  }
  ui::RawImage& Sketch() { return *background->rawImage.Get(); }
  FloatingBackground* background = nullptr;
};

TEST_F(Background, EnableDuringTheSketchFadeOutStopsItWhereItIs) {
  background->RequireDisable();
  driver.AdvanceTo(driver.Now() + 0.1);
  const float reached = Sketch().color.a;
  // Together with the next line this makes sure the fade is really under way; at either end the
  // check of the stopped alpha would prove nothing.
  ASSERT_GT(reached, 0.0f);
  ASSERT_LT(reached, 1.0f);
  background->RequireEnable();
  driver.AdvanceTo(driver.Now() + 1.0);
  EXPECT_TRUE(Sketch().enabled());
  // The alpha stays where the fade was stopped and doesn't return to 1, unlike when the sketch had
  // been hidden completely.
  EXPECT_FLOAT_EQ(Sketch().color.a, reached);
  EXPECT_EQ(background->disableMask, 0);
}

TEST_F(Background, SketchHidesAfterItsFadeAndCountersNeverGoBelowZero) {
  background->RequireDisable();
  background->RequireDisable();
  // The fade takes 0.25 s, and the image is switched off only at its end.
  driver.AdvanceTo(driver.Now() + 0.25 + FrameDriver::kFrame);
  EXPECT_FALSE(Sketch().enabled());
  background->RequireEnable();
  EXPECT_FALSE(Sketch().enabled()); // one request is still outstanding
  background->RequireEnable();
  EXPECT_TRUE(Sketch().enabled());
  // One enable more than there were disables; the count stays at zero, so a later RequireDisable
  // would still hide the sketch.
  background->RequireEnable();
  EXPECT_EQ(background->disableMask, 0);
  driver.AdvanceTo(driver.Now() + 0.5);
  EXPECT_FLOAT_EQ(Sketch().color.a, 1.0f);
}

TEST_F(Background, LightModeFadesTheGroupAndTheClearColour) {
  auto& ui = driver->System<ui::UiSystem>();
  // Despite the name, it is the release that brings the light look: with the count at zero the
  // group fades to kLightModeAlpha and the clear colour to lightModeColor. RequireLightMode leads
  // back to full alpha and the normal colour.
  background->ReleaseLightMode();
  driver.AdvanceTo(driver.Now() + 0.75 + FrameDriver::kFrame);
  EXPECT_EQ(background->lightMask, 0);
  EXPECT_FLOAT_EQ(background->canvasGroup->alpha, FloatingBackground::kLightModeAlpha);
  EXPECT_EQ(ui.clearColor, background->lightModeColor);
  // A second release must not take the count below zero, or the single request after it would not
  // bring the normal look back.
  background->ReleaseLightMode();
  EXPECT_EQ(background->lightMask, 0);
  background->RequireLightMode();
  driver.AdvanceTo(driver.Now() + 0.75 + FrameDriver::kFrame);
  EXPECT_FLOAT_EQ(background->canvasGroup->alpha, 1.0f);
  EXPECT_EQ(ui.clearColor, background->normalColor);
}

} // namespace
} // namespace qb::test
