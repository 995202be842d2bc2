// Drop-down value, caption and the option list shown over the canvas.
#include "engine/ui/Dropdown.h"

#include "engine/core/Engine.h"
#include "engine/core/GameObject.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/DropdownItem.h"
#include "engine/ui/Image.h"
#include "engine/ui/RaycastBlocker.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/Shadow.h"
#include "engine/ui/Theme.h"
#include "engine/ui/UiFactory.h"

#include <algorithm>

namespace qb::ui {

// Keeps a chosen index into the options and mirrors it in the caption; the open list exists only
// as objects that Show builds on the root and Hide destroys, with list_ telling which state holds.
// A click on the control toggles the list, while a click on a row or the backdrop arrives at Pick
// through its DropdownItem. Pick closes the list before setting the value, so listeners of
// onValueChanged find it closed. Rows are built from the options at opening, so later changes to
// them show at the next opening.
void Dropdown::Set(int value, bool sendCallback) {
  const int last = static_cast<int>(options.size()) - 1;
  // With no options, last is -1 and the upper bound becomes 0, which keeps the clamp range valid.
  // With three options, 7 becomes 2 and -4 becomes 0.
  value = std::clamp(value, 0, std::max(0, last));
  if (value == value_) {
    // The index may be the same while the text behind it has changed, so the caption is refreshed
    // but nothing is raised.
    RefreshShownValue();
    return;
  }
  value_ = value;
  RefreshShownValue();
  if (sendCallback) onValueChanged.Raise(value_);
}

void Dropdown::AddOptions(const std::vector<std::string>& texts) {
  for (const std::string& text : texts) options.push_back({text});
  RefreshShownValue();
}

void Dropdown::ClearOptions() {
  options.clear();
  value_ = 0;
  RefreshShownValue();
}

void Dropdown::RefreshShownValue() {
  Label* caption = captionText.Get();
  if (!caption) return;
  // The options are public and can shrink without value_ following, so the index is checked here;
  // an empty list gives an empty caption.
  const bool valid = value_ >= 0 && value_ < static_cast<int>(options.size());
  caption->SetText(valid ? std::string_view(options[static_cast<std::size_t>(value_)].text) : std::string_view());
}

void Dropdown::OnPointerClick(const PointerEventData&) {
  if (!isActiveAndEnabled() || !IsInteractable()) return;
  if (IsExpanded()) Hide();
  else Show();
}

void Dropdown::OnDisable() {
  Selectable::OnDisable();
  // The list hangs under the root, not under this object, so it would stay open if it were not
  // closed here.
  Hide();
}

void Dropdown::Show() {
  if (IsExpanded() || options.empty()) return;
  // The list goes on the root canvas, over everything, below the caption (or above it near the bottom).
  GameObject* root = &gameObject();
  while (root->parent()) root = root->parent();
  RectTransform* self = gameObject().GetComponent<RectTransform>();
  if (!self) return;
  const RectF box = self->ScreenRect();

  GameObject& blocker = UiFactory::CreateStretched(*root, "DropdownList");
  blocker.AddComponent<RaycastBlocker>();
  // The backdrop keeps the default index of -1, which Pick takes as closing without a choice.
  auto& backdrop = blocker.AddComponent<DropdownItem>();
  backdrop.owner = Handle<Dropdown>(this);
  list_ = Handle<GameObject>(&blocker);

  const float padding = theme::kSpaceSmall;
  const float height = itemHeight * static_cast<float>(options.size()) + 2 * padding;
  float top = box.Bottom() + theme::kSpaceSmall;
  // A list that would run past the bottom edge goes above the box with the same gap; if it does
  // not fit there either, its top stops at 0.
  if (top + height > RectTransform::kCanvasHeight) top = std::max(0.f, box.y - theme::kSpaceSmall - height);
  Image& panel = UiFactory::CreatePanel(blocker, "Panel", theme::kSurface, theme::kRadius, {0, 1},
                                        {box.x, -top}, {box.width, height});
  // With the pivot at the top left, the panel's position names that corner, matching box.x and
  // top.
  UiFactory::Rect(panel.gameObject()).SetPivot({0, 1});
  auto& shadow = panel.gameObject().AddComponent<Shadow>();
  shadow.effectColor = theme::kShadow;
  shadow.effectDistance = {0, -theme::kShadowOffset};
  for (std::size_t i = 0; i < options.size(); ++i) {
    const bool chosen = static_cast<int>(i) == value_;
    // The half step places each row by its centre: with rows 110 high, row 0 sits 55 below the
    // padding and row 1 sits 165 below it.
    Image& row = UiFactory::CreatePanel(panel.gameObject(), "Item", chosen ? theme::kSurfaceSunken : theme::kSurface,
                                        theme::kRadiusSmall, {0.5f, 1},
                                        {0, -padding - itemHeight * (static_cast<float>(i) + 0.5f)},
                                        {box.width - 2 * padding, itemHeight});
    auto& item = row.gameObject().AddComponent<DropdownItem>();
    item.owner = Handle<Dropdown>(this);
    item.index = static_cast<int>(i);
    Label& text = UiFactory::CreateLabel(row.gameObject(), "Text", options[i].text, theme::kFontBody,
                                         chosen ? theme::kPrimary : theme::kInk, HorizontalAlignment::Left);
    UiFactory::Rect(text.gameObject()).Stretch(theme::kSpace, 0, theme::kSpace, 0);
  }
}

void Dropdown::Hide() {
  if (GameObject* list = list_.Get()) Destroy(*list);
  list_ = nullptr;
}

void Dropdown::Pick(int index) {
  Hide();
  if (index >= 0) SetValue(index);
}

} // namespace qb::ui
