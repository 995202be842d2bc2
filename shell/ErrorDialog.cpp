// The modal message dialog: content, answers, the once-a-day box, the target tie and the error-handler routine.
#include "shell/ErrorDialog.h"

#include "engine/core/Engine.h"
#include "engine/core/Log.h"
#include "engine/routine/Waits.h"
#include "engine/store/SettingsStore.h"
#include "engine/ui/Image.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/Theme.h"
#include "engine/ui/UiFactory.h"
#include "shell/ErrorCodeMessages.h"

#include <ctime>

namespace qb {

// Runs one reusable dialog whose activation marks the start and end of each message. Show fills in
// the content and activates the object, and OnEnable then takes the dim mask. A button, or
// LateUpdate when the tied component goes away, calls the stored answer and deactivates the
// object; OnDisable then saves the once-a-day choice, drops the per-message state and releases the
// mask. DisplayErrorToUser wraps this in a routine that waits until the object is inactive. Show
// resets target and preferKey, so both must be set after it, not before.
void ErrorDialog::Awake() {
  gameEnd = false;
  if (ui::Button* yes = yesButton.Get()) yesClick_ = yes->onClick.Connect([this] { OnClickYes(); });
  if (ui::Button* no = noButton.Get()) noClick_ = no->onClick.Connect([this] { OnClickNo(); });
}

void ErrorDialog::SetCaption(ui::Button* button, ui::Label* label, std::string_view caption) {
  if (label) {
    label->SetText(caption);
    // A caption of two lines (an answer with what it earns under it) fits the button in the smaller size.
    label->SetFontSize(caption.find('\n') == std::string_view::npos ? ui::theme::kFontBody : ui::theme::kFontCaption);
  }
  if (button) button->gameObject().SetActive(!caption.empty());
}

// Only x changes; the height given in Build is kept. With one answer the offset is 0 for both
// buttons, and SetCaption has already hidden the one without a caption.
void ErrorDialog::LayoutButtons(bool yes, bool no) {
  // Two answers sit side by side ("no" on the left); a single one is centred.
  const float offset = yes && no ? kButtonOffset : 0;
  if (ui::Button* button = yesButton.Get())
    if (auto* rect = button->gameObject().GetComponent<ui::RectTransform>()) rect->SetAnchoredPosition({offset, rect->anchoredPosition().y});
  if (ui::Button* button = noButton.Get())
    if (auto* rect = button->gameObject().GetComponent<ui::RectTransform>()) rect->SetAnchoredPosition({-offset, rect->anchoredPosition().y});
}

void ErrorDialog::Show(std::string_view text, std::string_view yes, std::string_view no,
                       std::function<void(bool)> callback, std::string_view url,
                       std::optional<ui::HorizontalAlignment> alignment) {
  if (gameEnd) return;
  // Tells this content from later content, so a stopped DisplayErrorToUser can see whether the
  // stored answer is still its own.
  ++showSerial_;
  target = nullptr;
  preferKey.clear();
  if (GameObject* box = doNotShowAgainToggleGroup.Get()) box->SetActive(false);
  if (ui::Label* label = messageText.Get()) {
    label->SetText(text);
    label->SetAlignment(alignment.value_or(ui::HorizontalAlignment::Center));
  }
  yesURL = std::string(url);
  SetCaption(yesButton.Get(), yesText.Get(), yes);
  SetCaption(noButton.Get(), noText.Get(), no);
  LayoutButtons(!yes.empty(), !no.empty());
  // If the dialog was still showing, the earlier answer is replaced here without being called.
  click = std::move(callback);
  gameObject().SetActive(true);
}

void ErrorDialog::OnClickYes() {
  target = nullptr;
  if (!yesURL.empty()) Engine::Current().OpenURL(yesURL);
  yesURL.clear();
  // Called through a copy: an answer that calls Show or deactivates the dialog changes click,
  // which would otherwise destroy the function while it runs.
  if (auto answer = click) answer(true);
  gameObject().SetActive(false);
}

void ErrorDialog::OnClickNo() {
  target = nullptr;
  yesURL.clear();
  if (auto answer = click) answer(false);
  gameObject().SetActive(false);
}

void ErrorDialog::DisplayDoNotShowAgainToday(std::string_view playerPrefKey) {
  preferKey = std::string(playerPrefKey);
  // Each message starts unticked; a tick left from an earlier one would otherwise be saved under
  // the new key.
  if (ui::Toggle* toggle = doNotShowAgainToggle.Get()) toggle->SetIsOnWithoutNotify(false);
  if (GameObject* box = doNotShowAgainToggleGroup.Get()) box->SetActive(true);
}

int ErrorDialog::TodayDayOfMonth() {
  const std::time_t now = std::chrono::system_clock::to_time_t(Engine::Current().UtcNow());
  std::tm parts{};
  // The day follows local time, with UTC as the fallback; -1 means that neither conversion worked.
  if (localtime_r(&now, &parts) == nullptr && gmtime_r(&now, &parts) == nullptr) return -1;
  return parts.tm_mday;
}

bool ErrorDialog::ShouldShowAgain(std::string_view playerPrefKey) {
  // A stored 14 gives false on the 14th and true on the 15th. With nothing stored, the default of
  // -1 matches no real day of the month.
  return SettingsStore::Current().GetInt(playerPrefKey, -1) != TodayDayOfMonth();
}

void ErrorDialog::OnEnable() {
  if (DialogMasks* dim = mask.Get()) maskRequest_ = dim->AcquireMask();
}

void ErrorDialog::LateUpdate() {
  // Get() gives null both for a target that was never set and for one that was destroyed, so the
  // id tells them apart: no tie leaves the dialog open, a lost one answers "no".
  if (target.id() == ObjectId{}) return;
  Component* tied = target.Get();
  if (!tied || !tied->isActiveAndEnabled()) OnClickNo();
}

void ErrorDialog::OnDisable() {
  // The key is set only when the box was offered for this message. The tick counts whichever way
  // the dialog closes, so "no" saves it as well as "yes".
  if (!preferKey.empty()) {
    ui::Toggle* toggle = doNotShowAgainToggle.Get();
    if (toggle && toggle->isOn()) {
      SettingsStore& store = SettingsStore::Current();
      store.SetInt(preferKey, TodayDayOfMonth());
      store.Save();
    }
  }
  preferKey.clear();
  target = nullptr;
  click = nullptr;
  maskRequest_.Release();
}

Routine ErrorDialog::DisplayErrorToUser(std::int32_t errCode, std::string message, ErrorConsequence consequence,
                                        OutResult* outResult) {
  Handle<ErrorDialog> self(this);
  // Show does nothing while gameEnd is set, so the routine waits here first. The handle is tested
  // after each wait, before the loop condition reads a member of a dialog that may be gone.
  while (gameEnd) {
    co_await WaitForNextFrame();
    if (!self) co_return;
  }
  const bool automatic = HasFlag(consequence, ErrorConsequence::CanRetryAutomatically);
  const bool manual = HasFlag(consequence, ErrorConsequence::CanRetryManually);
  const bool quit = HasFlag(consequence, ErrorConsequence::QuitGame);
  // Automatic retry wins over manual. Manual with quit (2 | 4 = 6) gives confirm and quit; quit
  // alone (4) leaves "yes" empty, so only the quit button shows; no flags give a lone confirm.
  const char* yes = automatic ? kRetryCaption : manual ? kConfirmCaption : quit ? "" : kConfirmCaption;
  const char* no = quit ? kQuitCaption : "";
  const std::string text = errCode == kNoErrorCode ? message : ErrorCodeMessages::GetErrorMessage(errCode);

  std::function<void(bool)> callback;
  if (outResult) {
    // A "yes" to a manual retry sets neither field; the caller sees only that the dialog has
    // closed.
    callback = [outResult, automatic, quit](bool answeredYes) {
      if (answeredYes && automatic) outResult->shouldAutomaticRetry = true;
      if (!answeredYes && quit) outResult->shouldQuitGame = true;
    };
  }
  Show(text, yes, no, std::move(callback));

  // When this routine is stopped while its content still shows (its owner went away), the answer callback must
  // not write into an OutResult that went with it.
  struct ForgetAnswerOnExit {
    Handle<ErrorDialog> dialog;
    std::uint64_t serial;
    ~ForgetAnswerOnExit() {
      // After a normal close OnDisable has already cleared the answer. If another Show has run
      // since, the serials differ and the newer content keeps its own.
      ErrorDialog* d = dialog.Get();
      if (d && d->showSerial_ == serial) d->click = nullptr;
    }
  } forget{self, showSerial_};

  while (self && self->gameObject().activeSelf()) co_await WaitForNextFrame();
}

ErrorDialog& ErrorDialog::Build(GameObject& canvas, DialogMasks& mask) {
  namespace theme = ui::theme;
  using ui::UiFactory;
  GameObject& object = UiFactory::CreateStretched(canvas, "ErrorDialog");
  ui::Image& card = UiFactory::CreatePanel(object, "Card", theme::kSurface, theme::kRadiusLarge, {0.5f, 0.5f}, {0, 40},
                                           {900, 700});
  GameObject& messageArea = UiFactory::CreateStretched(card.gameObject(), "MessageArea");
  UiFactory::Rect(messageArea).Stretch(theme::kSpaceLarge, 280, theme::kSpaceLarge, theme::kSpaceLarge);
  ui::Label& message = UiFactory::CreateLabel(messageArea, "Message", "", theme::kFontBody, theme::kInk);
  message.SetWrap(true);
  ui::Toggle& box = UiFactory::CreateToggle(card.gameObject(), "DoNotShowAgain", "今日不再提示", {0.5f, 0},
                                            {0, 230}, {560, 80});
  // The x offsets here are only a start, as each Show places the buttons again; the y of 110
  // stays.
  ui::Button& no = UiFactory::CreateButton(card.gameObject(), "No", kQuitCaption, {0.5f, 0}, {-kButtonOffset, 110}, {340, 120},
                                           theme::kSecondary);
  ui::Button& yes = UiFactory::CreateButton(card.gameObject(), "Yes", kConfirmCaption, {0.5f, 0}, {kButtonOffset, 110},
                                            {340, 120}, theme::kPrimary);
  auto& dialog = object.AddComponent<ErrorDialog>();
  dialog.messageText = &message;
  dialog.yesButton = &yes;
  dialog.noButton = &no;
  dialog.yesText = yes.gameObject().GetComponentInChildren<ui::Label>(true);
  dialog.noText = no.gameObject().GetComponentInChildren<ui::Label>(true);
  dialog.mask = &mask;
  dialog.doNotShowAgainToggleGroup = &box.gameObject();
  dialog.doNotShowAgainToggle = &box;
  // The box stays hidden until DisplayDoNotShowAgainToday offers it, and the dialog until Show
  // activates it.
  box.gameObject().SetActive(false);
  object.SetActive(false);
  return dialog;
}

} // namespace qb
