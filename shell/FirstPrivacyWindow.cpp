// The consent window.
#include "shell/FirstPrivacyWindow.h"

#include "engine/core/Engine.h"
#include "engine/core/GameObject.h"
#include "engine/ui/Button.h"
#include "engine/ui/Image.h"
#include "engine/ui/Theme.h"
#include "engine/ui/UiFactory.h"
#include "shell/FirstRunTexts.h"
#include "shell/PrivacyBar.h"

namespace qb {

namespace theme = ui::theme;
using ui::UiFactory;

// Builds the consent window and ties its mask request and its answer to the time it is shown.
// Build assembles the object while it is inactive and connects both buttons. Enabling it later
// takes a mask request and clears the previous answer; disabling it gives the request back. The
// yes button only sets confirmClicked, which whoever opened the window has to watch, while the no
// button asks the engine to quit.
FirstPrivacyWindow& FirstPrivacyWindow::Build(GameObject& canvas, DialogMasks& mask, ui::EventSystem& input) {
  GameObject& object = UiFactory::CreateStretched(canvas, "FirstPrivacyWindow");
  object.SetActive(false);
  FirstPrivacyWindow& window = object.AddComponent<FirstPrivacyWindow>();
  window.canvasGroup = &object.AddComponent<ui::CanvasGroup>();
  window.eventSystem = &input;
  window.mask = &mask;
  ui::Image& card =
      UiFactory::CreatePanel(object, "Card", theme::kSurface, theme::kRadiusLarge, {0.5f, 0.5f}, {0, 0}, {920, 1180});
  GameObject& title = UiFactory::CreateObject(card.gameObject(), "Title", {0.5f, 1}, {0, -100}, {800, 100});
  UiFactory::CreateLabel(title, "Text", "用户协议与隐私政策", theme::kFontHeading, theme::kInk)
      .SetFontWeight(FontWeight::Bold);
  GameObject& body = UiFactory::CreateObject(card.gameObject(), "Body", {0.5f, 0.5f}, {0, 40}, {780, 760});
  ui::Label& text = UiFactory::CreateLabel(body, "Text", FirstRunTexts::Get().consent, theme::kFontCaption, theme::kInk,
                                           ui::HorizontalAlignment::Left);
  text.SetRichText(true);
  text.SetWrap(true);
  text.SetAlignment(ui::HorizontalAlignment::Left, ui::VerticalAlignment::Top);
  text.SetLineSpacing(1.3f);
  text.gameObject().AddComponent<PrivacyBar>().text = &text;
  window.text = &text;
  // The button positions are 400 apart and each button is 340 wide, which leaves a gap of 60
  // between them.
  ui::Button& no = UiFactory::CreateButton(card.gameObject(), "No", "不同意", {0.5f, 0}, {-200, 110},
                                           {340, theme::kControlHeight}, theme::kSecondary);
  ui::Button& yes = UiFactory::CreateButton(card.gameObject(), "Yes", "同意", {0.5f, 0}, {200, 110},
                                            {340, theme::kControlHeight}, theme::kPrimary);
  // Both handlers hold a plain reference to the window, so their connections are kept in the
  // window itself and share its lifetime.
  window.links_.push_back(yes.onClick.Connect([&window] { window.OnYesClicked(); }));
  window.links_.push_back(no.onClick.Connect([&window] { window.OnNoClicked(); }));
  return window;
}

void FirstPrivacyWindow::OnNoClicked() { Engine::Current().Quit(); }

void FirstPrivacyWindow::OnEnable() {
  if (DialogMasks* dim = mask.Get()) maskToken_ = dim->AcquireMask();
  // A yes from an earlier showing must not count for this one.
  confirmClicked = false;
}

void FirstPrivacyWindow::OnDisable() { maskToken_.Release(); }

} // namespace qb
