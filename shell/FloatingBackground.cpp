// The sketch background's counters and their colour fades.
#include "shell/FloatingBackground.h"

#include "engine/tween/Tweens.h"
#include "engine/ui/CanvasGroup.h"
#include "engine/ui/RawImage.h"
#include "engine/ui/Theme.h"
#include "engine/ui/UiFactory.h"
#include "engine/ui/UiSystem.h"
#include "engine/ui/UiTweens.h"

namespace qb {

// Fades the background's colours and alpha from two counters, one for hiding the sketch and one
// for the full background. Only a call that takes a counter from 0 to 1 or from 1 to 0 can start a
// fade; nested calls just count, so each request needs its own release. Both counters drive the
// same clear colour, whose tweens carry the address of mainCamera as their id so that they can be
// stopped together.
void FloatingBackground::TweenCamera(Color to, float duration) {
  if (!mainCamera) return;
  ui::UiSystem* camera = mainCamera;
  tween::To<Color>(
      this, [camera] { return camera->clearColor.value_or(Color::Black()); },
      [camera](Color color) { camera->clearColor = color; }, to, duration)
      .SetId(&mainCamera);
}

void FloatingBackground::KillCameraTweens() { tween::KillTweensById(&mainCamera); }

void FloatingBackground::RequireDisable() {
  if (disableMask == 0) {
    if (ui::RawImage* image = rawImage.Get()) {
      tween::KillTweensOf(image);
      if (image->enabled()) {
        TweenCamera(normalColor, kSketchFadeSeconds);
        Handle<ui::RawImage> target = rawImage;
        // The image is switched off only once it is fully transparent; it may be gone by then,
        // hence the handle.
        ui::DOColor(*image, sketchColor.WithAlpha(0), kSketchFadeSeconds).OnComplete([target] {
          if (ui::RawImage* faded = target.Get()) faded->SetEnabled(false);
        });
      }
    }
  }
  ++disableMask;
}

void FloatingBackground::RequireEnable() {
  if (disableMask == 1) {
    if (ui::RawImage* image = rawImage.Get()) {
      // Stopping a fade-out half-way leaves the image enabled at the alpha it reached.
      tween::KillTweensOf(image);
      if (!image->enabled()) {
        image->SetEnabled(true);
        // A lightMask of 0 means that nobody asks for the full background, so the light clear
        // colour applies.
        TweenCamera(lightMask > 0 ? normalColor : lightModeColor, kSketchFadeSeconds);
        ui::DOColor(*image, sketchColor.WithAlpha(1), kSketchFadeSeconds);
      }
    }
  }
  // A surplus release must not take the count below 0, or the next request would miss the test for
  // 0 and start no fade.
  if (disableMask > 0) --disableMask;
}

// Adds a request for the full background, whatever the name suggests. The count starts at 1, so a
// first call only raises it to 2; the fade runs once ReleaseLightMode has brought it down to 0.
void FloatingBackground::RequireLightMode() {
  if (lightMask == 0) {
    if (ui::CanvasGroup* group = canvasGroup.Get()) {
      tween::KillTweensOf(group);
      ui::DOFade(*group, 1, kLightModeSeconds);
    }
    KillCameraTweens();
    TweenCamera(normalColor, kLightModeSeconds);
  }
  ++lightMask;
}

void FloatingBackground::ReleaseLightMode() {
  if (lightMask == 1) {
    if (ui::CanvasGroup* group = canvasGroup.Get()) {
      tween::KillTweensOf(group);
      ui::DOFade(*group, kLightModeAlpha, kLightModeSeconds);
    }
    KillCameraTweens();
    TweenCamera(lightModeColor, kLightModeSeconds);
  }
  if (lightMask > 0) --lightMask;
}

FloatingBackground& FloatingBackground::Build(GameObject& canvas, ui::UiSystem* camera, TexturePtr sketch) {
  GameObject& object = ui::UiFactory::CreateStretched(canvas, "FloatingBackground");
  object.SetAsFirstSibling();
  auto& group = object.AddComponent<ui::CanvasGroup>();
  group.blocksRaycasts = false;
  GameObject& picture = ui::UiFactory::CreateStretched(object, "Sketch");
  auto& image = picture.AddComponent<ui::RawImage>();
  image.texture = std::move(sketch);
  image.raycastTarget = false;
  auto& background = object.AddComponent<FloatingBackground>();
  background.canvasGroup = &group;
  background.rawImage = &image;
  background.mainCamera = camera;
  background.normalColor = ui::theme::kPaper;
  background.lightModeColor = ui::theme::kSurface;
  background.sketchColor = ui::theme::kSurfaceSunken;
  image.color = background.sketchColor;
  // The start colours match the initial counters, sketch shown and one request for the full
  // background, so no fade is needed here.
  if (camera) camera->clearColor = background.normalColor;
  return background;
}

} // namespace qb
