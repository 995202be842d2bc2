// The agreement window.
#include "shell/AgreementWindows.h"

#include "engine/core/GameObject.h"
#include "engine/routine/RoutineHandle.h"
#include "engine/ui/Button.h"
#include "engine/ui/Image.h"
#include "engine/ui/Label.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/Theme.h"
#include "engine/ui/UiFactory.h"
#include "shell/FirstRunTexts.h"

namespace qb {

namespace theme = ui::theme;
using ui::UiFactory;

AgreementWindows& AgreementWindows::Build(GameObject& canvas, DialogMasks& mask) {
  GameObject& object = UiFactory::CreateStretched(canvas, "AgreementWindows");
  // Off before the component is added, so OnEnable finds `mask` and `scrollRect` already assigned
  // when Show first activates the window.
  object.SetActive(false);
  AgreementWindows& window = object.AddComponent<AgreementWindows>();
  window.canvasGroup = &object.AddComponent<ui::CanvasGroup>();
  window.mask = &mask;
  ui::Image& card =
      UiFactory::CreatePanel(object, "Card", theme::kSurface, theme::kRadiusLarge, {0.5f, 0.5f}, {0, 0}, {960, 1600});
  GameObject& title = UiFactory::CreateObject(card.gameObject(), "Title", {0.5f, 1}, {0, -90}, {800, 100});
  UiFactory::CreateLabel(title, "Text", "用户协议", theme::kFontHeading, theme::kInk).SetFontWeight(FontWeight::Bold);
  ui::ScrollRect& scroll = UiFactory::CreateScrollView(card.gameObject(), "Text", {0.5f, 0.5f}, {0, 10}, {860, 1200});
  window.scrollRect = &scroll;
  GameObject& content = scroll.content->gameObject();
  // The margin of kSpace on each side is what Update adds back, twice, to the text's height;
  // change the two together.
  GameObject& holder = UiFactory::CreateStretched(content, "Body", theme::kSpace);
  ui::Label& text = UiFactory::CreateLabel(holder, "Text", FirstRunTexts::Get().agreement, theme::kFontSmall,
                                           theme::kInk, ui::HorizontalAlignment::Left);
  text.SetRichText(true);
  text.SetWrap(true);
  text.SetAlignment(ui::HorizontalAlignment::Left, ui::VerticalAlignment::Top);
  text.SetLineSpacing(1.3f);
  ui::Button& back = UiFactory::CreateButton(card.gameObject(), "Back", "返回", {0.5f, 0}, {0, 100},
                                             {400, theme::kControlHeight}, theme::kSecondary);
  window.links_.push_back(back.onClick.Connect([&window] { window.OnBackClicked(); }));
  return window;
}

void AgreementWindows::Show() {
  // Activation comes first: OnEnable takes the mask and resets the scroll before the fade routine
  // starts.
  gameObject().SetActive(true);
  StartRoutine(FadeIn(0, kWindowFadeDuration, false));
}

// The mask is not released here but in OnDisable, so it is held for as long as the window stays
// active, the fade included.
void AgreementWindows::OnBackClicked() { StartRoutine(FadeOut(0, kWindowFadeDuration, false)); }

void AgreementWindows::OnEnable() {
  if (DialogMasks* dim = mask.Get()) {
    dim->RequireMask(&gameObject());
    // Remembers that this opening really took the mask. If the mask object was gone, the flag
    // stays false and OnDisable has nothing to give back.
    maskRequired_ = true;
  }
  // Each opening starts at the top of the text, wherever the reader had left it.
  if (ui::ScrollRect* scroll = scrollRect.Get()) scroll->SetVerticalNormalizedPosition(1);
}

void AgreementWindows::Update() {
  // The content is as tall as the text laid out in it (known once the window's rectangles are).
  ui::ScrollRect* scroll = scrollRect.Get();
  ui::RectTransform* content = scroll ? scroll->content.Get() : nullptr;
  // The search takes the first label under the content; Build puts only the agreement text there,
  // and another label placed before it would be measured instead.
  auto* text = content ? content->gameObject().GetComponentInChildren<ui::Label>(true) : nullptr;
  if (!text) return;
  // The text's own height plus the holder's top and bottom margins: a text 3000 high gives 3000 +
  // 2 * kSpace. Without the margins the last lines would not fit the holder.
  const float height = text->preferredHeight() + 2 * theme::kSpace;
  // Written only on a change, so once the layout has settled the check costs no new resize each
  // frame.
  if (content->sizeDelta().y != height) content->SetSizeDelta({0, height});
}

void AgreementWindows::OnDisable() {
  // The flag pairs this release with the request in OnEnable and is cleared for the next opening.
  if (DialogMasks* dim = mask.Get(); dim && maskRequired_) dim->ReleaseMask(&gameObject());
  maskRequired_ = false;
}

} // namespace qb
