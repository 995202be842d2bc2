// The room dictionary picker of the room settings panel: the owner picks one to three dictionaries, official (the
// catalogue the server sends, UserInfo) or shared (the store's word-less listings), one category at a time, three
// to a row, in two tabs. Shared dictionaries page in as the list is scrolled to its end; a search looks through
// what the client holds, then asks the server, while the moderation services screen the text alongside. The panel
// hands in the room's choice as "#"-joined text (ReloadData) and reads it back (GetSelectWords). Main thread only.
#pragma once

#include "content/DictList.h"
#include "content/WordDictCellView.h"
#include "content/WordDictSelectRules.h"
#include "engine/core/Handle.h"
#include "engine/routine/Routine.h"
#include "engine/ui/Button.h"
#include "engine/ui/InputField.h"
#include "engine/ui/Label.h"
#include "engine/ui/Toggle.h"
#include "online/TextScreening.h"

#include <array>
#include <functional>
#include <string>
#include <vector>

namespace qb {

class WordDictSelectView final : public SharedDictList {
public:
  static constexpr float kFullToastSeconds = 0.7f;
  static constexpr float kToastSeconds = 2.0f;

  // The moderation services (the forbidden-word mask and the audit); tests replace them.
  static inline TextScreening::Filter filterText = WordFilter::Filt;
  static inline TextScreening::Audit auditText = WordCheck::Filt;
  // The last search text; rows highlight names that contain it.
  static inline std::string searchingWordDictName;

  Handle<ui::Label> Title;
  std::vector<std::string> seletedWords;
  Handle<ui::InputField> SearchInputField;
  std::array<Handle<ui::Toggle>, 2> Toggles; // 0 official, 1 shared
  bool isWordFilter = false;

  WordDictSelectView() : SharedDictList(WordShopContainer::queryWithoutWordsTimestamp, 1) {}
  // The picker as a child of `parent` (a panel of the settings view) at `position`, `size` 960 x 1000 or so.
  static WordDictSelectView& Build(GameObject& parent, Vector2 position, Vector2 size);

  void ReloadData(std::string_view selectedWordDict);
  std::string GetSelectWords() const;
  void OnDpSelect(int option);
  void OnDictTypeToggleChanged();
  void OnSearchBtnClicked();
  void OnWordClicked(std::size_t index);

  word_dict_select::Tab ShownTab() const;
  const std::vector<word_dict_select::Entry>& Shown() const { return shown_; }

  int GetNumberOfCells(ui::RecyclingListView& list) override;
  ui::RecyclingListCell* GetCellView(ui::RecyclingListView& list, int dataIndex, int cellIndex) override;

protected:
  void Awake() override;
  void OnEnable() override;
  void ShowPage() override;

private:
  void ReloadList(bool keepPosition);
  bool ApplyLocalSearch(const std::string& text);
  Routine SearchOnServer(std::string text);
  Routine Screen(std::string text);

  std::vector<word_dict_select::Entry> shown_;
};

} // namespace qb
