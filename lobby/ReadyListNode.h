// One seat of the waiting room: the player's avatar and name (coloured by credit, "[离开] " while away) with the
// owner, ready, "me" and kick marks, an open seat with its question mark, or hidden beyond the room's capacity.
// A tap selects the seat (its player's card shows) and, on a seat that shows its kick mark, asks the waiting room
// to kick that player.
#pragma once

#include "engine/core/Component.h"
#include "engine/core/Connection.h"
#include "engine/core/GameObject.h"
#include "engine/core/Handle.h"
#include "engine/render/Color.h"
#include "engine/ui/Image.h"
#include "engine/ui/Label.h"
#include "room/RoomPlayerRecord.h"

#include <string>
#include <vector>

namespace qb {

class AvatarUI;
class ReadyListView;

class ReadyListNode : public Component {
public:
  ReadyListView* parentView = nullptr;
  AvatarUI* head = nullptr;
  Handle<ui::Label> nameText;
  Handle<GameObject> ownerIcon, kickIcon, kickRed, readyIcon, unknownMark, isMeIcon;
  Handle<ui::Image> background;
  Color normalBGColor, selfBGColor;
  Color normalNameTextColor;
  std::string playerID; // the room player id shown; empty for an open or hidden seat
  bool isOn = false;    // the seat is selected (its player's card shows)

  static ReadyListNode& Build(GameObject& parent, std::string name, Vector2 position, ReadyListView& view);

  const std::string& RoomPlayerID() const { return playerID; }
  // `player` null: an open seat.
  void SyncWithPlayerInfo(const RoomPlayerRecord* player, bool isLeader, bool isMe, bool isInKickMode);
  void SyncAsDisabled();
  // The seat's selection changed (and on each fill): its background follows it and the card follows the seat.
  void OnToggleValueChanged(bool value);
  // A tap on the seat: it selects the seat, and kicks its player in kick mode.
  void OnPointerClick();

private:
  std::vector<Connection> clicks_;
};

} // namespace qb
