// The waiting room's player card: the avatar, name and credit (coloured by credit), likes and city of the player
// whose seat is selected, whether he is a friend, me or a stranger, and for a stranger the friend-request button.
// It sits beside the seat with a pointer towards it, fades in when shown and out when closed.
#pragma once

#include "engine/core/Component.h"
#include "engine/core/Connection.h"
#include "engine/core/Handle.h"
#include "engine/render/Color.h"
#include "engine/routine/Task.h"
#include "engine/ui/Button.h"
#include "engine/ui/CanvasGroup.h"
#include "engine/ui/Label.h"
#include "engine/ui/RectTransform.h"
#include "room/RoomPlayerRecord.h"

#include <optional>
#include <string>
#include <vector>

namespace qb {

class AvatarUI;
class ReadyListView;

class ReadyListUserDetailPreview : public Component {
public:
  static constexpr float kMoveTime = 0.25f, kFadeInTime = 0.05f, kFadeOutTime = 0.1f;

  ReadyListView* listView = nullptr;
  AvatarUI* avatarUI = nullptr;
  Handle<ui::Button> friendRequestBtn;
  Handle<ui::Label> nameText, creditText, isFriendText, likeNumberText;
  Handle<ui::CanvasGroup> group;
  ui::RectTransform* thisTransform = nullptr;
  ui::RectTransform *leftPointerTransform = nullptr, *rightPointerTransform = nullptr;
  std::optional<Color> originalNameTextColor; // the name's colour as first seen

  // The card over `parent` (the waiting room), hidden; its centre `y` below the parent's top.
  static ReadyListUserDetailPreview& Build(GameObject& parent, float y, ReadyListView& view);

  // The room player id shown; empty while closed.
  const std::string& CurrentTrackingPlayerRoomID() const { return tracking_; }

  // Shows `playerInfo` with the card at x `xPos` and the pointer (the left one when `yPosAtLeft`) at y
  // `yPosOfPoint`.
  void SetData(const RoomPlayerRecord& playerInfo, float xPos, float yPosOfPoint, bool yPosAtLeft);
  void OnCloseButtonClicked();
  void OnFriendRequestClicked();

protected:
  void OnEnable() override;
  void OnDisable() override;

private:
  Routine FadeOut();
  void StopTweens();

  std::string tracking_;
  std::vector<Connection> clicks_;
};

} // namespace qb
