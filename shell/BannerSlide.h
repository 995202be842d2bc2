// The slide of the stage banners (the drawing stage's start banner, the waiting room's countdown): in from the left
// with a bounce, out to the right, then switched off.
#pragma once

namespace qb {

class GameObject;
namespace ui {
class CanvasGroup;
}

// Stops the banner's slide and fade, finishing them at their end values when `complete`.
void StopBannerTweens(GameObject& banner, ui::CanvasGroup* group, bool complete);
// Places the banner off the left edge and bounces it in over 0.5 s.
void SlideBannerIn(GameObject& banner);
// Fades the group out over 0.25 s after `fadeDelay`, slides the banner off the right edge over 0.5 s and switches it
// off at the end (unless it was destroyed meanwhile).
void SlideBannerOut(GameObject& banner, ui::CanvasGroup* group, float fadeDelay);

} // namespace qb
