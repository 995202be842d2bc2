// The shared dictionaries and their detail page.
#include "content/QueryDictView.h"

#include "content/WordDictCellView.h"
#include "content/WordDictSelectRules.h"
#include "content/WorkShopView.h"
#include "content/WorkshopPage.h"
#include "content/WorkshopRules.h"
#include "engine/core/Engine.h"
#include "engine/core/GameObject.h"
#include "engine/core/Log.h"
#include "engine/store/SettingsStore.h"
#include "engine/ui/Image.h"
#include "engine/ui/ScrollRect.h"
#include "engine/ui/Theme.h"
#include "engine/ui/UiFactory.h"
#include "online/TcbData.h"
#include "online/TcbUtil.h"
#include "shell/SimpleAlertView.h"

#include <charconv>
#include <chrono>
#include <exception>
#include <memory>

namespace qb {

using namespace qb::ui;

namespace {

constexpr char kRowIdentifier[] = "SharedDictCell";
constexpr char kWordRowIdentifier[] = "SharedWordCell";

// Wall-clock time and not a steady clock, because the value is saved and compared again in later
// runs.
std::int64_t UtcSeconds() {
  return std::chrono::duration_cast<std::chrono::seconds>(std::chrono::system_clock::now().time_since_epoch()).count();
}

} // namespace

// --- Detail page ----------------------------------------------------------------------------------------------

WordDictDetailView& WordDictDetailView::Build(GameObject& window) {
  // The title is left blank here; Open fills in the dictionary's name.
  const workshop::Card page = workshop::PageCard(window, "WordDictDetailView", "");
  GameObject& card = page.object;
  WordDictDetailView& view = card.AddComponent<WordDictDetailView>();
  // The back button closes this page only: the browse page stays under it.
  view.links_.push_back(page.back.onClick.Connect([&view] { view.Close(); }));
  view.DictName = &page.title;
  view.DictName->SetRichText(false); // another player's name
  // The 260 taken off besides the top 170 leaves room at the foot of the card for the report field
  // and button, which are centred 130 above its lower edge.
  view.scroller = &workshop::List(card, 170, workshop::kCardSize.y - 170 - 260, view);
  view.InputField = &UiFactory::CreateInputField(card, "Reason", "举报理由", {0.5f, 0}, {-130, 130},
                                                 {640, theme::kControlHeight});
  view.InputField->characterLimit = 64;
  view.ReportBt = &UiFactory::CreateButton(card, "ReportBt", "举报", {0.5f, 0}, {330, 130}, {220, theme::kControlHeight},
                                           theme::kDanger);
  view.links_.push_back(view.ReportBt->onClick.Connect([&view] { view.OnReport(); }));
  return view;
}

// Restores the time of the last report, so a restart does not cut the wait short. With nothing
// saved it reads as 0.
void WordDictDetailView::Awake() {
  const std::string saved = SettingsStore::Current().GetString(lastReportWDKey, "0");
  std::int64_t value = 0;
  const auto [end, ec] = std::from_chars(saved.data(), saved.data() + saved.size(), value);
  // The whole text must be a number: "12x" would parse as 12, but the end check refuses it and the
  // time becomes 0. A number too large for 64 bits is refused through `ec`.
  if (ec != std::errc() || end != saved.data() + saved.size()) {
    log::Warning("Dictionary reports: the saved report time is not a number; read as 0");
    value = 0;
  }
  LastReportDate = value;
}

void WordDictDetailView::Open(const std::string& dict, const UploadWordDictInfo& wdi) {
  // The page keeps its own copy of the words, so its rows do not depend on the store's record once
  // it is open. A listing that came without words shows an empty list.
  words = wdi.Words.value_or(std::vector<std::string>{});
  gameObject().SetActive(true);
  if (Label* title = DictName.Get()) title->SetText(dict);
  Refresh();
  // Without a signed-in user or a uuid the dictionary counts as someone else's, and the report
  // controls are shown.
  const bool own = TcbData::UserInfo && TcbData::UserInfo->uuid && *TcbData::UserInfo->uuid == wdi.userId;
  if (ui::InputField* input = InputField.Get()) input->gameObject().SetActive(!own);
  if (Button* report = ReportBt.Get()) report->gameObject().SetActive(!own);
}

void WordDictDetailView::Close() { gameObject().SetActive(false); }

// Sends a report on the open dictionary. DecideReport weighs the time since the last one and the
// reason, and its answer picks one of three ways out: throttled, blank or sent.
void WordDictDetailView::OnReport() {
  const std::int64_t now = UtcSeconds();
  ui::InputField* input = InputField.Get();
  const std::string reason = input ? input->text() : std::string();
  const workshop::ReportStep step = workshop::DecideReport(now, LastReportDate, reason);
  // A throttled report is not sent and leaves the stored time alone, so further taps do not
  // lengthen the wait. The player sees the same notice as for a report that went out.
  if (step == workshop::ReportStep::Throttled) {
    SimpleAlertView::Show(kToastSeconds, "您的举报信息已提交。", false, true);
    if (input) input->SetTextWithoutNotify("");
    return;
  }
  // The time is taken before the blank check, so a blank reason also starts the wait, though it
  // shows no notice and sends nothing.
  LastReportDate = now;
  SettingsStore& store = SettingsStore::Current();
  store.SetString(lastReportWDKey, std::to_string(now));
  // A failed save is only logged. LastReportDate still holds the wait for the rest of this run.
  if (!store.Save()) log::Error("Dictionary reports: the report time could not be saved");
  if (step == workshop::ReportStep::Blank) return;
  SimpleAlertView::Show(kToastSeconds, "您的举报信息已提交。", false, true);
  // The name is read back from the title label, where Open put it, so the report names the
  // dictionary on show.
  TcbUtil::ReportWD(DictName ? std::string(DictName->text()) : std::string(), reason);
  if (input) input->SetTextWithoutNotify("");
}

// Three words to a row, rounded up: 7 words give (7 + 2) / 3 = 3 rows, and none give 0.
int WordDictDetailView::GetNumberOfCells(RecyclingListView&) { return static_cast<int>((words.size() + 2) / 3); }
float WordDictDetailView::GetCellViewSize(RecyclingListView&, int) { return kRowHeight; }

RecyclingListCell* WordDictDetailView::GetCellView(RecyclingListView& list, int dataIndex, int) {
  WordDictCellView& row = WordDictCellView::For(list, kWordRowIdentifier, kRowHeight);
  // Slots past the last word stay empty strings. With 7 words, row 2 takes word 6 and leaves its
  // other two slots blank.
  std::array<std::string, 3> names;
  for (std::size_t k = 0; k < 3; ++k)
    if (const std::size_t i = static_cast<std::size_t>(dataIndex) * 3 + k; i < words.size()) names[k] = words[i];
  // No click handlers are passed: the words here are only for reading.
  row.SetData(dataIndex * 3, names, {}, nullptr, nullptr);
  return &row;
}

// --- Browse page ----------------------------------------------------------------------------------------------

QueryDictView& QueryDictView::Build(GameObject& window, WorkShopView& shell) {
  const workshop::Card page = workshop::PageCard(window, "QueryDictView", "玩家词库");
  GameObject& card = page.object;
  QueryDictView& view = card.AddComponent<QueryDictView>();
  view.links_.push_back(page.back.onClick.Connect([&shell] { shell.BackToBase(); }));
  view.dp = &UiFactory::CreateDropdown(card, "Category", {WordShopContainer::DefaltAllKey}, {0.5f, 1}, {-250, -200},
                                       {400, theme::kControlHeight});
  // The handler ignores the value it is given, since OnDpSelect reads the drop-down itself.
  view.links_.push_back(view.dp->onValueChanged.Connect([&view](int) { view.OnDpSelect(); }));
  GameObject& stats = UiFactory::CreateObject(card, "Stats", {0.5f, 1}, {250, -200}, {400, 80});
  UiFactory::CreateLabel(stats, "Text", "正在加载...", theme::kFontCaption, theme::kInkMuted);
  stats.SetActive(false);
  view.stats = &stats;
  view.scroller = &workshop::List(card, 290, workshop::kCardSize.y - 330, view);
  view.NonData = &workshop::NonData(card, "暂时没有玩家上传的词库", 290);
  view.DictDetailView = &WordDictDetailView::Build(card);
  UiFactory::Rect(view.DictDetailView->gameObject()).SetAnchoredPosition({0, 0}); // over the browse card
  return view;
}

// Starts the filter from the categories the store already holds, so pages fetched earlier can be
// chosen before a new one arrives. Later pages add their categories to these options in FetchPage.
void QueryDictView::Awake() {
  currentType = WordShopContainer::DefaltAllKey;
  std::vector<std::string> options;
  if (const WordShopContainer* store = WordShopContainer::Instance)
    for (const auto& [category, dicts] : store->QueryDicts) options.push_back(category);
  // The all-key has to be among the options because currentType starts on it. It is put first when
  // the store does not list it yet.
  if (std::find(options.begin(), options.end(), WordShopContainer::DefaltAllKey) == options.end())
    options.insert(options.begin(), WordShopContainer::DefaltAllKey);
  WordShopContainer::SortOther2Last(options);
  SetOptions(std::move(options));
}

void QueryDictView::Open() {
  gameObject().SetActive(true);
  // Renewing restarts the delay even when a request is pending: one made at 19.0 s would be due at
  // 20.5 s, but opening at 20.0 s moves it to 21.5 s.
  RequestPage(true);
  if (DictDetailView) DictDetailView->Close();
  // Shows what the store already holds at once, without waiting for the fetch.
  Refresh();
}

void QueryDictView::Close() {
  if (gameObject().activeSelf()) gameObject().SetActive(false);
}

// The chosen option's text is itself the key into QueryDicts, so currentType takes it as it
// stands. A value outside the options, as with an empty drop-down, leaves the filter unchanged.
void QueryDictView::OnDpSelect() {
  const Dropdown* d = dp.Get();
  if (!d || d->value() < 0 || static_cast<std::size_t>(d->value()) >= d->options.size()) return;
  currentType = d->options[static_cast<std::size_t>(d->value())].text;
  Refresh();
}

// `index` counts through the whole category, not within a row: the middle name of row 2 is 2 * 3 +
// 1 = 7. It is resolved by the same look-up and category that GetCellView used to fill the row. A
// name with no record opens nothing.
void QueryDictView::OnWordClicked(int index) {
  const WordShopContainer* store = WordShopContainer::Instance;
  if (!store || index < 0 || !DictDetailView) return;
  const std::string name = store->GetDictNameViaIndex(currentType, static_cast<std::size_t>(index));
  const InsertionMap<UploadWordDictInfo>* dicts = store->QueryDicts.Find(currentType);
  const UploadWordDictInfo* wdi = dicts ? dicts->Find(name) : nullptr;
  if (wdi) DictDetailView->Open(name, *wdi);
}

// FetchPage calls this after the cursor and the options are updated. The rows are counted again
// because the page may have added names to the category on show.
void QueryDictView::ShowPage() { Refresh(); }

int QueryDictView::GetNumberOfCells(RecyclingListView&) {
  const WordShopContainer* store = WordShopContainer::Instance;
  const InsertionMap<UploadWordDictInfo>* dicts = store ? store->QueryDicts.Find(currentType) : nullptr;
  // Rounded up to whole rows, so 4 names take 2. A category the store does not hold gives 0 and
  // brings up the empty notice.
  const int rows = dicts ? static_cast<int>((dicts->size() + 2) / 3) : 0;
  if (NonData) NonData->SetActive(rows == 0);
  return rows;
}

// Fills a row with up to three names. A last row that is not full still asks for all three: with 4
// names, row 1 asks for indexes 3, 4 and 5, so the store's look-up has to accept indexes past the
// end.
RecyclingListCell* QueryDictView::GetCellView(RecyclingListView& list, int dataIndex, int) {
  WordDictCellView& row = WordDictCellView::For(list, kRowIdentifier, kRowHeight);
  std::array<std::string, 3> names;
  if (const WordShopContainer* store = WordShopContainer::Instance)
    for (std::size_t k = 0; k < 3; ++k)
      names[k] = store->GetDictNameViaIndex(currentType, static_cast<std::size_t>(dataIndex) * 3 + k);
  row.SetData(dataIndex * 3, names, {}, [this](int index) { OnWordClicked(index); }, nullptr);
  return &row;
}

} // namespace qb
