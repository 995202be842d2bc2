// The dictionary lists and the paging of the shared ones.
#include "content/DictList.h"

#include "content/WordDictSelectRules.h"
#include "engine/core/Engine.h"
#include "engine/core/GameObject.h"
#include "engine/core/Log.h"
#include "engine/ui/ScrollRect.h"

#include <algorithm>
#include <exception>
#include <memory>
#include <optional>

namespace qb {

using namespace qb::ui;

namespace {

// Real time since start-up, never 0: 0 means "no request pending", also in the first instant of a run.
double Now() { return std::max(Engine::Current().RealtimeSinceStartup(), 1e-6); }

} // namespace

void DictList::Refresh() {
  if (RecyclingListView* list = scroller.Get()) list->ReloadData();
}

// The scroll connection is held only while the list is enabled. OnDisable drops it, so enabling
// the list again does not leave two handlers that each request pages.
void SharedDictList::OnEnable() {
  if (RecyclingListView* list = scroller.Get())
    scrollLink_ = list->scrollRect().onValueChanged.Connect([this](Vector2 at) { ScrollerScrolledDelegate(at.y); });
}

void SharedDictList::OnDisable() { scrollLink_.Disconnect(); }

void SharedDictList::ScrollerScrolledDelegate(float normalizedY) {
  if (normalizedY <= 0.1f) RequestPage();
}

void SharedDictList::RequestPage(bool renew) {
  const double now = Now();
  // A scroll during a pending request leaves its time alone, so steady scrolling does not push the
  // fetch back: requested at 10.0 s and scrolled again at 11.0 s, it still falls due at 11.5 s.
  if (renew || queryMoreFlag <= 0 || now - queryMoreFlag >= kRequestGap) queryMoreFlag = now;
}

void SharedDictList::Update() {
  if (queryMoreFlag > 0 && Now() - queryMoreFlag >= kFetchDelay) {
    // Cleared before the routine starts, so one request starts one fetch and not another on the
    // next frame.
    queryMoreFlag = 0;
    StartRoutine(FetchPage());
  }
}

float SharedDictList::GetCellViewSize(RecyclingListView&, int) { return kRowHeight; }

Routine SharedDictList::FetchPage() {
  WordShopContainer* store = WordShopContainer::Instance;
  if (!store) co_return;
  if (stats) stats->SetActive(true);
  // Stays empty until the callback delivers a list, which tells a failed call from a page with no
  // entries. The callback shares ownership, so its target outlives this routine if need be.
  auto page = std::make_shared<std::optional<std::vector<UploadWordDictInfo>>>();
  try {
    Task<QueryCustomWordDictResponse> call = store->QueryCustomWordDict(
        cursor_, withoutWords_, [page](const std::vector<UploadWordDictInfo>& list) { *page = list; });
    co_await std::move(call);
  } catch (const std::exception& e) {
    // The exception ends here, so the loading notice below is hidden after a failure too.
    log::Error("Shared dictionaries: page dropped ({})", e.what());
  }
  if (stats) stats->SetActive(false);
  if (!*page) co_return;
  cursor_ = word_dict_select::NextCursor(cursor_, **page);
  std::vector<std::string> options = options_;
  word_dict_select::AddCategories(options, **page);
  SetOptions(std::move(options));
  ShowPage();
}

void SharedDictList::SetOptions(std::vector<std::string> options) {
  options_ = std::move(options);
  Dropdown* d = dp.Get();
  if (!d) return;
  // The choice is carried over as an index, read before the options are cleared. It is put back
  // without a notification, so a new page does not run the drop-down's change handler.
  const int value = d->value();
  d->ClearOptions();
  d->AddOptions(options_);
  d->SetValueWithoutNotify(value);
  d->RefreshShownValue();
}

} // namespace qb
