// The word grid.
#include "content/WordDictView.h"

#include "content/WordDictCellView.h"
#include "content/WordShopContainer.h"
#include "content/WorkshopPage.h"
#include "engine/core/GameObject.h"
#include "engine/ui/UiFactory.h"

namespace qb {

using namespace qb::ui;

namespace {
// Shows one of the store's two editing lists as rows of three words. The grid keeps no copy: each
// row is read from the store through Words when the scroller asks for it, so Refresh has to be
// called after the words change.
constexpr char kRowIdentifier[] = "WordCell";
}

// The component sits on an object of its own without size, while the list is made on parent with
// the view as its data source.
WordDictView& WordDictView::Build(GameObject& parent, float top, float height) {
  GameObject& object = UiFactory::CreateObject(parent, "Words", {0.5f, 1}, {0, 0}, {0, 0});
  WordDictView& view = object.AddComponent<WordDictView>();
  view.scroller = &workshop::List(parent, top, height, view);
  return view;
}

void WordDictView::Refresh() {
  if (RecyclingListView* list = scroller.Get()) list->ReloadData();
}

// The pointer leads into the store, so fetch it anew instead of keeping it across CleanCache.
const std::vector<std::string>* WordDictView::Words() const {
  const WordShopContainer* store = WordShopContainer::Instance;
  if (!store) return nullptr;
  if (Index == 0) return store->EditingWords ? &*store->EditingWords : nullptr;
  return store->EditingWords_Fix;
}

int WordDictView::GetNumberOfCells(RecyclingListView&) {
  const std::vector<std::string>* words = Words();
  // Rounds up: 3 words give 1 row, 4 give 2.
  return words ? static_cast<int>((words->size() + 2) / 3) : 0;
}

float WordDictView::GetCellViewSize(RecyclingListView&, int) { return kRowHeight; }

RecyclingListCell* WordDictView::GetCellView(RecyclingListView& list, int dataIndex, int) {
  WordDictCellView& row = WordDictCellView::For(list, kRowIdentifier, kRowHeight);
  std::array<std::string, 3> names;
  if (const std::vector<std::string>* words = Words())
    for (std::size_t k = 0; k < 3; ++k)
      if (const std::size_t i = static_cast<std::size_t>(dataIndex) * 3 + k; i < words->size()) names[k] = (*words)[i];
  row.SetData(dataIndex * 3, names, {}, nullptr, DelCallBack);
  return &row;
}

} // namespace qb
