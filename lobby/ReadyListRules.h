// The waiting room's rules that need no scene: the credit colours of names, the header's dictionary text, the
// invitation text, and the batching of redraws after room events.
#pragma once

#include "engine/render/Color.h"

#include <optional>
#include <string>
#include <string_view>

namespace qb {

// A name's colour by the player's credit: below 60 red, 60 to 75 orange, `normal` from 76 on.
Color CreditColor(int credit, Color normal);

// The room's dictionaries for the header: "#" shown as blanks; "Default" (any case) as the random dictionary's name.
std::string DictionaryDisplayText(std::string_view dictName);

// The invitation put on the clipboard: the room number between "[@" and "@]", then the store page address.
std::string InvitationText(std::string_view roomId, std::string_view storePageURL);

// Where the player card of the seat at `seatIndex` (four seats a row) shows: the pointer on its left or right
// side at `pointerY`, the card at `x`.
struct CardPlacement {
  bool pointerLeft;
  float x;
  float pointerY;
};
CardPlacement CardPlacementFor(int seatIndex);

// When the waiting room redraws: room events only schedule a redraw, so a burst of events gives one.
class RefreshSchedule {
public:
  static constexpr float kBatchTime = 0.2f; // status-flag changes wait this long for the ones that follow

  // A player's status flags changed: a redraw in kBatchTime unless one is already pending.
  void StatusChanged();
  // Settings, a join, a leave, a network change, a kick, a dismissal: the next frame.
  void RoomChanged() { dirty_ = 0; }
  // The owner's kick button: at the latest in 0.05 s.
  void KickModeChanged();
  void Clear() { dirty_.reset(); }
  // Counts `dt` off a pending redraw; true when it is due (the caller redraws and then Clear()s, or keeps it
  // pending while there is nothing to draw).
  bool Step(float dt);
  std::optional<float> Pending() const { return dirty_; }

private:
  std::optional<float> dirty_;
};

} // namespace qb
