// The search dialog: a room number typed in (pre-filled from an invitation on the clipboard), screened by the two
// text-moderation services, then joined through the cloud search by number.
#pragma once

#include "engine/core/Connection.h"
#include "engine/core/Handle.h"
#include "engine/routine/Task.h"
#include "engine/ui/InputField.h"
#include "online/TextScreening.h"
#include "shell/DialogMasks.h"
#include "shell/FadeableView.h"

#include <functional>
#include <string>
#include <vector>

namespace qb {

class RoomListView;

class SearchRoomView : public FadeableView {
public:
  // The moderation services (the forbidden-word mask and the audit); unset, a text passes both.
  static inline TextScreening::Filter filterText;
  static inline TextScreening::Audit auditText;

  Handle<DialogMasks> mask;
  RoomListView* view = nullptr;
  std::string cacheRoomID;
  Handle<ui::InputField> input;
  bool isSending = false;

  // The dialog over `canvas`, inactive; its buttons wired to OnConfirm and OnCancelClick. While active it holds
  // the dim mask, placed right under it.
  static SearchRoomView& Build(GameObject& canvas, RoomListView& view);

  void OnConfirm();
  void OnCancelClick();
  // Screens `msg` (online/TextScreening); `cb` runs with it when both services pass it, else the reason shows.
  Routine FilterWorldAddEditingWord(std::string msg, std::function<void(const std::string&)> cb);

protected:
  void OnEnable() override;
  void OnDisable() override;

private:
  std::vector<Connection> clicks_;
};

} // namespace qb
