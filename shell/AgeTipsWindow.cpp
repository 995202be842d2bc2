// The age-tips window.
#include "shell/AgeTipsWindow.h"

#include "engine/core/GameObject.h"
#include "engine/tween/Tweens.h"
#include "engine/ui/Button.h"
#include "engine/ui/Image.h"
#include "engine/ui/Label.h"
#include "engine/ui/Theme.h"
#include "engine/ui/UiFactory.h"
#include "engine/ui/UiTweens.h"
#include "shell/FirstRunTexts.h"

namespace qb {

namespace theme = ui::theme;
using ui::UiFactory;

AgeTipsWindow& AgeTipsWindow::Build(GameObject& canvas, DialogMasks& mask) {
  GameObject& object = UiFactory::CreateObject(canvas, "AgeTipsWindow", {0.5f, 0.5f}, {0, 0}, {920, 1200});
  // Off before the component is added, so OnEnable, which takes the mask, cannot run while `mask`
  // is still unset.
  object.SetActive(false);
  AgeTipsWindow& window = object.AddComponent<AgeTipsWindow>();
  window.mask = &mask;
  window.thisRectTransform = &UiFactory::Rect(object);
  window.canvasGroup = &object.AddComponent<ui::CanvasGroup>();
  ui::Image& card =
      UiFactory::CreatePanel(object, "Card", theme::kSurface, theme::kRadiusLarge, {0.5f, 0.5f}, {0, 0}, {920, 1200});
  // Centred 60 above the card's middle, the 900-high body spans -390 to 510 in a card reaching
  // from -600 to 600, which keeps 210 units free below it for the close button.
  GameObject& body = UiFactory::CreateObject(card.gameObject(), "Body", {0.5f, 0.5f}, {0, 60}, {780, 900});
  ui::Label& text = UiFactory::CreateLabel(body, "Text", FirstRunTexts::Get().ageTips, theme::kFontCaption, theme::kInk,
                                           ui::HorizontalAlignment::Left);
  text.SetRichText(true);
  text.SetWrap(true);
  text.SetAlignment(ui::HorizontalAlignment::Left, ui::VerticalAlignment::Top);
  text.SetLineSpacing(1.4f);
  ui::Button& close = UiFactory::CreateButton(card.gameObject(), "Close", "我知道了", {0.5f, 0}, {0, 110},
                                              {400, theme::kControlHeight}, theme::kPrimary);
  window.links_.push_back(close.onClick.Connect([&window] { window.Hide(); }));
  return window;
}

void AgeTipsWindow::StopTweens() {
  // Tweens are found by their target, the group for fades and the rect for slides, so this stops
  // those of Show and Hide alike.
  if (ui::CanvasGroup* group = canvasGroup.Get()) tween::KillTweensOf(group);
  if (ui::RectTransform* rect = thisRectTransform.Get()) tween::KillTweensOf(rect);
}

void AgeTipsWindow::Show() {
  // The object stays active until the leaving slide ends, so a call during those 0.25 s is ignored
  // too and does not reopen the window.
  if (gameObject().activeSelf()) return;
  ui::RectTransform* rect = thisRectTransform.Get();
  ui::CanvasGroup* group = canvasGroup.Get();
  // The start state is set before activation, so the card is never drawn at the place or alpha the
  // last hide left. Activation then runs OnEnable, which takes the mask.
  if (rect) rect->SetAnchoredPosition({kOffscreenX, 0});
  if (group) group->alpha = 0;
  gameObject().SetActive(true);
  if (group) ui::DOFade(*group, 1, kFadeSeconds);
  if (rect) ui::DOAnchorPosX(*rect, 0, kSlideSeconds, Ease::OutBounce);
}

void AgeTipsWindow::Hide() {
  if (!isActiveAndEnabled() || isDisabling) return;
  // Set before the mask is released: it turns a second Hide away and tells OnDisable that the
  // release is done, so one opening gives its mask back once.
  isDisabling = true;
  if (DialogMasks* dim = mask.Get()) dim->ReleaseMask(&gameObject());
  // An entrance may still be running; its tweens would pull the same alpha and x the other way.
  StopTweens();
  if (ui::CanvasGroup* group = canvasGroup.Get()) ui::DOFade(*group, 0, kFadeSeconds);
  Handle<GameObject> self(&gameObject());
  if (ui::RectTransform* rect = thisRectTransform.Get()) {
    // The slide (0.25 s) outlasts the fade (0.2 s), so its end switches the object off. The
    // callback holds a handle because the window may be destroyed before then.
    ui::DOAnchorPosX(*rect, -kOffscreenX, kSlideSeconds, Ease::InFlash).OnComplete([self] {
      if (GameObject* object = self.Get()) object->SetActive(false);
    });
  } else {
    gameObject().SetActive(false);
  }
}

void AgeTipsWindow::OnEnable() {
  if (DialogMasks* dim = mask.Get()) dim->RequireMask(&gameObject());
}

void AgeTipsWindow::OnDisable() {
  // Reached without Hide when the object is switched off directly; the mask is then still held and
  // is released here.
  if (!isDisabling)
    if (DialogMasks* dim = mask.Get()) dim->ReleaseMask(&gameObject());
  isDisabling = false;
  StopTweens();
}

} // namespace qb
