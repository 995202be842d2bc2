// The workshop's dictionary editor, in two tabs: create (a category, a new name and its words) and fix (a local
// dictionary chosen from the local list, its name and its words, changed in place). Every word and name passes
// the limits and then the moderation services before it is taken. It also runs the uploads and downloads that the
// local list and the uploads page ask for. Main thread only.
#pragma once

#include "content/WordDictView.h"
#include "content/WordShopContainer.h"
#include "engine/core/Component.h"
#include "engine/core/Connection.h"
#include "engine/core/Handle.h"
#include "engine/routine/Routine.h"
#include "engine/ui/Dropdown.h"
#include "engine/ui/InputField.h"
#include "engine/ui/Toggle.h"
#include "online/TextScreening.h"

#include <array>
#include <functional>
#include <string>
#include <vector>

namespace qb {

class WorkShopView;

class CreateDictView final : public Component {
public:
  static constexpr float kToastSeconds = 2.0f;
  static constexpr float kShortToastSeconds = 1.0f;
  // The moderation services; tests replace them.
  static inline TextScreening::Filter filterText = WordFilter::Filt;
  static inline TextScreening::Audit auditText = WordCheck::Filt;

  WorkShopView* workShopView = nullptr;
  std::array<WordDictView*, 2> NewWordsView{}; // 0 the create tab's words, 1 the fix tab's
  std::array<GameObject*, 2> Layers{};
  std::array<Handle<ui::Toggle>, 2> Toggles; // 0 create, 1 fix
  std::array<Handle<ui::InputField>, 2> NewWords;
  Handle<ui::InputField> NewDict;
  Handle<ui::Dropdown> dp;
  Handle<ui::InputField> FixDictText;
  bool isSending = false;

  static CreateDictView& Build(GameObject& window, WorkShopView& shell);

  void Open();
  int GetToggleIndex() const;
  void OnSwitchToggle(bool create);
  void Close();
  void Show();
  void Hide();
  void SetFixInfo(const WordShopContainer::DictPtr& wdi);
  void OnSelectType();
  void OnInputDictName();
  void OnFixDictName();
  void OnGotoSelectSavedDict(bool fromFix);
  bool CheckWordValid();
  bool CheckDictValid(int t);
  void OnAddWordClick();
  void OnDelWordClicked(int index);
  void OnSaveButtonClick();
  // Uploads a local dictionary (its word count checked first); runs on the workshop, which stays open.
  void OnUploadButtonClick(const WordShopContainer::DictPtr& wdi);
  void OnDownloadButtonClick(const UploadWordDictInfo& wdi);
  bool CheckWordCount(std::size_t count);
  // Screens `msg`, then calls `cb` with it; isSending while under way.
  Routine FilterWorldAddEditingWord(std::string msg, std::function<void(const std::string&)> cb);

protected:
  void OnDisable() override;

private:
  void ShowDialog(const std::string& text);
  Routine Upload(WordShopContainer::DictPtr wdi);

  std::vector<std::string> categories_;
  std::vector<Connection> links_;
};

} // namespace qb
