// My uploads.
#include "content/UploadDictView.h"

#include "content/CreateDictView.h"
#include "content/WorkShopView.h"
#include "content/WorkshopPage.h"
#include "content/WorkshopRules.h"
#include "engine/core/GameObject.h"
#include "engine/core/Log.h"
#include "engine/ui/Theme.h"
#include "engine/ui/UiFactory.h"
#include "shell/ErrorDialog.h"

#include <exception>

namespace qb {

using namespace qb::ui;

namespace {

// Two identifiers keep short and tall rows apart when the list recycles them: Build fixes the
// height and the reason label at creation, so a row cannot change from one kind to the other.
constexpr char kRowIdentifier[] = "UploadCell";
constexpr char kBlockRowIdentifier[] = "UploadCellBlock";

Color IconColor(workshop::ReviewIcon icon) {
  switch (icon) {
  case workshop::ReviewIcon::Passed: return theme::kSuccess;
  case workshop::ReviewIcon::Blocked: return theme::kDanger;
  // Waiting leaves the switch for the final return, which also gives a colour for a value outside
  // the enumerators.
  case workshop::ReviewIcon::Waiting: break;
  }
  return theme::kAccent;
}

} // namespace

// --- Row ------------------------------------------------------------------------------------------------------

UploadDictNodeView& UploadDictNodeView::Build(GameObject& content, float width, bool withReason) {
  // The identifier stored in the row must be the one GetCellView asks the list for, otherwise the
  // row would not be found again.
  const char* identifier = withReason ? kBlockRowIdentifier : kRowIdentifier;
  const float height = withReason ? UploadDictView::kBlockRowHeight : UploadDictView::kRowHeight;
  GameObject& object = content.CreateChild(identifier);
  UploadDictNodeView& row = object.AddComponent<UploadDictNodeView>();
  row.cellIdentifier = identifier;
  UiFactory::CreatePanel(object, "Back", theme::kSurface, theme::kRadius, {0, 0.5f}, {width / 2, 0},
                         {width - 20, height - 14});
  // In the tall row the main line moves up by 34 to leave room for the reason, which is centred 44
  // below the middle. Icon, name, status and download button share this offset to stay level.
  const float top = withReason ? 34 : 0;
  row.im = &UiFactory::CreatePanel(object, "Icon", theme::kAccent, 18, {0, 0.5f}, {60, top}, {36, 36});
  GameObject& name = UiFactory::CreateObject(object, "Name", {0, 0.5f}, {100 + 220, top}, {440, 70});
  row.dictText = &UiFactory::CreateLabel(name, "Text", "", theme::kFontBody, theme::kInk, HorizontalAlignment::Left);
  // Tags in a dictionary's name are shown as typed instead of being read as formatting.
  row.dictText->SetRichText(false);
  GameObject& state = UiFactory::CreateObject(object, "Status", {1, 0.5f}, {-330, top}, {200, 70});
  row.statusText = &UiFactory::CreateLabel(state, "Text", "", theme::kFontCaption, theme::kInkMuted);
  if (withReason) {
    GameObject& reason = UiFactory::CreateObject(object, "Reason", {0, 0.5f}, {60 + 380, -44}, {760, 60});
    row.msg = &UiFactory::CreateLabel(reason, "Text", "", theme::kFontSmall, theme::kDanger, HorizontalAlignment::Left);
    row.msg->SetRichText(false); // the server's text
  }
  Button& download = UiFactory::CreateButton(object, "Download", "下载", {1, 0.5f}, {-110, top}, {160, 84},
                                             theme::kSecondary);
  // The function refers to the row itself, so its connection is kept in the row's own clicks_. It
  // is made once per row; a recycled row only gets new data.
  row.clicks_.push_back(download.onClick.Connect([&row] { row.OnDownloadButtonClicked(); }));
  return row;
}

// Runs on new and recycled rows alike, so it sets each shown value again and nothing of the
// previous record remains. In a short row `msg` is empty and its step is skipped.
void UploadDictNodeView::SetData(const UploadWordDictInfo& wdi, const std::map<std::string, std::int32_t>& passExtraStatus,
                                 Action callback) {
  // The row keeps its own copy, so a later tap still has the record it shows even if the store's
  // list has changed meanwhile.
  WordDictInfo = wdi;
  cb = std::move(callback);
  const workshop::ReviewState state = workshop::RowState(wdi, passExtraStatus);
  if (Label* t = dictText.Get()) t->SetText(wdi.DictName);
  if (Label* t = statusText.Get()) t->SetText(state.text);
  if (ui::Image* icon = im.Get()) icon->color = IconColor(state.icon);
  // The reason is blanked when the review state does not show it. The row stays tall all the same,
  // because its height follows BlockReason alone.
  if (Label* t = msg.Get()) t->SetText(state.showsReason ? wdi.BlockReason : std::string());
}

void UploadDictNodeView::OnDownloadButtonClicked() {
  if (cb) cb(WordDictInfo);
}

// --- Page -----------------------------------------------------------------------------------------------------

UploadDictView& UploadDictView::Build(GameObject& window, WorkShopView& shell) {
  const workshop::Card page = workshop::PageCard(window, "UploadDictView", "我的上传");
  GameObject& card = page.object;
  UploadDictView& view = card.AddComponent<UploadDictView>();
  // The shell is captured by reference and also kept as a raw pointer, so it has to outlive this
  // page.
  view.links_.push_back(page.back.onClick.Connect([&shell] { shell.BackToBase(); }));
  view.workShopView = &shell;
  // The view is handed over as the list's data source: the list calls back into GetNumberOfCells,
  // GetCellViewSize and GetCellView below.
  view.scroller = &workshop::List(card, 170, workshop::kCardSize.y - 210, view);
  view.NonData = &workshop::NonData(card, "还没有上传过词库", 170);
  return view;
}

// With SyncUploadFlag set, the store's records are shown at once without a request; otherwise
// Fetch asks for them and the list is refreshed through its callback.
void UploadDictView::Open() {
  gameObject().SetActive(true);
  const WordShopContainer* store = WordShopContainer::Instance;
  if (store && store->SyncUploadFlag) {
    Refresh();
    return;
  }
  StartRoutine(Fetch());
}

// The rows come from the store, not from the reply: the callback given to GetUploadedDict
// refreshes the list, while the reply serves only to report a refusal. Without a store the routine
// ends at once.
Routine UploadDictView::Fetch() {
  WordShopContainer* store = WordShopContainer::Instance;
  if (!store) co_return;
  GetUploadedResponse reply;
  try {
    Task<GetUploadedResponse> call = store->GetUploadedDict([this] { Refresh(); });
    reply = co_await std::move(call);
  } catch (const std::exception& e) {
    log::Error("My uploads: reply dropped ({})", e.what());
    co_return;
  }
  if (!reply.suc && workShopView && workShopView->dialog)
    workShopView->dialog->Show(reply.msg, ErrorDialog::kConfirmCaption, "", nullptr);
}

// A page that is already hidden is left alone, so its rows are not cleared twice.
void UploadDictView::Close() {
  if (!gameObject().activeSelf()) return;
  gameObject().SetActive(false);
  if (RecyclingListView* list = scroller.Get()) list->ClearAll();
}

// Besides counting, this switches the "nothing uploaded" notice, so the notice follows each count
// the list asks for. A missing store counts as zero and shows it.
int UploadDictView::GetNumberOfCells(RecyclingListView&) {
  const std::size_t count = WordShopContainer::Instance ? WordShopContainer::Instance->MyUploadedDicts.size() : 0;
  log::Debug("my uploads: {}", count);
  if (NonData) NonData->SetActive(count == 0);
  return static_cast<int>(count);
}

// Must choose the height by the same test as GetCellView, an empty BlockReason, or rows would
// overlap or leave gaps. With records 0 plain and 1 refused, the sizes are 138 and 205. An index
// out of range gets the short height.
float UploadDictView::GetCellViewSize(RecyclingListView&, int dataIndex) {
  const WordShopContainer* store = WordShopContainer::Instance;
  if (!store || dataIndex < 0 || static_cast<std::size_t>(dataIndex) >= store->MyUploadedDicts.size()) return kRowHeight;
  return store->MyUploadedDicts[static_cast<std::size_t>(dataIndex)].BlockReason.empty() ? kRowHeight : kBlockRowHeight;
}

RecyclingListCell* UploadDictView::GetCellView(RecyclingListView& list, int dataIndex, int) {
  const WordShopContainer* store = WordShopContainer::Instance;
  // Static, so the reference below stays valid when there is no store or the index is out of
  // range; such a row is short and blank.
  static const UploadWordDictInfo kNone;
  const UploadWordDictInfo& wdi =
      store && dataIndex >= 0 && static_cast<std::size_t>(dataIndex) < store->MyUploadedDicts.size()
          ? store->MyUploadedDicts[static_cast<std::size_t>(dataIndex)]
          : kNone;
  const bool withReason = !wdi.BlockReason.empty();
  // The cast relies on both identifiers being used for UploadDictNodeView rows alone.
  auto* row = static_cast<UploadDictNodeView*>(list.GetCellView(withReason ? kBlockRowIdentifier : kRowIdentifier));
  if (!row)
    row = &UploadDictNodeView::Build(list.scrollRect().content->gameObject(),
                                     UiFactory::Rect(list.gameObject()).sizeDelta().x, withReason);
  // Captured as a plain pointer by the row's action, so the editor must live as long as the rows
  // can be tapped. When it is null, a tap does nothing.
  CreateDictView* editor = workShopView ? workShopView->createDictView : nullptr;
  row->SetData(wdi, store ? store->PassExtraStatus : std::map<std::string, std::int32_t>{},
               [editor](const UploadWordDictInfo& record) {
                 if (editor) editor->OnDownloadButtonClick(record);
               });
  return row;
}

} // namespace qb
