// The room dictionary picker.
#include "content/WordDictSelectView.h"

#include "engine/core/Engine.h"
#include "engine/core/GameObject.h"
#include "engine/core/Log.h"
#include "engine/ui/Image.h"
#include "engine/ui/ScrollRect.h"
#include "engine/ui/Theme.h"
#include "engine/ui/ToggleGroup.h"
#include "engine/ui/UiFactory.h"
#include "room/UserInfo.h"
#include "shell/SimpleAlertView.h"

#include <exception>
#include <memory>

namespace qb {

using namespace qb::ui;
namespace select = word_dict_select;

namespace {

// Lets the player mark dictionaries by name in a list narrowed by tab and category. What is
// visible comes from ReloadList, which rebuilds shown_ from the tab that is on, currentType and
// the catalogues, then makes the scroller ask for its rows again; clicks, tab and filter changes
// and new pages end there. A search looks in the data already held and asks the server when that
// finds nothing; the reply lands in the store, and the same local search runs once more to show
// it.
constexpr char kRowIdentifier[] = "WordDictCell";

} // namespace

// --- Picker ---------------------------------------------------------------------------------------------------

WordDictSelectView& WordDictSelectView::Build(GameObject& parent, Vector2 position, Vector2 size) {
  GameObject& object = UiFactory::CreateObject(parent, "WordDictSelectView", {0.5f, 0.5f}, position, size);
  // The object stays inactive while its parts are added and is returned that way, so the caller
  // has to switch it on.
  object.SetActive(false);
  WordDictSelectView& view = object.AddComponent<WordDictSelectView>();
  UiFactory::CreatePanel(object, "Background", theme::kSurface, theme::kRadiusLarge, {0.5f, 0.5f}, {}, size);

  GameObject& title = UiFactory::CreateObject(object, "Title", {0.5f, 1}, {0, -60}, {size.x - 80, 80});
  view.Title = &UiFactory::CreateLabel(title, "Text", select::Title(0), theme::kFontHeading, theme::kInk);
  view.Title->SetFontWeight(FontWeight::Bold);

  // Tabs, then the category filter, then the search row.
  GameObject& tabs = UiFactory::CreateObject(object, "Tabs", {0.5f, 1}, {0, -160}, {size.x - 80, 90});
  ToggleGroup& group = tabs.AddComponent<ToggleGroup>();
  // With size.x 960 each tab is 420 wide and the centres lie at -230 and 230, which leaves a gap
  // of 40 and fills the strip's 880.
  const float tabWidth = (size.x - 120) / 2;
  const std::array<const char*, 2> captions{"官方词库", "玩家词库"};
  for (std::size_t i = 0; i < captions.size(); ++i) {
    Toggle& tab = UiFactory::CreateTab(tabs, captions[i], captions[i], {0.5f, 0.5f},
                                       {(static_cast<float>(i) - 0.5f) * (tabWidth + 40), 0}, {tabWidth, 84}, group);
    view.Toggles[i] = &tab;
    // A switch changes both toggles; reacting to the one going on keeps the list from being built
    // twice.
    view.links_.push_back(tab.onValueChanged.Connect([&view](bool on) {
      if (on) view.OnDictTypeToggleChanged();
    }));
  }
  // Set silently, because the scroller that the handler would reload does not exist yet.
  view.Toggles[0]->SetIsOnWithoutNotify(true);

  view.dp = &UiFactory::CreateDropdown(object, "Category", {WordShopContainer::DefaltAllKey}, {0.5f, 1},
                                       {-(size.x - 80) / 2 + 170, -270}, {340, theme::kControlHeight});
  view.links_.push_back(view.dp->onValueChanged.Connect([&view](int option) { view.OnDpSelect(option); }));
  view.SearchInputField = &UiFactory::CreateInputField(object, "Search", "搜索词库", {0.5f, 1}, {80, -270},
                                                       {size.x - 80 - 340 - 200 - 40, theme::kControlHeight});
  Button& search = UiFactory::CreateButton(object, "SearchButton", "搜索", {1, 1}, {-140, -270},
                                           {200, theme::kControlHeight}, theme::kSecondary);
  view.links_.push_back(search.onClick.Connect([&view] { view.OnSearchBtnClicked(); }));

  // The list, with the notice of an empty shared category over it.
  const float listHeight = size.y - 380;
  // With size.y 1000 the list is 620 high and centred 340 above the bottom edge, so it spans 30 to
  // 650 and stays below the search row.
  ScrollRect& scroll =
      UiFactory::CreateScrollView(object, "List", {0.5f, 0}, {0, 30 + listHeight / 2}, {size.x - 60, listHeight});
  view.scroller = &scroll.gameObject().AddComponent<RecyclingListView>();
  view.scroller->dataSource = &view;
  GameObject& none = UiFactory::CreateObject(object, "NonData", {0.5f, 0}, {0, 30 + listHeight / 2}, {size.x - 80, 120});
  UiFactory::CreateLabel(none, "Text", "该分类下暂时没有玩家上传的词库", theme::kFontBody, theme::kInkMuted);
  none.SetActive(false);
  view.NonData = &none;
  return view;
}

// The fallback to 全部 gives the drop-down an entry for the option 0 that OnEnable selects.
void WordDictSelectView::Awake() {
  SetOptions(select::Categories(UserInfo::dictionarySelectionV2, WordShopContainer::Instance));
  if (options_.empty()) SetOptions({WordShopContainer::DefaltAllKey});
}

void WordDictSelectView::OnEnable() {
  SharedDictList::OnEnable();
  RequestPage();
  if (Dropdown* d = dp.Get()) d->SetValue(0);
}

// Replaces the current selection instead of adding to it, and shows the list from its top.
void WordDictSelectView::ReloadData(std::string_view selectedWordDict) {
  seletedWords = select::ParseSelection(selectedWordDict);
  if (Label* t = Title.Get()) t->SetText(select::Title(seletedWords.size()));
  ReloadList(false);
}

std::string WordDictSelectView::GetSelectWords() const {
  return select::JoinSelection(seletedWords, UserInfo::dictionarySelectionV2);
}

// An index without an option leaves filter and list as they were. ApplyLocalSearch also calls this
// directly, after moving the drop-down silently.
void WordDictSelectView::OnDpSelect(int option) {
  if (option < 0 || static_cast<std::size_t>(option) >= options_.size()) return;
  currentType = options_[static_cast<std::size_t>(option)];
  log::Info("  select filter {}", currentType);
  ReloadList(false);
}

void WordDictSelectView::OnDictTypeToggleChanged() { ReloadList(false); }

// A toggle's place in the array is cast to its Tab value, so the two orders must agree. With no
// toggle on, the official tab counts as shown.
select::Tab WordDictSelectView::ShownTab() const {
  for (std::size_t i = 0; i < Toggles.size(); ++i)
    if (const Toggle* t = Toggles[i].Get(); t && t->isOn()) return static_cast<select::Tab>(i);
  return select::Tab::Official;
}

void WordDictSelectView::OnWordClicked(std::size_t index) {
  const std::string name = index < shown_.size() ? shown_[index].name : std::string();
  // A full selection ends the click with a toast; title and rows are not refreshed.
  if (select::Choose(seletedWords, name) == select::Choice::Full) {
    SimpleAlertView::Show(kFullToastSeconds, "最多可选择三个词库!", false);
    return;
  }
  if (Label* t = Title.Get()) t->SetText(select::Title(seletedWords.size()));
  // Keeps the scroll position, so the clicked row stays under the player's finger while its mark
  // changes.
  ReloadList(true);
}

void WordDictSelectView::ReloadList(bool keepPosition) {
  const select::Tab tab = ShownTab();
  // Must be filled before the scroller reloads, because the row count and the cells are read from
  // shown_.
  shown_ = select::ShownList(tab, currentType, UserInfo::dictionarySelectionV2, UserInfo::officalHotWDs,
                             UserInfo::officalNewWDs, WordShopContainer::Instance);
  if (NonData) NonData->SetActive(tab == select::Tab::Shared && shown_.empty());
  if (RecyclingListView* list = scroller.Get()) {
    if (keepPosition) list->ReloadDataKeepPosition();
    else list->ReloadData();
  }
}

void WordDictSelectView::OnSearchBtnClicked() {
  const std::string text = SearchInputField ? SearchInputField->text() : std::string();
  if (text.empty()) return;
  log::Info("on search btn clicked");
  // Set before any reload the search causes, since the rows use it to highlight matching names.
  searchingWordDictName = text;
  // Runs beside the search without being awaited, so the screening result does not hold back the
  // list.
  StartRoutine(Screen(text));
  if (ApplyLocalSearch(text)) return;
  StartRoutine(SearchOnServer(text));
}

// Moves drop-down, tabs and list to the first match. The controls change silently so that one
// OnDpSelect call does the single reload, and the tabs must be right before it because ReloadList
// reads ShownTab. True means a match was found, and the server is then not asked.
bool WordDictSelectView::ApplyLocalSearch(const std::string& text) {
  const std::optional<select::Hit> hit =
      select::LocalSearch(text, UserInfo::dictionarySelectionV2, WordShopContainer::Instance);
  if (!hit) return false;
  for (std::size_t i = 0; i < options_.size(); ++i) {
    if (options_[i] != hit->category) continue;
    if (Dropdown* d = dp.Get()) d->SetValueWithoutNotify(static_cast<int>(i));
    if (ShownTab() != hit->tab) {
      const auto on = static_cast<std::size_t>(hit->tab);
      // With two tabs, 1 - on is the other one: on 1 switches toggle 0 off and toggle 1 on.
      if (Toggle* t = Toggles[1 - on].Get()) t->SetIsOnWithoutNotify(false);
      if (Toggle* t = Toggles[on].Get()) t->SetIsOnWithoutNotify(true);
    }
    OnDpSelect(static_cast<int>(i));
    // Comes after the reload, which would return the list to its top. Three entries share a row,
    // so position 7 is in row 2.
    if (RecyclingListView* list = scroller.Get()) list->JumpToDataIndex(static_cast<int>(hit->position / 3));
  }
  return true;
}

void WordDictSelectView::ShowPage() { ReloadList(true); }

// Takes the text by value, because the routine outlives the click that started it. The callback
// shares ownership of the result list, so it can still write there if the routine has ended.
Routine WordDictSelectView::SearchOnServer(std::string text) {
  WordShopContainer* store = WordShopContainer::Instance;
  if (!store) co_return;
  auto found = std::make_shared<std::vector<UploadWordDictInfo>>();
  SearchWDResponse reply;
  try {
    Task<SearchWDResponse> call =
        store->SearchWD(text, [found](const std::vector<UploadWordDictInfo>& list) { *found = list; });
    reply = co_await std::move(call);
  } catch (const std::exception& e) {
    log::Error("Shared dictionaries: search reply dropped ({})", e.what());
    co_return;
  }
  if (!reply.suc) {
    // When Screen has already found the text masked, the server's message is not shown as well.
    if (!isWordFilter && !reply.msg.empty()) SimpleAlertView::Show(kToastSeconds, reply.msg, false);
    co_return;
  }
  if (found->empty()) co_return;
  // New categories must be among the options before the second local search, which selects a
  // category by its place in options_. The store has merged the found entries by then.
  std::vector<std::string> options = options_;
  select::AddCategories(options, *found);
  SetOptions(std::move(options));
  ApplyLocalSearch(text);
}

// Resets isWordFilter for each search and sets it again on a masked outcome, where SearchOnServer
// reads it.
Routine WordDictSelectView::Screen(std::string text) {
  isWordFilter = false;
  auto screening = std::make_shared<TextScreening>();
  Routine run = TextScreening::Run(text, UserInfo::zeltID, filterText, auditText, screening);
  co_await std::move(run);
  if (screening->outcome == TextScreening::Outcome::Masked) isWordFilter = true;
  if (const std::string message = screening->StopMessage(); !message.empty())
    SimpleAlertView::Show(kToastSeconds, message, false);
}

// --- List -----------------------------------------------------------------------------------------------------

int WordDictSelectView::GetNumberOfCells(RecyclingListView&) { return select::RowCount(shown_.size()); }

// Row r shows entries 3r to 3r + 2. With 7 entries, row 2 holds entry 6 and its other two places
// keep empty items.
RecyclingListCell* WordDictSelectView::GetCellView(RecyclingListView& list, int dataIndex, int) {
  WordDictCellView& row = WordDictCellView::For(list, kRowIdentifier, kRowHeight);
  std::array<WordDictCellView::Item, 3> items;
  std::array<bool, 3> chosen{};
  for (std::size_t k = 0; k < 3; ++k) {
    const std::size_t i = static_cast<std::size_t>(dataIndex) * 3 + k;
    if (i >= shown_.size()) continue;
    items[k] = {shown_[i].name, shown_[i].hot, shown_[i].isNew};
    chosen[k] = std::find(seletedWords.begin(), seletedWords.end(), shown_[i].name) != seletedWords.end();
  }
  // The row is told the index of its first entry, so a click comes back as an index into shown_.
  row.SetData(dataIndex * 3, items, chosen, [this](int index) { OnWordClicked(static_cast<std::size_t>(index)); },
              nullptr);
  return &row;
}

} // namespace qb
