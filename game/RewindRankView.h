// The ranking of the Final stage: every player of the room by cups, highest first, equal cups sharing a place, under
// the headers of places 1, 2, 3 and "4 and below", and the way back to the waiting room.
#pragma once

#include "content/AvatarUI.h"
#include "engine/core/Connection.h"
#include "engine/core/Handle.h"
#include "engine/ui/Button.h"
#include "engine/ui/Image.h"
#include "engine/ui/Label.h"
#include "game/RoundWaitingView.h"
#include "game/Score.h"
#include "shell/FadeableView.h"

#include <string>
#include <vector>

namespace qb {

// One ranking row: avatar, name, cups and the good or bad icon.
class RewardRankNode : public Component {
public:
  Handle<AvatarUI> head;
  Handle<ui::Label> cupText;
  Handle<ui::Label> nameText;
  Handle<GameObject> good;
  Handle<GameObject> bad;

  // `userName` is the player's own text: it is shown escaped. Empty: "未知玩家".
  void SyncPlayerInfo(const std::string& userName, const std::string& avatar, std::int32_t cupCount, bool offline);
};

class RewindRankView : public FadeableView {
public:
  static constexpr std::size_t kRows = 12;
  static constexpr float kRowHeight = 104;
  static constexpr float kHeaderHeight = 64;

  Handle<GameObject> number1, number2, number3, number4;
  Handle<RoundWaitingView> waitingView;
  std::vector<Handle<RewardRankNode>> rankNodes;
  std::vector<Connection> links; // the view's controls

  // Lays the view out by code under `canvas`, inactive.
  static RewindRankView& Build(GameObject& canvas, ui::EventSystem& input);

  Routine OnAboutToFadeInt(const GameStateJson& state) override;
  Routine FadeOut(float delay, float duration, bool disableEventSystem) override;

  // The back control's action: the waiting overlay for BackToRoom, then the flag alone and "CF".
  void OnBackClicked();

  // The sorted scores the rows show (tier per entry, 1 the highest), for the view and its tests.
  static std::vector<std::pair<Score, int>> Rank(const GameStateJson& state);

protected:
  void OnDisable() override;

private:
  Routine BackToRoom();
};

} // namespace qb
