// The filter dialog.
#include "lobby/FilterRoomView.h"

#include "engine/core/GameObject.h"
#include "engine/routine/Routine.h"
#include "engine/ui/Image.h"
#include "engine/core/Log.h"
#include "engine/ui/Button.h"
#include "engine/ui/CanvasGroup.h"
#include "engine/ui/Label.h"
#include "engine/ui/Theme.h"
#include "engine/ui/UiFactory.h"
#include "lobby/PanelButton.h"
#include "online/GameOptional.h"

namespace qb {

using namespace qb::ui;

// The object is made inactive before its components are added, so the view is complete when it is
// first enabled. The saved filters are loaded first because OnEnable reads them into the
// drop-downs.
FilterRoomView& FilterRoomView::Build(GameObject& canvas) {
  GameOptional::LoadGameOptional();
  GameObject& object = UiFactory::CreateStretched(canvas, "FilterRoomView");
  object.SetActive(false);
  FilterRoomView& view = object.AddComponent<FilterRoomView>();
  view.canvasGroup = &object.AddComponent<CanvasGroup>();
  Button& background = Backdrop(object, "Background", Color{0.1f, 0.1f, 0.15f, 0.6f});
  view.links_.push_back(background.onClick.Connect([&view] { view.OnBgClicked(); }));
  ui::Image& card =
      UiFactory::CreatePanel(object, "Card", theme::kSurface, theme::kRadiusLarge, {0.5f, 0.5f}, {0, 200}, {900, 640});
  GameObject& title = UiFactory::CreateObject(card.gameObject(), "Title", {0.5f, 1}, {0, -90}, {800, 90});
  UiFactory::CreateLabel(title, "Text", "筛选房间", theme::kFontHeading, theme::kInk).SetFontWeight(FontWeight::Bold);
  // Puts a caption and its drop-down on one line of the card by giving both the same `y`, and
  // returns the drop-down's address for the view's handle.
  const auto row = [&card](const char* name, const char* caption, float y, const std::vector<std::string>& options) {
    GameObject& label = UiFactory::CreateObject(card.gameObject(), std::string(name) + "Label", {0.5f, 0.5f}, {-260, y}, {240, 80});
    UiFactory::CreateLabel(label, "Text", caption, theme::kFontBody, theme::kInk, HorizontalAlignment::Left);
    return &UiFactory::CreateDropdown(card.gameObject(), name, options, {0.5f, 0.5f}, {120, y}, {480, theme::kControlHeight});
  };
  view.StatusDropdown = row("StatusDropdown", "房间状态", 60, kStatusOptions);
  view.ModeDropdown = row("ModeDropdown", "游戏模式", -120, kModeOptions);
  view.links_.push_back(view.StatusDropdown->onValueChanged.Connect([&view](int) { view.OnStatusValueChange(); }));
  view.links_.push_back(view.ModeDropdown->onValueChanged.Connect([&view](int) { view.OnModeValueChange(); }));
  GameObject& hint = UiFactory::CreateObject(card.gameObject(), "Hint", {0.5f, 0}, {0, 70}, {800, 60});
  UiFactory::CreateLabel(hint, "Text", "点击空白处关闭", theme::kFontSmall, theme::kInkMuted);
  return view;
}

void FilterRoomView::OnEnable() {
  // Set without notification: the change handlers would otherwise save the values again and mark
  // the view dirty.
  if (Dropdown* d = StatusDropdown.Get()) d->SetValueWithoutNotify(GameOptional::statusFilter);
  if (Dropdown* d = ModeDropdown.Get()) d->SetValueWithoutNotify(GameOptional::modeFilter);
  dirty = false;
}

namespace {
// An index outside the options, such as -1, gives an empty string instead of an invalid access.
std::string OptionLabel(const Dropdown& d) {
  const int v = d.value();
  return v >= 0 && static_cast<std::size_t>(v) < d.options.size() ? d.options[static_cast<std::size_t>(v)].text : std::string();
}
} // namespace

void FilterRoomView::OnStatusValueChange() {
  Dropdown* d = StatusDropdown.Get();
  if (!d) return;
  log::Info("选择{}", OptionLabel(*d));
  GameOptional::SetStatusFilter(d->value());
  // The value is saved here, but the refresh waits for OnBgClicked. Picking another option and
  // then the first one again still counts as a change.
  dirty = true;
}

void FilterRoomView::OnModeValueChange() {
  Dropdown* d = ModeDropdown.Get();
  if (!d) return;
  log::Info("选择{}", OptionLabel(*d));
  GameOptional::SetModeFilter(d->value());
  dirty = true;
}

void FilterRoomView::OnBgClicked() {
  // A second click during the fade is ignored, so neither the fade nor the callback starts twice.
  if (isFadingOut || !gameObject().activeSelf()) return;
  // The lambda captures nothing and takes the view as a parameter: parameters are kept in the
  // coroutine's frame, while captures would die with this temporary lambda at the first
  // suspension.
  StartRoutine([](FilterRoomView& self) -> Routine {
    Routine hide = self.FadeOut(0, kWindowFadeDuration, false);
    co_await std::move(hide);
  }(*this));
  // The refresh is not delayed until the fade has ended.
  if (dirty) {
    dirty = false;
    if (callBack) callBack(0);
  }
}

} // namespace qb
