// The room dictionary picker of the room settings panel: the owner picks one to three dictionaries, official (the
// catalogue the server sends, UserInfo) or shared (the store's word-less listings), one category at a time, three
// to a row, in two tabs. Shared dictionaries page in as the list is scrolled to its end; a search looks through
// what the client holds, then asks the server, while the moderation services screen the text alongside. The panel
// hands in the room's choice as "#"-joined text (ReloadData) and reads it back (GetSelectWords). Main thread only.
#pragma once

#include "content/WordDictCellView.h"
#include "content/WordDictSelectRules.h"
#include "engine/core/Connection.h"
#include "engine/core/Handle.h"
#include "engine/routine/Routine.h"
#include "engine/ui/Button.h"
#include "engine/ui/Dropdown.h"
#include "engine/ui/InputField.h"
#include "engine/ui/Label.h"
#include "engine/ui/RecyclingListCell.h"
#include "engine/ui/RecyclingListDataSource.h"
#include "engine/ui/RecyclingListView.h"
#include "engine/ui/Toggle.h"
#include "online/TextScreening.h"

#include <array>
#include <functional>
#include <string>
#include <vector>

namespace qb {

class WordDictSelectView final : public Component, public ui::RecyclingListDataSource {
public:
  static constexpr float kRowHeight = 100;
  static constexpr double kRequestGap = 3.0;  // seconds between page requests
  static constexpr double kFetchDelay = 1.5;  // seconds from a request to its fetch
  static constexpr float kFullToastSeconds = 0.7f;
  static constexpr float kToastSeconds = 2.0f;

  // The moderation services (the forbidden-word mask and the audit); tests replace them.
  static inline TextScreening::Filter filterText = WordFilter::Filt;
  static inline TextScreening::Audit auditText = WordCheck::Filt;
  // The last search text; rows highlight names that contain it.
  static inline std::string searchingWordDictName;

  Handle<ui::RecyclingListView> scroller;
  Handle<ui::Label> Title;
  std::vector<std::string> seletedWords;
  std::string currentType = WordShopContainer::DefaltAllKey;
  Handle<ui::Dropdown> dp;
  Handle<ui::InputField> SearchInputField;
  std::array<Handle<ui::Toggle>, 2> Toggles; // 0 official, 1 shared
  GameObject* NonData = nullptr;
  double queryMoreFlag = 0; // real-time second of the pending page request; 0 when none
  bool isWordFilter = false;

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
  const std::vector<std::string>& Options() const { return options_; }

  int GetNumberOfCells(ui::RecyclingListView& list) override;
  float GetCellViewSize(ui::RecyclingListView& list, int dataIndex) override;
  ui::RecyclingListCell* GetCellView(ui::RecyclingListView& list, int dataIndex, int cellIndex) override;

protected:
  void Awake() override;
  void OnEnable() override;
  void OnDisable() override;
  void Update() override;

private:
  void RequestPage();
  void ReloadList(bool keepPosition);
  void SetOptions(std::vector<std::string> options);
  bool ApplyLocalSearch(const std::string& text);
  Routine FetchPage();
  Routine SearchOnServer(std::string text);
  Routine Screen(std::string text);

  std::vector<std::string> options_;
  std::vector<word_dict_select::Entry> shown_;
  std::vector<Connection> links_;
  Connection scrollLink_;
};

} // namespace qb
