// The filter dialog: the room status and the game mode, each a drop-down whose chosen index is saved at once
// (GameOptional). Closing it after a change refreshes the room list from its first page.
#pragma once

#include "engine/core/Connection.h"
#include "engine/core/Handle.h"
#include "engine/ui/Dropdown.h"
#include "shell/FadeableView.h"

#include <functional>
#include <string>
#include <vector>

namespace qb {

class FilterRoomView : public FadeableView {
public:
  // The options, in the order whose indices the room-list function reads.
  static inline const std::vector<std::string> kStatusOptions{"全部房间", "等待中", "游戏中"};
  static inline const std::vector<std::string> kModeOptions{"全部模式", "经典接龙"};

  Handle<ui::Dropdown> StatusDropdown, ModeDropdown;
  bool dirty = false;
  std::function<void(int)> callBack;

  // The dialog over `canvas`, inactive: a dimmed background that closes it, and a card with both drop-downs. Loads
  // the saved filters.
  static FilterRoomView& Build(GameObject& canvas);

  void SetCallBack(std::function<void(int)> cb) { callBack = std::move(cb); }
  void OnStatusValueChange();
  void OnModeValueChange();
  void OnBgClicked();

protected:
  void OnEnable() override;

private:
  std::vector<Connection> links_;
};

} // namespace qb
