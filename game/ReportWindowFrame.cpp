// The report windows' frame.
#include "game/ReportWindowFrame.h"

#include "engine/core/Engine.h"
#include "engine/routine/Routine.h"
#include "engine/ui/Button.h"
#include "engine/ui/CanvasGroup.h"
#include "engine/ui/Image.h"
#include "engine/ui/RichTextEscape.h"
#include "engine/ui/Theme.h"
#include "engine/ui/ToggleGroup.h"
#include "engine/ui/UiFactory.h"

namespace qb {

using namespace qb::ui;

// Supplies the common life cycle of the report windows. A derived Build calls CreateObject, adds
// its component to the inactive object and then calls BuildCard, so OnEnable first runs when the
// mask and toggles are in place. Activation takes the dim mask and ticks the default reason;
// deactivation gives the mask back. Derived report handlers use Settled and TakeReportTurn to
// decide whether to send, and Close to leave.
GameObject& ReportWindowFrame::CreateObject(GameObject& canvas, std::string name) {
  GameObject& object = UiFactory::CreateStretched(canvas, std::move(name));
  object.SetActive(false);
  return object;
}

// `captions` must hold at least one entry, because the first toggle becomes the default. Toggles
// are stored in caption order, so an index in allToggles is also an index in `captions`.
GameObject& ReportWindowFrame::BuildCard(DialogMasks& masks, float cardHeight, const std::vector<std::string>& captions,
                                         bool exclusive) {
  GameObject& object = gameObject();
  canvasGroup = &object.AddComponent<CanvasGroup>();
  mask = &masks;
  GameObject& card = UiFactory::CreatePanel(object, "Card", theme::kSurface, theme::kRadiusLarge, {0.5f, 0.5f},
                                            {0, 100}, {900, cardHeight})
                         .gameObject();
  GameObject& title = UiFactory::CreateObject(card, "Title", {0.5f, 1}, {0, -120}, {800, 180});
  Label& titleText = UiFactory::CreateLabel(title, "Text", "", theme::kFontHeading, theme::kInk);
  titleText.SetRichText(true);
  reportUserName = &titleText;
  // With no group the toggles are independent and several reasons can be ticked.
  ToggleGroup* group = exclusive ? &card.AddComponent<ToggleGroup>() : nullptr;
  for (std::size_t i = 0; i < captions.size(); ++i) {
    Toggle& toggle = UiFactory::CreateToggle(card, "Reason" + std::to_string(i), captions[i], {0.5f, 1},
                                             {0, -300 - 110 * static_cast<float>(i)}, {600, 90}, group);
    allToggles.push_back(&toggle);
  }
  defaultToggle = allToggles.front();
  Button& report = UiFactory::CreateButton(card, "Report", "举报", {0.5f, 0}, {-170, 100},
                                           {300, theme::kControlHeight}, theme::kDanger);
  Button& close = UiFactory::CreateButton(card, "Close", "关闭", {0.5f, 0}, {170, 100}, {300, theme::kControlHeight},
                                          theme::kSecondary);
  links_.push_back(report.onClick.Connect([this] { OnReportClicked(); }));
  links_.push_back(close.onClick.Connect([this] { OnCloseClicked(); }));
  return card;
}

// Only the name is escaped; the surrounding markup has to stay live, and a name containing tags is
// shown as plain text.
std::string ReportWindowFrame::Title(std::string_view name) {
  std::string title = "<color=#FF3C5D><size=64>举报玩家</size></color><br>";
  AppendEscapedRichText(title, name);
  return title;
}

void ReportWindowFrame::OnEnable() {
  if (DialogMasks* dim = mask.Get()) maskToken_ = dim->AcquireMask(&gameObject());
  if (Toggle* toggle = defaultToggle.Get()) toggle->SetIsOn(true);
}

void ReportWindowFrame::OnDisable() { maskToken_.Release(); }

bool ReportWindowFrame::Settled() const { return !isFadingIn && !isFadingOut && gameObject().activeSelf(); }

// The initial time of -20 lets a report at time 0 through, since 0 + 20 is not below 20. A refused
// call leaves the stored time alone, so repeated presses do not lengthen the wait.
bool ReportWindowFrame::TakeReportTurn() {
  const double now = Engine::Current().Time().time;
  if (now - lastReportTime < kReportSpacing) return false;
  lastReportTime = now;
  return true;
}

void ReportWindowFrame::OnCloseClicked() {
  if (Settled()) Close();
}

void ReportWindowFrame::Close() {
  // The window is passed as a parameter, not captured: the coroutine keeps its parameters, while a
  // capture would die with the temporary lambda at the first suspension.
  StartRoutine([](ReportWindowFrame& self) -> Routine {
    Routine hide = self.FadeOut(0, kWindowFadeDuration, false);
    co_await std::move(hide);
  }(*this));
}

} // namespace qb
