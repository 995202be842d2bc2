// The dictionary editor.
#include "content/CreateDictView.h"

#include "content/LocalDictView.h"
#include "content/WorkShopView.h"
#include "content/WorkshopPage.h"
#include "engine/core/GameObject.h"
#include "engine/core/Log.h"
#include "engine/ui/Image.h"
#include "engine/ui/Label.h"
#include "engine/ui/Theme.h"
#include "engine/ui/ToggleGroup.h"
#include "engine/ui/UiFactory.h"
#include "room/UserInfo.h"
#include "shell/ErrorDialog.h"
#include "shell/SimpleAlertView.h"

#include <exception>
#include <memory>

namespace qb {

using namespace qb::ui;
namespace limits = word_dict_limits;

namespace {

constexpr char kNoDictChosen[] = "暂未选择词库";

void Toast(float seconds, const std::string& text, bool error) { SimpleAlertView::Show(seconds, text, false, error); }

} // namespace

// Lays out two tabs over two layers. Index 0 is the new dictionary and 1 the existing one, in
// Toggles, Layers, NewWords and NewWordsView alike, and the same number is passed to the store as
// the tab. The category list and the grids' delete callbacks are filled in later by Open.
CreateDictView& CreateDictView::Build(GameObject& window, WorkShopView& shell) {
  const workshop::Card page = workshop::PageCard(window, "CreateDictView", "编辑词库");
  GameObject& card = page.object;
  CreateDictView& view = card.AddComponent<CreateDictView>();
  view.links_.push_back(page.back.onClick.Connect([&shell] { shell.BackToBase(); }));
  view.workShopView = &shell;
  Button& help = UiFactory::CreateButton(card, "Help", "?", {1, 1}, {-90, -80}, {90, 90}, theme::kSecondary);
  view.links_.push_back(help.onClick.Connect([&shell] { shell.OpenCreateInfo(); }));

  GameObject& tabs = UiFactory::CreateObject(card, "Tabs", {0.5f, 1}, {0, -200}, {900, 100});
  ToggleGroup& group = tabs.AddComponent<ToggleGroup>();
  const std::array<const char*, 2> captions{"新建词库", "修改词库"};
  for (std::size_t i = 0; i < 2; ++i) {
    Toggle& tab = UiFactory::CreateTab(tabs, captions[i], captions[i], {0.5f, 0.5f},
                                       {(static_cast<float>(i) - 0.5f) * 440, 0}, {420, 96}, group);
    view.Toggles[i] = &tab;
    // Copied for each tab, as the loop index is gone by the time the handler runs.
    const bool create = i == 0;
    view.links_.push_back(tab.onValueChanged.Connect([&view, create](bool on) {
      // Only the tab being switched on acts; its call sets both layers, so the tab being left has
      // nothing to do.
      if (on) view.OnSwitchToggle(create);
    }));
  }
  // Silent on purpose: the handler would reach OnSwitchToggle, which uses the layers and grids
  // that the next loop has yet to create.
  view.Toggles[0]->SetIsOnWithoutNotify(true);

  for (std::size_t i = 0; i < 2; ++i) {
    GameObject& layer = UiFactory::CreateStretched(card, i == 0 ? "CreateLayer" : "FixLayer");
    view.Layers[i] = &layer;
    // The name row: the category and the new name, or the chosen dictionary and its name.
    if (i == 0) {
      // The single option is a placeholder until Open puts in the real categories.
      view.dp = &UiFactory::CreateDropdown(layer, "Category", {WordShopContainer::OtherKey}, {0.5f, 1},
                                           {-250, -330}, {380, theme::kControlHeight});
      view.links_.push_back(view.dp->onValueChanged.Connect([&view](int) { view.OnSelectType(); }));
      view.NewDict = &UiFactory::CreateInputField(layer, "Name", "词库名称", {0.5f, 1}, {200, -330},
                                                  {500, theme::kControlHeight});
      view.links_.push_back(view.NewDict->onEndEdit.Connect([&view](const std::string&) { view.OnInputDictName(); }));
    } else {
      Button& choose = UiFactory::CreateButton(layer, "Choose", "选择词库", {0.5f, 1}, {-300, -330},
                                               {280, theme::kControlHeight}, theme::kSecondary);
      view.links_.push_back(choose.onClick.Connect([&view] { view.OnGotoSelectSavedDict(true); }));
      view.FixDictText = &UiFactory::CreateInputField(layer, "Name", "词库名称", {0.5f, 1}, {150, -330},
                                                      {600, theme::kControlHeight});
      view.links_.push_back(
          view.FixDictText->onEndEdit.Connect([&view](const std::string&) { view.OnFixDictName(); }));
    }
    // The word row and the grid.
    InputField& word = UiFactory::CreateInputField(layer, "Word", "输入词语 (最多6个汉字)", {0.5f, 1}, {-110, -470},
                                                   {680, theme::kControlHeight});
    view.NewWords[i] = &word;
    Button& add = UiFactory::CreateButton(layer, "Add", "添加", {0.5f, 1}, {350, -470}, {200, theme::kControlHeight},
                                          theme::kPrimary);
    view.links_.push_back(add.onClick.Connect([&view] { view.OnAddWordClick(); }));
    // The height is what the card has left after the 560 units above and 230 kept free at the
    // foot, where the save button sits.
    view.NewWordsView[i] = &WordDictView::Build(layer, 560, workshop::kCardSize.y - 560 - 230);
  }
  // Matches the first tab, which was switched on without its handler running.
  view.Layers[1]->SetActive(false);

  Button& save = UiFactory::CreateButton(card, "Save", "保存", {0.5f, 0}, {0, 110}, {520, theme::kControlHeight},
                                         theme::kPrimary);
  view.links_.push_back(save.onClick.Connect([&view] { view.OnSaveButtonClick(); }));
  return view;
}

void CreateDictView::Open() {
  gameObject().SetActive(true);
  // Rebuilt on each opening from the current selection. The key for all dictionaries is left out,
  // since a new one needs a category of its own, and the fallback category is added and sorted to
  // the end.
  categories_.clear();
  for (const auto& [category, names] : UserInfo::dictionarySelectionV2)
    if (category != WordShopContainer::DefaltAllKey) categories_.push_back(category);
  categories_.push_back(WordShopContainer::OtherKey);
  WordShopContainer::SortOther2Last(categories_);
  if (Dropdown* d = dp.Get()) {
    d->ClearOptions();
    d->AddOptions(categories_);
    // Set silently; when the create tab is on, the OnSwitchToggle call below passes the category
    // to the store.
    d->SetValueWithoutNotify(0);
    d->RefreshShownValue();
  }
  for (int i = 0; i < 2; ++i) {
    NewWordsView[static_cast<std::size_t>(i)]->Index = i;
    // The callback brings only the word's index; OnDelWordClicked works out the tab at the moment
    // of the click.
    NewWordsView[static_cast<std::size_t>(i)]->DelCallBack = [this](int index) { OnDelWordClicked(index); };
  }
  const Toggle* create = Toggles[0].Get();
  // Called directly because no toggle changes here: the tab that was on last time is still on and
  // its layer and grid need bringing up to date.
  OnSwitchToggle(create && create->isOn());
  // Comes after OnSwitchToggle, so the name starts locked on either tab. SetFixInfo unlocks it, as
  // does a later switch to the second tab with a dictionary chosen.
  if (InputField* name = FixDictText.Get()) name->interactable = false;
}

int CreateDictView::GetToggleIndex() const {
  for (std::size_t i = 0; i < Toggles.size(); ++i)
    if (const Toggle* t = Toggles[i].Get(); t && t->isOn()) return static_cast<int>(i);
  // With no toggle on, the create tab counts as the current one.
  return 0;
}

void CreateDictView::OnSwitchToggle(bool create) {
  WordShopContainer* store = WordShopContainer::Instance;
  Layers[0]->SetActive(create);
  Layers[1]->SetActive(!create);
  InputField* fixName = FixDictText.Get();
  if (create) {
    // Category and name are read again from the inputs, so the store holds what the create tab
    // shows.
    OnSelectType();
    if (store && NewDict) store->EdittingDict = NewDict->text();
    NewWordsView[0]->Refresh();
    if (fixName) fixName->interactable = false;
    return;
  }
  if (fixName) {
    // An empty EdittingDict_Fix means no dictionary has been picked. The name field is then locked
    // and carries a notice instead of a name, which is why CheckDictValid needs more than the
    // field's text.
    const bool chosen = store && !store->EdittingDict_Fix.empty();
    fixName->interactable = chosen;
    if (!chosen) fixName->SetTextWithoutNotify(kNoDictChosen);
  }
  NewWordsView[1]->Refresh();
}

void CreateDictView::Close() {
  // A view already put away by Hide returns here, so its inputs and the store's cache survive a
  // trip to the saved dictionaries.
  if (!gameObject().activeSelf()) return;
  gameObject().SetActive(false);
  if (WordShopContainer* store = WordShopContainer::Instance) store->CleanCache();
  for (auto& input : NewWords)
    if (InputField* field = input.Get()) field->SetTextWithoutNotify("");
  if (InputField* field = FixDictText.Get()) field->SetTextWithoutNotify("");
  if (InputField* field = NewDict.Get()) field->SetTextWithoutNotify("");
}

// Show and Hide only change visibility; unlike Close they leave the inputs and the store's edits
// alone.
void CreateDictView::Show() { gameObject().SetActive(true); }
void CreateDictView::Hide() { gameObject().SetActive(false); }

void CreateDictView::SetFixInfo(const WordShopContainer::DictPtr& wdi) {
  if (!wdi) return;
  // Both tabs are moved silently, so that OnSwitchToggle runs once, below, after the store has
  // received the dictionary. Run earlier, it could find nothing chosen, lock the name field and
  // write the notice into it.
  if (Toggle* t = Toggles[0].Get()) t->SetIsOnWithoutNotify(false);
  if (Toggle* t = Toggles[1].Get()) t->SetIsOnWithoutNotify(true);
  WordShopContainer* store = WordShopContainer::Instance;
  if (store) store->OnFixWordDictInfo(wdi);
  OnSwitchToggle(false);
  // Written after OnSwitchToggle, replacing whatever text the field held with the chosen
  // dictionary's name.
  if (InputField* name = FixDictText.Get()) {
    name->SetTextWithoutNotify(wdi->DictName);
    name->interactable = true;
  }
  NewWordsView[1]->Refresh();
}

void CreateDictView::OnSelectType() {
  const Dropdown* d = dp.Get();
  WordShopContainer* store = WordShopContainer::Instance;
  // A value outside the options, such as a negative one, leaves the store's category as it was.
  if (!d || !store || d->value() < 0 || static_cast<std::size_t>(d->value()) >= d->options.size()) return;
  store->CurrentType = d->options[static_cast<std::size_t>(d->value())].text;
}

void CreateDictView::OnInputDictName() {
  WordShopContainer* store = WordShopContainer::Instance;
  if (!store || !NewDict) return;
  // The name is stored even when it is already taken. The dialog only warns at this point;
  // OnSaveButtonClick repeats the test and refuses.
  store->EdittingDict = NewDict->text();
  if (!store->EdittingDict.empty() && store->CheckLocalSameDictName(store->EdittingDict, GetToggleIndex()))
    ShowDialog(limits::SameNameMessage(store->EdittingDict));
}

void CreateDictView::OnFixDictName() {
  WordShopContainer* store = WordShopContainer::Instance;
  if (!store || !FixDictText) return;
  // Unlike OnInputDictName this leaves the store untouched: the changed name reaches it through
  // FixLocalDict, once saving has passed moderation.
  const std::string& name = FixDictText->text();
  if (!name.empty() && store->CheckLocalSameDictName(name, GetToggleIndex())) ShowDialog(limits::SameNameMessage(name));
}

void CreateDictView::OnGotoSelectSavedDict(bool fromFix) {
  // Hide rather than Close, which would clean the store's cache and empty the inputs.
  Hide();
  if (workShopView) workShopView->OnLocalButtonClick(fromFix);
}

bool CreateDictView::CheckWordValid() {
  const InputField* word = NewWords[static_cast<std::size_t>(GetToggleIndex())].Get();
  // An empty problem text means the word is acceptable. A missing input is judged as an empty
  // word.
  const std::string problem = limits::WordProblem(word ? word->text() : std::string());
  if (problem.empty()) return true;
  ShowDialog(problem);
  return false;
}

bool CreateDictView::CheckDictValid(int t) {
  const InputField* field = (t == 1 ? FixDictText : NewDict).Get();
  const WordShopContainer* store = WordShopContainer::Instance;
  // Passed separately because, with nothing chosen, the field shows a notice that would otherwise
  // be judged as a name.
  const bool nothingChosen = t == 1 && (!store || store->EdittingDict_Fix.empty());
  const std::string problem = limits::NameProblem(field ? field->text() : std::string(), nothingChosen);
  if (problem.empty()) return true;
  ShowDialog(problem);
  return false;
}

void CreateDictView::OnAddWordClick() {
  const int i = GetToggleIndex();
  WordShopContainer* store = WordShopContainer::Instance;
  if (!store) return;
  if (i == 1 && store->EdittingDict_Fix.empty()) {
    ShowDialog("请先选择一个现有词库");
    return;
  }
  // One word at a time: until moderation has answered for the last one, another is turned away
  // rather than queued.
  if (isSending) {
    Toast(kShortToastSeconds, "上一个词语正在验证中", true);
    return;
  }
  if (!CheckWordValid()) return;
  const std::string word = NewWords[static_cast<std::size_t>(i)]->text();
  // The tab index is captured along with the word, so a word typed on one tab still lands there if
  // the user switches tabs during moderation.
  StartRoutine(FilterWorldAddEditingWord(word, [this, i](const std::string& checked) {
    // Looked up again, as the store may have gone while the routine waited.
    WordShopContainer* shop = WordShopContainer::Instance;
    if (!shop) return;
    // Only result 0 empties the input. With 2, the list is full, and with any other result, a
    // repeated word, the text stays for the user to change.
    switch (shop->AddEditingWord(checked, i)) {
    case 0: NewWords[static_cast<std::size_t>(i)]->SetTextWithoutNotify(""); break;
    case 2: Toast(kShortToastSeconds, "不能再继续添加词语", true); break;
    default: Toast(kShortToastSeconds, "不能添加重复的词语", true); break;
    }
    NewWordsView[static_cast<std::size_t>(i)]->Refresh();
  }));
}

void CreateDictView::OnDelWordClicked(int index) {
  WordShopContainer* store = WordShopContainer::Instance;
  // A negative index must stop here, since the cast below would turn it into a huge one.
  if (!store || index < 0) return;
  const int tab = GetToggleIndex();
  store->DelEditingWord(static_cast<std::size_t>(index), tab);
  NewWordsView[static_cast<std::size_t>(tab)]->Refresh();
}

void CreateDictView::OnSaveButtonClick() {
  WordShopContainer* store = WordShopContainer::Instance;
  if (!store) return;
  if (GetToggleIndex() == 1) {
    // The second tab saves over an existing dictionary, so it first needs one that has been picked
    // and has a name. The name typed in the field is checked separately below.
    if (!store->FixingDict_Fix || store->FixingDict_Fix->DictName.empty()) {
      ShowDialog("词库名称还未填写");
      return;
    }
    const std::string name = FixDictText ? FixDictText->text() : std::string();
    if (store->CheckLocalSameDictName(name, 1)) {
      ShowDialog(limits::SameNameMessage(name));
      return;
    }
    if (!CheckDictValid(1)) return;
    // Runs only if moderation lets the name through; a refused name changes nothing and the editor
    // stays open.
    StartRoutine(FilterWorldAddEditingWord(name, [this](const std::string& checked) {
      if (WordShopContainer* shop = WordShopContainer::Instance) shop->FixLocalDict(checked);
      Toast(kShortToastSeconds, "保存自定义词库成功", false);
      OnGotoSelectSavedDict(false);
    }));
    return;
  }
  const std::string name = NewDict ? NewDict->text() : std::string();
  if (store->CheckLocalSameDictName(name, 0)) {
    ShowDialog(limits::SameNameMessage(name));
    return;
  }
  if (!CheckDictValid(0)) return;
  // The name and category checked here are the ones saved, whatever the inputs hold once moderation answers.
  OnSelectType();
  const std::string category = store->CurrentType;
  StartRoutine(FilterWorldAddEditingWord(name, [this, category](const std::string& checked) {
    WordShopContainer* shop = WordShopContainer::Instance;
    if (!shop) return;
    // CreateLocalDict takes no arguments, so category and name have to be in the store before it
    // is called.
    shop->CurrentType = category;
    shop->EdittingDict = checked;
    shop->CreateLocalDict();
    Toast(kShortToastSeconds, "保存自定义词库成功", false);
    OnGotoSelectSavedDict(false);
  }));
}

void CreateDictView::OnUploadButtonClick(const WordShopContainer::DictPtr& wdi) {
  if (!wdi || !CheckWordCount(wdi->Words.size()) || !workShopView) return;
  // Started on the workshop view and not on this one, whose routines stop when it is hidden. An
  // upload can thus run while the editor is closed.
  workShopView->StartRoutine(Upload(wdi));
}

// The dictionary pointer is taken by value, so the routine keeps its own copy while it waits for
// the reply.
Routine CreateDictView::Upload(WordShopContainer::DictPtr wdi) {
  WordShopContainer* store = WordShopContainer::Instance;
  if (!store) co_return;
  UploadCustomWordDictResponse reply;
  try {
    Task<UploadCustomWordDictResponse> call = store->UploadNewDict(wdi);
    reply = co_await std::move(call);
  } catch (const std::exception& e) {
    log::Error("Dictionary upload: reply dropped ({})", e.what());
    co_return;
  }
  // The request got through but was declined: the reply's own message is shown and the local list
  // is not refreshed.
  if (!reply.suc) {
    if (workShopView && workShopView->dialog) workShopView->dialog->Show(reply.msg, ErrorDialog::kConfirmCaption, "", nullptr);
    co_return;
  }
  Toast(kToastSeconds, reply.msg.empty() ? "上传自定义词组成功" : reply.msg, false);
  if (WordShopContainer* shop = WordShopContainer::Instance) shop->SyncUploadFlag = false;
  // The uploaded dictionary has left the local ones: its row must not stay to be uploaded again.
  if (workShopView && workShopView->localDictView) workShopView->localDictView->Refresh();
}

void CreateDictView::OnDownloadButtonClick(const UploadWordDictInfo& wdi) {
  WordShopContainer* store = WordShopContainer::Instance;
  if (!store) return;
  // A false result means the dictionary is already stored locally, which is reported as a plain
  // notice and not as an error.
  Toast(kToastSeconds, store->DownloadDict(wdi) ? "下载完成" : "词组已有本地保存，无需下载", false);
}

bool CreateDictView::CheckWordCount(std::size_t count) {
  // As with the other checks, an empty text means the count is fine; otherwise the text itself is
  // shown and the upload does not start.
  const std::string problem = limits::UploadCountProblem(count);
  if (problem.empty()) return true;
  Toast(kToastSeconds, problem, true);
  return false;
}

// Screens a text and calls cb only if it passes. The text is taken by value because the routine
// outlives the caller's string. Dictionary names go through here as well as words, so
// OnAddWordClick also turns a word away while a name is being screened.
Routine CreateDictView::FilterWorldAddEditingWord(std::string msg, std::function<void(const std::string&)> cb) {
  isSending = true;
  Task<std::optional<std::string>> screening = TextScreening::Stopped(msg, UserInfo::zeltID, filterText, auditText);
  const std::optional<std::string> stopped = co_await std::move(screening);
  // Cleared before cb runs, so the callback already finds the editor ready for the next text.
  isSending = false;
  // Three outcomes: no value means the text passed, a text gives the reason to show, and an empty
  // text stops it without a message.
  if (!stopped) {
    if (cb) cb(msg);
  } else if (!stopped->empty()) {
    Toast(kToastSeconds, *stopped, true);
  }
}

// A routine cut off while waiting never reaches the line that clears the flag; without this reset
// every later word would be turned away as still being checked.
void CreateDictView::OnDisable() {
  // The routines stop with the editor: nothing is under moderation any more.
  isSending = false;
}

void CreateDictView::ShowDialog(const std::string& text) {
  if (workShopView && workShopView->dialog) workShopView->dialog->Show(text, "确定", "", nullptr);
}

} // namespace qb
