// The word workshop window, opened from the start menu: a base page leading to four pages (the shared
// dictionaries, the editor, the local dictionaries and my uploads), a help layer for the editor, and the dialog
// every page uses. A touch beside a page goes back to the base page; beside the base page it closes the window.
// Opening the window tells the player once per run when their saved dictionaries could not be read and where they
// were kept.
#pragma once

#include "content/WordShopContainer.h"
#include "engine/core/Component.h"
#include "engine/core/Connection.h"

#include <vector>

namespace qb {

class CreateDictView;
class ErrorDialog;
class LocalDictView;
class QueryDictView;
class UploadDictView;

class WorkShopView final : public Component {
public:
  ErrorDialog* dialog = nullptr;
  GameObject* BaseView = nullptr;
  // The pages (named as their types, in lower case).
  QueryDictView* queryDictView = nullptr;
  CreateDictView* createDictView = nullptr;
  LocalDictView* localDictView = nullptr;
  UploadDictView* uploadDictView = nullptr;
  GameObject* InfoLayer = nullptr;

  // The window over `canvas` (hidden); its pages use `dialog`, which the caller sets (the dialog sits above).
  static WorkShopView& Build(GameObject& canvas);

  bool IsOpen() const;
  void Open();
  void BackToBase();
  void OnBgClicked();
  void OnQueryButtonClick();
  void OnCreateButtonClick();
  void OnUploadButtonClick();
  void OnLocalButtonClick(bool fromFix);
  void OnEditDictButtonClick(const WordShopContainer::DictPtr& wdi);
  void OpenCreateInfo();
  void CloseCreateInfo();

private:
  std::vector<Connection> links_;
  bool toldUnreadable_ = false;
};

} // namespace qb
