// The toasts' shared fade, hold and shake.
#include "shell/AlertToast.h"

#include "engine/core/GameObject.h"
#include "engine/tween/Tweens.h"
#include "engine/ui/Image.h"
#include "engine/ui/Theme.h"
#include "engine/ui/UiFactory.h"
#include "engine/ui/UiTweens.h"

namespace qb {

void AlertToast::Play(float showDuration, std::string_view message) {
  GameObject& toast = gameObject();
  toast.SetActive(true);
  if (ui::Label* label = text.Get()) label->SetText(message);
  tween::KillTweensById(this);

  GameObject& shaken = thisTransform ? thisTransform->gameObject() : toast;
  // A shake cut short leaves the toast off its place; every new toast starts from where it rests. The rect writes
  // its placement into the local position when it is first laid out, so lay it out before taking that place: a
  // toast shown before it was ever drawn would otherwise rest at the canvas centre.
  if (!hasRestPosition_) {
    if (ui::RectTransform* rect = thisTransform.Get()) (void)rect->anchoredPosition();
    restPosition_ = shaken.localPosition();
    hasRestPosition_ = true;
  }
  shaken.SetLocalPosition(restPosition_);

  if (ui::CanvasGroup* panel = group.Get()) {
    panel->alpha = 0;
    ui::DOFade(*panel, 1, kFadeInSeconds).SetId(this);
    Handle<GameObject> object(&toast);
    ui::DOFade(*panel, 0, kFadeOutSeconds).SetDelay(showDuration).SetId(this).OnComplete([object] {
      if (GameObject* done = object.Get()) done->SetActive(false);
    });
  }
  GameObject* target = &shaken;
  tween::Shake(
      target, [target] { return target->localPosition(); }, [target](Vector3 p) { target->SetLocalPosition(p); },
      kShakeSeconds, {kShakeStrength, kShakeStrength, 0}, kShakeVibrato, kShakeRandomness, true)
      .SetId(this);
}

namespace detail {

GameObject& BuildToastObjects(GameObject& object, Vector2 position, Vector2 size, float iconSize,
                              AlertToast& toast) {
  namespace theme = ui::theme;
  ui::UiFactory::Rect(object).Place({0.5f, 0.5f}, position, size);
  auto& group = object.AddComponent<ui::CanvasGroup>();
  group.blocksRaycasts = false;
  auto& pill = object.AddComponent<ui::Image>();
  pill.color = theme::kInk; // opaque: a translucent pill shows the seams between its slices
  pill.cornerRadius = size.y / 2;
  GameObject& textArea = ui::UiFactory::CreateStretched(object, "TextArea");
  const float left = iconSize > 0 ? iconSize + theme::kSpaceLarge : theme::kSpaceLarge;
  ui::UiFactory::Rect(textArea).Stretch(left, 0, theme::kSpaceLarge, 0);
  ui::Label& label = ui::UiFactory::CreateLabel(textArea, "Text", "", iconSize > 0 ? theme::kFontBody : theme::kFontCaption,
                                                theme::kInkOnPrimary);
  toast.thisTransform = &ui::UiFactory::Rect(object);
  toast.group = &group;
  toast.text = &label;
  return object;
}

} // namespace detail

} // namespace qb
