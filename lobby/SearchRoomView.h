// The search dialog: a room number typed in (pre-filled from an invitation on the clipboard), screened by the two
// text-moderation services, then joined through the cloud search by number.
#pragma once

#include "engine/core/Connection.h"
#include "engine/core/Handle.h"
#include "engine/routine/Task.h"
#include "engine/ui/InputField.h"
#include "shell/DialogMasks.h"
#include "shell/FadeableView.h"

#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace qb {

class RoomListView;

class SearchRoomView : public FadeableView {
public:
  // The moderation services: the forbidden-word mask (the masked text, or none on failure) and the audit (code 0
  // passes, else the message to show). Unset, a text passes both.
  using MaskCallback = std::function<void(std::optional<std::string> masked)>;
  using AuditCallback = std::function<void(std::int32_t code, std::string message)>;
  static inline std::function<Routine(std::string text, MaskCallback)> filterText;
  static inline std::function<Routine(std::string text, std::string uid, AuditCallback)> auditText;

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
  // Screens `msg`; `cb` runs with it when both services pass it.
  Routine FilterWorldAddEditingWord(std::string msg, std::function<void(const std::string&)> cb);

protected:
  void OnEnable() override;
  void OnDisable() override;

private:
  std::vector<Connection> clicks_;
};

} // namespace qb
