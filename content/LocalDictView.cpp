// The local dictionaries page.
#include "content/LocalDictView.h"

#include "content/CreateDictView.h"
#include "content/WorkShopView.h"
#include "content/WorkshopPage.h"
#include "engine/core/GameObject.h"
#include "engine/core/Log.h"
#include "engine/ui/Image.h"
#include "engine/ui/Theme.h"
#include "engine/ui/UiFactory.h"

#include <fmt/format.h>

namespace qb {

using namespace qb::ui;

namespace {
// Build stamps this identifier on a row and GetCellView asks the list for it. The two must match
// for rows to be reused.
constexpr char kRowIdentifier[] = "LocalDictCell";
}

// --- Row ------------------------------------------------------------------------------------------------------

LocalDictNodeView& LocalDictNodeView::Build(GameObject& content, float width) {
  GameObject& object = content.CreateChild(kRowIdentifier);
  LocalDictNodeView& row = object.AddComponent<LocalDictNodeView>();
  row.cellIdentifier = kRowIdentifier;
  UiFactory::CreatePanel(object, "Back", theme::kSurface, theme::kRadius, {0, 0.5f}, {width / 2, 0},
                         {width - 20, LocalDictView::kRowHeight - 12});
  GameObject& name = UiFactory::CreateObject(object, "Name", {0, 0.5f}, {40 + 210, 18}, {420, 60});
  row.dictText = &UiFactory::CreateLabel(name, "Text", "", theme::kFontBody, theme::kInk, HorizontalAlignment::Left);
  row.dictText->SetRichText(false); // a downloaded name comes from another player
  GameObject& info = UiFactory::CreateObject(object, "Info", {0, 0.5f}, {40 + 210, -30}, {420, 40});
  row.infoText = &UiFactory::CreateLabel(info, "Text", "", theme::kFontSmall, theme::kInkMuted, HorizontalAlignment::Left);
  row.infoText->SetRichText(false);
  // Makes one of the row's three buttons. It takes the callback as a pointer to member and reads
  // it at click time, so SetData can give a recycled row new callbacks without connecting the
  // button again. A click does nothing while the callback or the record is unset.
  const auto button = [&](const char* id, const char* caption, float x, Color color, Action LocalDictNodeView::*action) {
    Button& b = UiFactory::CreateButton(object, id, caption, {1, 0.5f}, {x, 0}, {130, 84}, color);
    row.clicks_.push_back(b.onClick.Connect([&row, action] {
      if (row.*action && row.WordDictInfo) (row.*action)(row.WordDictInfo);
    }));
    return &b;
  };
  row.editBt = button("Edit", "编辑", -380, theme::kSecondary, &LocalDictNodeView::editCallBack);
  row.uploadBt = button("Upload", "上传", -235, theme::kPrimary, &LocalDictNodeView::upCallBack);
  row.delBt = button("Delete", "删除", -90, theme::kDanger, &LocalDictNodeView::delCallBack);
  return row;
}

// Binds the row to a record, or hides it when there is none. A hidden row keeps its earlier
// callbacks, but the null record stops the buttons from calling them.
void LocalDictNodeView::SetData(WordShopContainer::DictPtr dict, Action edit, Action del, Action upload, bool fromFix) {
  // Tested before the move below, which leaves `dict` null. Setting it both ways also shows a
  // recycled row again that was hidden before.
  gameObject().SetActive(dict != nullptr);
  WordDictInfo = std::move(dict);
  if (!WordDictInfo) return;
  if (Label* t = dictText.Get()) t->SetText(WordDictInfo->DictName);
  if (Label* t = infoText.Get())
    t->SetText(fmt::format("{} · {}个词语", WordDictInfo->TypeName, WordDictInfo->Words.size()));
  editCallBack = std::move(edit);
  delCallBack = std::move(del);
  upCallBack = std::move(upload);
  // Set on each binding and in both directions, because a recycled row may last have been shown in
  // the other mode.
  if (Button* b = uploadBt.Get()) b->gameObject().SetActive(!fromFix);
  if (Button* b = delBt.Get()) b->gameObject().SetActive(!fromFix);
}

// --- Page -----------------------------------------------------------------------------------------------------

LocalDictView& LocalDictView::Build(GameObject& window, WorkShopView& shell) {
  const workshop::Card page = workshop::PageCard(window, "LocalDictView", "本地词库");
  GameObject& card = page.object;
  LocalDictView& view = card.AddComponent<LocalDictView>();
  view.links_.push_back(page.back.onClick.Connect([&shell] { shell.BackToBase(); }));
  view.workShopView = &shell;
  view.scroller = &workshop::List(card, 170, workshop::kCardSize.y - 210, view);
  view.NonData = &workshop::NonData(card, "还没有本地保存的词库", 170);
  return view;
}

void LocalDictView::Awake() {
  OpenViaFixDict = false;
}

// Opens the list for browsing, or with `fix` for choosing a dictionary to edit. The order matters:
// activate, set the mode, then reload, because the rows read the mode as they are bound.
void LocalDictView::Open(bool fix) {
  gameObject().SetActive(true);
  // Set after the activation, since Awake puts the flag back to false and would undo the choice if
  // it ran at that point.
  OpenViaFixDict = fix;
  Refresh();
}

void LocalDictView::Close() {
  if (gameObject().activeSelf()) gameObject().SetActive(false);
}

void LocalDictView::OnDeleteDict(const WordShopContainer::DictPtr& dict) {
  if (WordShopContainer* store = WordShopContainer::Instance) store->DeleteLocalSaveDict(dict);
  // The reload asks for the count again, which also brings up the empty notice once the last
  // dictionary is gone.
  Refresh();
}

// Besides giving the count, this keeps the empty notice in step with it, so the notice is updated
// whenever the list asks. Without a store the page counts as empty.
int LocalDictView::GetNumberOfCells(RecyclingListView&) {
  const std::size_t count = WordShopContainer::Instance ? WordShopContainer::Instance->GetLocalSaveDictCount() : 0;
  log::Debug("local dictionaries: {}", count);
  if (NonData) NonData->SetActive(count == 0);
  return static_cast<int>(count);
}

float LocalDictView::GetCellViewSize(RecyclingListView&, int) { return kRowHeight; }

RecyclingListCell* LocalDictView::GetCellView(RecyclingListView& list, int dataIndex, int) {
  // The cast relies on this list holding no other kind of row under the identifier. A null result
  // means there is none to reuse, and a new one is built to the list's current width.
  auto* row = static_cast<LocalDictNodeView*>(list.GetCellView(kRowIdentifier));
  if (!row) row = &LocalDictNodeView::Build(list.scrollRect().content->gameObject(), UiFactory::Rect(list.gameObject()).sizeDelta().x);
  WorkShopView* shell = workShopView;
  WordShopContainer* store = WordShopContainer::Instance;
  // The record is looked up afresh by index on each binding. A missing store gives a null record,
  // which hides the row.
  row->SetData(
      store ? store->GetLocalSaveWordDictInfoViaIndex(static_cast<std::size_t>(dataIndex)) : nullptr,
      [shell](const WordShopContainer::DictPtr& d) { shell->OnEditDictButtonClick(d); },
      [this](const WordShopContainer::DictPtr& d) { OnDeleteDict(d); },
      [shell](const WordShopContainer::DictPtr& d) { shell->createDictView->OnUploadButtonClick(d); }, OpenViaFixDict);
  return row;
}

} // namespace qb
