// The busy indicator of long operations, shown (with the dim mask) while at least one request is outstanding.
// Every request knows its holder, so a release only ever ends its own request: components ask on their own behalf
// (one that stops being active and enabled without releasing is released at the end of that frame), other work
// holds a token. DisableCircle switches it off at once whatever the count; releases of the requests it ended change
// nothing, and never end a request made after it.
#pragma once

#include "engine/core/Component.h"
#include "engine/ui/Image.h"
#include "shell/DialogMasks.h"
#include "engine/core/Handle.h"
#include "shell/OverlayCounter.h"
#include "shell/OverlayToken.h"

#include <cstdint>
#include <vector>

namespace qb {

class ConnectionCircle : public Component {
public:
  static constexpr float kFadeInSeconds = 0.5f;
  static constexpr float kFadeOutSeconds = 0.3f;

  Handle<DialogMasks> mask;
  Handle<ui::Image> image; // the indicator's image; the indicator is this component's object
  OverlayCounter counter;
  // The components that asked on their own behalf, one entry per request.
  std::vector<Handle<Component>> trackingBehaviors;

  // The indicator over the canvas: a touch blocker, a dark disc and a spinner, inactive until required.
  static ConnectionCircle& Build(GameObject& canvas, DialogMasks& mask);

  void RequireCircle(Component& owner);
  // Drops one entry of `owner` and counts a release. An owner with no entry left has already been released (by the
  // end-of-frame sweep or by DisableCircle), so its release changes nothing.
  void ReleaseCircle(Component& owner);
  // Switches the indicator off at once: the count goes to 0 and every request made so far is forgotten, so the
  // later releases of those holders (owners and tokens) change nothing.
  void DisableCircle();
  // A request held by a token that releases once; a token from before a DisableCircle releases nothing.
  [[nodiscard]] OverlayToken AcquireCircle();

  bool IsOn() const { return counter.IsOn(); }

protected:
  void LateUpdate() override;
  void OnDisable() override;

private:
  void CountRequire();
  void CountRelease();
  void Hide();

  // Bumped whenever the count returns to 0, so tokens of earlier requests know they were let go.
  std::uint64_t epoch_ = 0;
};

} // namespace qb
