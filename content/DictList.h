// The dictionary lists of the word workshop and of the room dictionary picker.
//
// DictList: a recycling list this component feeds (the list takes it as its data source where the page is built),
// the notice of an empty list over it, and the connections the page's buttons hold.
//
// SharedDictList: a list of the cloud's shared dictionaries, three to a row and filtered by the category drop-down,
// that pages in. A page request (a scroll to within a tenth of the list's end, or the page's own opening) is fetched
// kFetchDelay of real time later, at most one request per kRequestGap; each page moves the store's cursor on, adds
// its categories to the drop-down's options and shows the rows again. A failed fetch keeps the cursor and the
// options. Main thread only.
#pragma once

#include "content/WordShopContainer.h"
#include "engine/core/Component.h"
#include "engine/core/Connection.h"
#include "engine/core/Handle.h"
#include "engine/routine/Routine.h"
#include "engine/ui/Dropdown.h"
#include "engine/ui/RecyclingListDataSource.h"
#include "engine/ui/RecyclingListView.h"

#include <cstdint>
#include <string>
#include <vector>

namespace qb {

class DictList : public Component, public ui::RecyclingListDataSource {
public:
  Handle<ui::RecyclingListView> scroller;
  GameObject* NonData = nullptr;

  // Asks the list for its rows again, from its top.
  void Refresh();

protected:
  std::vector<Connection> links_;
};

class SharedDictList : public DictList {
public:
  static constexpr float kRowHeight = 100;
  static constexpr double kRequestGap = 3.0; // seconds between page requests
  static constexpr double kFetchDelay = 1.5; // seconds from a request to its fetch

  std::string currentType = WordShopContainer::DefaltAllKey;
  Handle<ui::Dropdown> dp;
  GameObject* stats = nullptr; // the loading notice shown while a page is fetched; none when null
  double queryMoreFlag = 0;    // real-time second of the pending page request; 0 when none

  // The list's scroll handler: `normalizedY` 0 is the list's end.
  void ScrollerScrolledDelegate(float normalizedY);
  const std::vector<std::string>& Options() const { return options_; }

  float GetCellViewSize(ui::RecyclingListView& list, int dataIndex) override;

protected:
  // `cursor`: the store's paging cursor this list moves on; `withoutWords`: 1 to page in the listings without their
  // words, 0 with them.
  SharedDictList(std::uint64_t& cursor, std::int32_t withoutWords) : cursor_(cursor), withoutWords_(withoutWords) {}

  void OnEnable() override;
  void OnDisable() override;
  void Update() override;

  // Requests a page unless one was requested less than kRequestGap ago (with none pending it always goes through);
  // `renew`: in any case, the fetch then waits kFetchDelay from now.
  void RequestPage(bool renew = false);
  void SetOptions(std::vector<std::string> options);
  // Shows the rows once a page came in.
  virtual void ShowPage() = 0;

  std::vector<std::string> options_;

private:
  Routine FetchPage();

  std::uint64_t& cursor_;
  std::int32_t withoutWords_;
  Connection scrollLink_;
};

} // namespace qb
