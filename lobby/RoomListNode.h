// One cell of the room list: the room's number, its dictionaries, its players and drawing time, the owner's
// avatar, a cover over a closing room and a background that tells a room in a game apart. Its own button joins the
// room; its "more" button shows the room's dictionaries.
#pragma once

#include "engine/core/Component.h"
#include "engine/core/GameObject.h"
#include "engine/core/Connection.h"
#include "engine/core/Handle.h"
#include "engine/ui/Button.h"
#include "engine/ui/CanvasGroup.h"
#include "engine/ui/Image.h"
#include "engine/ui/Label.h"
#include "engine/render/Color.h"
#include "content/AvatarUI.h"
#include "room/RoomCellInfo.h"

#include <functional>
#include <string>
#include <vector>

namespace qb {

class RoomListView;

class RoomListNode : public Component {
public:
  Handle<ui::CanvasGroup> canvasGroup;
  RoomListView* roomListView = nullptr;
  Handle<ui::Label> dictionaryNameText, roomNameText, roomCapacityText, roomTimerText;
  Handle<GameObject> disableCover;
  std::string roomID;
  Handle<ui::Button> more;
  Handle<ui::Image> thisImage;
  Color background, gamingBackground;
  bool isGaming = false;
  bool isFull = false;
  std::string host;
  int port = 0;
  std::function<void(const std::string&)> CB;
  std::string wordsCache;
  // The owner's avatar, as far as this client knows the owner (else the placeholder avatar).
  Handle<AvatarUI> ownerAvatar;

  // A cell in `parent` at `position` (anchored at the top centre), its buttons wired to the cell's handlers.
  static RoomListNode& Build(GameObject& parent, std::string name, Vector2 position, RoomListView& view);

  void SyncRoomInfoV3(const RoomCellInfo& roomInfo, std::function<void(const std::string&)> cb);
  void OnSelfButtonClicked();
  void OnMoreButtonClicked();

private:
  std::vector<Connection> clicks_;
};

} // namespace qb
