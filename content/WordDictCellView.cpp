// The three-slot row.
#include "content/WordDictCellView.h"

#include "content/WordDictSelectView.h"
#include "engine/core/GameObject.h"
#include "engine/ui/Image.h"
#include "engine/ui/ScrollRect.h"
#include "engine/ui/Theme.h"
#include "engine/ui/UiFactory.h"

namespace qb {

using namespace qb::ui;

// `height` counts only when a row is built; a recycled row keeps the one it was made with, so an
// identifier should go with a single height. The cast likewise needs the identifier to belong to
// this row type.
WordDictCellView& WordDictCellView::For(RecyclingListView& list, std::string_view identifier, float height) {
  if (auto* row = static_cast<WordDictCellView*>(list.GetCellView(identifier))) return *row;
  return Build(list.scrollRect().content->gameObject(), identifier, UiFactory::Rect(list.gameObject()).sizeDelta().x,
               height);
}

WordDictCellView& WordDictCellView::Build(GameObject& content, std::string_view identifier, float width, float height) {
  GameObject& object = content.CreateChild(std::string(identifier));
  WordDictCellView& row = object.AddComponent<WordDictCellView>();
  row.cellIdentifier = std::string(identifier);
  // Four gaps of 16, two at the edges and two between slots, come off before the split. A width of
  // 664 gives slots of 200 with centres at 116, 332 and 548, and the last ends at 648, 16 short of
  // the edge.
  const float slotWidth = (width - 4 * 16) / 3;
  for (std::size_t k = 0; k < row.slots.size(); ++k) {
    const float x = 16 + slotWidth / 2 + static_cast<float>(k) * (slotWidth + 16);
    Button& button = UiFactory::CreateButton(object, "Slot" + std::to_string(k), "", {0, 0.5f}, {x, 0},
                                             {slotWidth, height - 16}, theme::kSurface);
    Slot& slot = row.slots[k];
    slot.bt = &button;
    // Looked up before the badge and the delete button are added, so the label found is the
    // button's own caption and not the mark or the "×".
    slot.text = button.gameObject().GetComponentInChildren<Label>(true);
    if (Label* name = slot.text.Get()) {
      name->SetFontSize(theme::kFontCaption);
      name->SetRichText(false); // names and words come from other players
    }
    // Badge and delete button are children of the slot's button, so hiding the button for an empty
    // name hides them too.
    GameObject& badge = UiFactory::CreateObject(button.gameObject(), "Mark", {1, 1}, {-30, -22}, {44, 36});
    ui::Image& back = UiFactory::CreatePanel(badge, "Back", theme::kDanger, 12, {0.5f, 0.5f}, {}, {44, 36});
    slot.im = &UiFactory::CreateLabel(back.gameObject(), "Text", "", theme::kFontSmall, theme::kInkOnPrimary);
    Button& del = UiFactory::CreateButton(button.gameObject(), "Delete", "×", {1, 0.5f}, {-32, 0}, {48, 48},
                                          theme::kDanger);
    slot.del = &del;
    // The handlers hold the slot number, not a data index. The index is worked out at the tap from
    // cellIndex, so a recycled row needs no new connections.
    const int index = static_cast<int>(k);
    row.clicks_.push_back(button.onClick.Connect([&row, index] { row.OnClick1(index); }));
    row.clicks_.push_back(del.onClick.Connect([&row, index] { row.OnDelClick(index); }));
  }
  return row;
}

// Plain names become items with both marks off, so their badges stay hidden.
void WordDictCellView::SetData(int i, const std::array<std::string, 3>& names, const std::array<bool, 3>& selected,
                               Action click, Action del) {
  std::array<Item, 3> items;
  for (std::size_t k = 0; k < items.size(); ++k) items[k].name = names[k];
  SetData(i, items, selected, std::move(click), std::move(del));
}

void WordDictCellView::SetData(int i, const std::array<Item, 3>& items, const std::array<bool, 3>& selected,
                               Action click, Action del) {
  cellIndex = i;
  callBack = std::move(click);
  DelCallBack = std::move(del);
  // Shared by all rows and read here, so a new search text colours a row only when its data is set
  // again.
  const std::string& highlight = WordDictSelectView::searchingWordDictName;
  for (std::size_t k = 0; k < slots.size(); ++k) {
    Slot& slot = slots[k];
    const Item& item = items[k];
    Button* button = slot.bt.Get();
    if (!button) continue;
    button->gameObject().SetActive(!item.name.empty());
    // The rest of a hidden slot is left as it was; it is set again when the slot next gets a name.
    if (item.name.empty()) continue;
    slot.Selected = selected[k];
    // An empty search text is ruled out first because find would match it in every name. A chosen
    // name keeps the chosen colour even when it matches.
    const bool lit = !slot.Selected && !highlight.empty() && item.name.find(highlight) != std::string::npos;
    // The target graphic may be missing or of another kind; the cast then gives null and the
    // colour is skipped.
    if (auto* background = dynamic_cast<ui::Image*>(button->targetGraphic.Get()))
      background->color = slot.Selected ? theme::kPrimary : lit ? theme::kAccent : theme::kSurface;
    if (Label* name = slot.text.Get()) {
      name->SetText(item.name);
      name->color = slot.Selected ? theme::kInkOnPrimary : theme::kInk;
    }
    if (Label* mark = slot.im.Get()) {
      // Switching the label's parent hides the mark together with its backing. Hot wins when both
      // flags are set.
      if (GameObject* badge = mark->gameObject().parent()) badge->SetActive(item.hot || item.isNew);
      mark->SetText(item.hot ? "热" : "新");
    }
    if (Button* remove = slot.del.Get()) remove->gameObject().SetActive(static_cast<bool>(DelCallBack));
  }
}

// cellIndex is the data index of the first slot: in a row starting at 6, slot 2 reports 8.
void WordDictCellView::OnClick1(int index) {
  if (callBack) callBack(cellIndex + index);
}

void WordDictCellView::OnDelClick(int index) {
  if (DelCallBack) DelCallBack(cellIndex + index);
}

} // namespace qb
