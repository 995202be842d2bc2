// The busy indicator: request count, owner tracking with its end-of-frame sweep, fades and the dim mask it holds.
#include "shell/ConnectionCircle.h"

#include "engine/core/GameObject.h"
#include "engine/tween/Tweens.h"
#include "engine/ui/Image.h"
#include "engine/ui/Theme.h"
#include "engine/ui/UiFactory.h"
#include "engine/ui/UiTweens.h"
#include "shell/BlockRaycastRect.h"
#include "shell/DialogMasks.h"
#include "shell/RotatingCircle.h"

#include <algorithm>
#include <cmath>

namespace qb {

// Counts busy requests, turning the indicator on with the first and off when none is left.
// RequireCircle lists the asking component and AcquireCircle hands out a token, but both count
// through CountRequire. CountRelease and DisableCircle both lead to Hide, which clears the list
// and bumps epoch_. ReleaseCircle and LateUpdate take an entry off the list before counting its
// release, so one component request is not counted down twice.
void ConnectionCircle::RequireCircle(Component& owner) {
  CountRequire();
  trackingBehaviors.emplace_back(&owner);
}

void ConnectionCircle::CountRequire() {
  if (counter.Require()) {
    if (ui::Image* indicator = image.Get()) {
      indicator->color = Color::Clear();
      // Stops a running fade-out before its completion can deactivate the indicator.
      tween::KillTweensOf(indicator);
      ui::DOFade(*indicator, 1, kFadeInSeconds);
    }
    gameObject().SetActive(true);
    // Asked once per showing, not once per request: three overlapping requests and their three
    // releases make one RequireMask here and one ReleaseMask in Hide.
    if (DialogMasks* dim = mask.Get()) dim->RequireMask();
  }
}

void ConnectionCircle::ReleaseCircle(Component& owner) {
  auto found = std::find(trackingBehaviors.begin(), trackingBehaviors.end(), Handle<Component>(&owner));
  if (found == trackingBehaviors.end()) return;
  *found = trackingBehaviors.back();
  trackingBehaviors.pop_back();
  CountRelease();
}

void ConnectionCircle::DisableCircle() {
  if (counter.Reset()) Hide();
}

OverlayToken ConnectionCircle::AcquireCircle() {
  CountRequire();
  Handle<ConnectionCircle> self(this);
  const std::uint64_t epoch = epoch_;
  // The token may outlive the circle, hence the handle, and may outlive its own showing, hence the
  // epoch: a token taken at epoch 4 finds 5 after DisableCircle has hidden the circle, and leaves
  // newer requests alone.
  return OverlayToken([self, epoch] {
    ConnectionCircle* circle = self.Get();
    if (circle && circle->epoch_ == epoch) circle->CountRelease();
  });
}

void ConnectionCircle::CountRelease() {
  if (counter.Release()) Hide();
}

void ConnectionCircle::Hide() {
  // Nothing is outstanding now: every holder listed so far has been let go.
  trackingBehaviors.clear();
  ++epoch_;
  if (ui::Image* indicator = image.Get()) {
    tween::KillTweensOf(indicator);
    Handle<GameObject> object(&gameObject());
    // The object stays active while it fades and is looked up again at the end, since it may be
    // gone by then.
    ui::DOFade(*indicator, 0, kFadeOutSeconds).OnComplete([object] {
      if (GameObject* indicatorObject = object.Get()) indicatorObject->SetActive(false);
    });
  } else {
    gameObject().SetActive(false);
  }
  if (DialogMasks* dim = mask.Get()) dim->ReleaseMask();
}

void ConnectionCircle::LateUpdate() {
  for (std::size_t i = 0; i < trackingBehaviors.size();) {
    Component* owner = trackingBehaviors[i].Get();
    if (owner && owner->isActiveAndEnabled()) {
      ++i;
      continue;
    }
    // The last entry fills the gap and i stays put, so that entry is tested next: when B has gone
    // idle in [A, B, C], C moves to slot 1 and is checked there.
    trackingBehaviors[i] = trackingBehaviors.back();
    trackingBehaviors.pop_back();
    CountRelease(); // may empty the list; the loop bound is read again
  }
}

void ConnectionCircle::OnDisable() { trackingBehaviors.clear(); }

ConnectionCircle& ConnectionCircle::Build(GameObject& canvas, DialogMasks& mask) {
  GameObject& object = ui::UiFactory::CreateStretched(canvas, "ConnectionCircle");
  ui::UiFactory::CreateStretched(object, "Blocker").AddComponent<BlockRaycastRect>();
  ui::Image& disc = ui::UiFactory::CreatePanel(object, "Disc", Color::Clear(), 48, {0.5f, 0.5f}, {}, {220, 220});
  GameObject& spinner = ui::UiFactory::CreateObject(disc.gameObject(), "Spinner", {0.5f, 0.5f}, {}, {140, 140});
  spinner.AddComponent<RotatingCircle>();
  for (int i = 0; i < 8; ++i) {
    // Dots stand 45 degrees apart (0.785398 rad) at radius 56 and grow around the ring: dot 0 is
    // 14 wide at shade 0.3, dot 7 is 28 wide at shade 1.0.
    const float angle = static_cast<float>(i) * 0.785398f;
    const float size = 14.0f + 2.0f * static_cast<float>(i);
    // Opaque shades of the light colour over the dark disc: translucent round shapes show the seams of their slices.
    const float shade = 0.3f + 0.1f * static_cast<float>(i);
    const Color light = ui::theme::kSurface;
    const Color shaded{light.r * shade, light.g * shade, light.b * shade, 1};
    ui::Image& dot = ui::UiFactory::CreatePanel(spinner, "Dot", shaded, size / 2, {0.5f, 0.5f},
                                                {56.0f * std::cos(angle), 56.0f * std::sin(angle)}, {size, size});
    dot.raycastTarget = false;
  }
  auto& circle = object.AddComponent<ConnectionCircle>();
  circle.mask = &mask;
  circle.image = &disc;
  object.SetActive(false);
  return circle;
}

} // namespace qb
