// The small "waiting for the others" overlay of the round views: after the local player's action it shows how many
// players of the current room have set the action's status flag, as "{0}/{1}", until it is hidden. It stands in for
// the waiting room's fuller overlay and speaks the same two operations.
#pragma once

#include "engine/core/Component.h"
#include "engine/core/GameObject.h"
#include "engine/core/Handle.h"
#include "engine/ui/Label.h"
#include "room/UserSharedBooleanType.h"

#include <string>

namespace qb {

class RoundWaitingView : public Component {
public:
  Handle<ui::Label> countText;

  // A card under `parent`, its centre `y` above the parent's bottom edge, hidden.
  static RoundWaitingView& Build(GameObject& parent, float y);

  void Show(UserSharedBooleanType flag);
  void Hide();
  bool IsShown() const { return gameObject().activeSelf(); }

protected:
  void Update() override;

private:
  void Refresh();

  UserSharedBooleanType flag_ = UserSharedBooleanType::RoundConfirm;
  std::string shown_;
};

} // namespace qb
