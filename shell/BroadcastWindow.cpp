// The start-up notice window.
#include "shell/BroadcastWindow.h"

#include "engine/core/GameObject.h"
#include "engine/core/Log.h"
#include "engine/store/SettingsStore.h"
#include "engine/ui/Button.h"
#include "engine/ui/EventSystem.h"
#include "engine/ui/Image.h"
#include "engine/ui/Theme.h"
#include "engine/ui/UiFactory.h"

namespace qb {

namespace theme = ui::theme;
using ui::UiFactory;

BroadcastWindow& BroadcastWindow::Build(GameObject& canvas, DialogMasks& mask, ui::EventSystem& input) {
  GameObject& object = UiFactory::CreateStretched(canvas, "BroadcastWindow");
  // Off before the component is added, so OnEnable cannot ask for the mask before `mask` is
  // assigned.
  object.SetActive(false);
  BroadcastWindow& window = object.AddComponent<BroadcastWindow>();
  window.canvasGroup = &object.AddComponent<ui::CanvasGroup>();
  window.eventSystem = &input;
  window.mask = &mask;
  ui::Image& card =
      UiFactory::CreatePanel(object, "Card", theme::kSurface, theme::kRadiusLarge, {0.5f, 0.5f}, {0, 0}, {920, 1000});
  GameObject& title = UiFactory::CreateObject(card.gameObject(), "Title", {0.5f, 1}, {0, -100}, {800, 100});
  UiFactory::CreateLabel(title, "Text", "公告", theme::kFontHeading, theme::kInk).SetFontWeight(FontWeight::Bold);
  GameObject& body = UiFactory::CreateObject(card.gameObject(), "Body", {0.5f, 0.5f}, {0, 20}, {780, 600});
  ui::Label& text =
      UiFactory::CreateLabel(body, "Text", "", theme::kFontCaption, theme::kInk, ui::HorizontalAlignment::Left);
  text.SetRichText(true); // the server writes its line breaks as <br>
  text.SetWrap(true);
  text.SetAlignment(ui::HorizontalAlignment::Left, ui::VerticalAlignment::Top);
  text.SetLineSpacing(1.3f);
  window.text = &text;
  ui::Button& confirm = UiFactory::CreateButton(card.gameObject(), "Confirm", "确认", {0.5f, 0}, {0, 110},
                                                {400, theme::kControlHeight}, theme::kPrimary);
  window.links_.push_back(confirm.onClick.Connect([&window] { window.Confirmed(); }));
  return window;
}

Routine BroadcastWindow::DisplayIfNotRead() {
  // `version` and `message` are read as this runs and not watched afterwards, so the fetch that
  // fills them must have finished first.
  log::Info("V{} = {}", version, message.value_or(""));
  SettingsStore& store = SettingsStore::Current();
  // The test is for equality, not for a newer number: with 3 stored, 3 ends here while 4 and 2 are
  // both shown. The default of -1 matches no real notice, as negative versions have already ended
  // the routine.
  if (version < 0 || !message || store.GetInt(kReadVersionKey, -1) == version) co_return;
  // Recorded and saved before the window appears, so a game closed before the confirm button is
  // pressed does not show this notice again.
  store.SetInt(kReadVersionKey, version);
  store.Save();
  if (ui::Label* label = text.Get()) label->SetText(*message);
  // Input goes off before the fade starts, so a touch cannot confirm a window that is still half
  // transparent.
  if (ui::EventSystem* input = eventSystem.Get()) input->SetEnabled(false);
  Routine fade = FadeIn(0, kWindowFadeDuration, true);
  // Waits for the fade only: whoever awaits this routine goes on while the notice is still open,
  // not after it is confirmed.
  co_await std::move(fade);
}

// Closes at once without a fade; switching the object off runs OnDisable, which gives the mask
// back.
void BroadcastWindow::Confirmed() { gameObject().SetActive(false); }

void BroadcastWindow::OnEnable() {
  // The token stands for this opening's hold on the mask and is kept until OnDisable, however the
  // window gets switched off.
  if (DialogMasks* dim = mask.Get()) maskToken_ = dim->AcquireMask();
}

void BroadcastWindow::OnDisable() { maskToken_.Release(); }

} // namespace qb
