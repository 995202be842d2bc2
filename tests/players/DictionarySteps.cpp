// The scripted dictionary steps.
#include "tests/players/DictionarySteps.h"

#include "content/CreateDictView.h"
#include "content/LocalDictView.h"
#include "content/UploadDictView.h"
#include "content/WordDictSelectView.h"
#include "content/WordShopContainer.h"
#include "content/WorkShopView.h"
#include "engine/core/GameObject.h"
#include "engine/core/Log.h"
#include "engine/core/Scene.h"
#include "engine/core/Utf8.h"
#include "game/GameStateController.h"
#include "game/UIViewTransitionManager.h"
#include "lobby/ReadyListView.h"
#include "lobby/RoomSettingsView.h"
#include "room/DrawGameRoomCustomProperties.h"
#include "room/NetworkManager.h"

namespace qb::test {

namespace {

constexpr double kStepLimit = 30; // seconds any one step may take

// Searches the roots in scene order and returns the first match, or null when no root has one.
template <class T> T* Find(Scene& scene) {
  for (std::size_t i = 0; i < scene.rootCount(); ++i)
    if (T* found = scene.GetRoot(i).GetComponentInChildren<T>(true)) return found;
  return nullptr;
}

} // namespace

// Each word is 山 followed by a character counted up from U+6C34: 山水 for 0, then 山 with U+6C35, and
// so on. The second character differs each time, so no word repeats.
std::vector<std::string> DictionarySteps::WordsOf(std::size_t count) {
  std::vector<std::string> words;
  for (std::size_t i = 0; i < count; ++i) {
    std::string w;
    utf8::Append(w, 0x5C71); // 山
    utf8::Append(w, 0x6C34 + static_cast<char32_t>(i)); // 水, then its neighbours
    words.push_back(w);
  }
  return words;
}

// Called again and again with the current time, doing at most one step per call. No value means it
// is still under way, an empty text means done, and any other text is the reason it failed. The
// place reached is kept in step_, since_, word_ and lookAt_ between calls.
std::optional<std::string> DictionarySteps::MakeAndUpload(Scene& scene, const std::string& name, double now) {
  WorkShopView* shell = Find<WorkShopView>(scene);
  WordShopContainer* store = WordShopContainer::Instance;
  if (!shell || !store) return "no workshop in the scene";
  CreateDictView& editor = *shell->createDictView;
  // Step 0 is left out because since_ gets its first value only when that step ends. A step
  // entered at 100 fails on the first call after 130.
  if (step_ > 0 && now - since_ > kStepLimit) return "step " + std::to_string(step_) + " took too long";
  const auto next = [&] {
    ++step_;
    since_ = now;
  };
  switch (step_) {
  case 0: // the editor's create tab
    // Just as many words as an upload needs at least.
    words_ = WordsOf(word_dict_limits::kMinUploadWords);
    shell->Open();
    shell->OnCreateButtonClick();
    next();
    return std::nullopt;
  case 1: // one word at a time, each screened
    if (editor.isSending) return std::nullopt;
    // word_ counts the words handed in so far, so with two handed in the store must hold exactly
    // two before the third follows. The isSending check comes first because a word still being
    // screened isn't in the store yet.
    if (word_ > 0 && (!store->EditingWords || store->EditingWords->size() != word_))
      return "the word " + words_[word_ - 1] + " was not added";
    if (word_ < words_.size()) {
      editor.NewWords[0]->SetText(words_[word_++]);
      editor.OnAddWordClick();
      // Restarts the clock, so the limit applies to each word and not to the whole list.
      since_ = now;
      return std::nullopt;
    }
    editor.NewDict->SetText(name);
    editor.OnInputDictName();
    editor.OnSaveButtonClick();
    next();
    return std::nullopt;
  case 2: // saved: the local list shows it; upload it from there
    // The local list becoming active is the sign that the save went through.
    if (!shell->localDictView->gameObject().activeSelf()) return std::nullopt;
    for (std::size_t i = 0; i < store->GetLocalSaveDictCount(); ++i)
      if (const WordShopContainer::DictPtr dict = store->GetLocalSaveWordDictInfoViaIndex(i); dict->DictName == name) {
        editor.OnUploadButtonClick(dict);
        next();
        return std::nullopt;
      }
    return "the saved dictionary is not in the local list";
  case 3: // uploaded: it has left the local dictionaries
    // Waits for an empty list, not for this one name to vanish, so it relies on no other local
    // dictionary being there.
    if (store->GetLocalSaveDictCount() != 0) return std::nullopt;
    log::Info("dictionary steps: uploaded {}", name);
    shell->BackToBase();
    next();
    return std::nullopt;
  case 4: // my uploads, asked again every half second until the review has passed it
    if (now < lookAt_) return std::nullopt;
    // Looks at the result of the previous request before asking again, so the first pass normally
    // only sends the request.
    for (const UploadWordDictInfo& mine : store->MyUploadedDicts)
      if (mine.DictName == name && mine.Status == 1) {
        shell->BackToBase();
        return std::string();
      }
    shell->BackToBase();
    store->SyncUploadFlag = false;
    shell->OnUploadButtonClick();
    // since_ isn't renewed here, so all the repeated requests share the one step limit.
    lookAt_ = now + 0.5;
    return std::nullopt;
  default: return std::string();
  }
}

// Works in the same manner as MakeAndUpload, with the same results and the same step_ and since_.
std::optional<std::string> DictionarySteps::Pick(Scene& scene, const std::string& name, double now) {
  RoomSettingsView* panel = Find<RoomSettingsView>(scene);
  auto* readyList = GameStateController::instance
                        ? dynamic_cast<ReadyListView*>(GameStateController::instance->transitionManager->readyList.Get())
                        : nullptr;
  if (!panel || !readyList || !panel->wordDictSelectView) return "no settings panel in the scene";
  WordDictSelectView& picker = *panel->wordDictSelectView;
  if (step_ > 0 && now - since_ > kStepLimit) return "step " + std::to_string(step_) + " took too long";
  const auto next = [&] {
    ++step_;
    since_ = now;
  };
  switch (step_) {
  case 0: // the waiting room's settings button
    readyList->OnSettingsButtonClicked();
    next();
    return std::nullopt;
  case 1: // the panel is open: the row's select button, then a search for the name
    // The select button is pressed only once the panel is open and marks this player as the owner.
    if (!panel->IsOpen() || !panel->isOwner) return std::nullopt;
    panel->OnOpenWordSelectClicked();
    picker.SearchInputField->SetText(name);
    picker.OnSearchBtnClicked();
    next();
    return std::nullopt;
  case 2: // found on the server: choose it, close the picker, and keep it alone
    // An empty or unrelated result list isn't an error; the step looks again on the next call
    // until its time runs out.
    for (std::size_t i = 0; i < picker.Shown().size(); ++i) {
      if (picker.Shown()[i].name != name) continue;
      picker.OnWordClicked(i);
      panel->OnCloseWordSelect();
      // The row holds several names joined by #. With a#b#name, the first entry is deleted until
      // only name is left. The loop also stops when no # remains, so a wrong single name ends it
      // and is reported below.
      while (panel->currentProperty.dictName != name && panel->currentProperty.dictName.find('#') != std::string::npos)
        panel->OnDeleteClicked(0);
      if (panel->currentProperty.dictName != name) return "the row holds " + panel->currentProperty.dictName;
      panel->OnConfirmClicked();
      next();
      return std::nullopt;
    }
    return std::nullopt;
  case 3: { // the room's settings hold it
    std::shared_ptr<RoomRecord> room;
    if (!NetworkManager::TryGetCurrentRoom(room)) return "left the room";
    // Compares with the room's own record and not with the panel, so success means the choice has
    // reached the room.
    if (DrawGameRoomCustomProperties::FromText(room->customProperties).dictName != name) return std::nullopt;
    return std::string();
  }
  default: return std::string();
  }
}

} // namespace qb::test
