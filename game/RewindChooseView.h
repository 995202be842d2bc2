// The OwnerRating and OwnerRatingConfirm stages after a chain's rating: the player who started the chain picks the
// best drawing of the chain among its drawers' pictures and confirms it ("OR", once); everyone else watches a
// waiting bar. In the confirmation stage everyone sees the pick, marked as the winner.
#pragma once

#include "engine/core/Connection.h"
#include "engine/core/Handle.h"
#include "engine/core/Vector2.h"
#include "engine/render/Texture.h"
#include "engine/ui/Button.h"
#include "engine/ui/Image.h"
#include "engine/ui/Label.h"
#include "engine/ui/RawImage.h"
#include "engine/ui/Toggle.h"
#include "engine/ui/ToggleGroup.h"
#include "shell/ConnectionCircle.h"
#include "shell/FadeableView.h"

#include <cstdint>
#include <string>
#include <vector>

namespace qb {

class GameStateController;

// One drawing to pick: the picture on a toggle, with the winner mark, the placeholder icon of a missing drawer, the
// selection shadow and the mark of the local player's own drawing.
class RewindChooseNode : public Component {
public:
  Handle<ui::RawImage> rawImage;
  Handle<ui::Toggle> interactionButton;
  Handle<GameObject> rewarded, unknownIcon, selectedShadow, yoursText;
  std::string representingID; // the drawer's store user id

  void SetRT(const std::string& userID, TexturePtr rt, bool clickable, bool isMine);
  void MarkAsReward();
  // The toggle's action.
  void OnToggleValueChanged(bool isOn);

protected:
  void OnEnable() override;
  void OnDisable() override;
};

class RewindChooseView : public FadeableView {
public:
  static constexpr std::size_t kNodes = 6; // the drawings of a chain of 12
  static constexpr Vector2 kNodeSize{320, 320};
  static constexpr Vector2 kSpreadSpacing{120, 1000}; // where the nodes fly in from
  static constexpr Vector2 kSpacing{26, 26};
  static constexpr float kFetchMargin = 1.5f; // a missing picture is asked for only while this much stage remains

  Handle<ConnectionCircle> circle;
  GameStateController* stateController = nullptr;
  std::vector<Handle<RewindChooseNode>> paints;
  Handle<GameObject> waitingStatus, rewardStatus, rewardedStatus;
  Handle<ui::Image> waitingBar, rewardBar, rewardProgress;
  Handle<ui::Button> rewardButton;
  Handle<ui::Label> rewardedUserNameText, loopText, questionText;
  Handle<ui::ToggleGroup> paintToggles;
  Handle<GameObject> layout; // the nodes' grid: three columns, its spacing animated
  Vector2 spacing = kSpreadSpacing;
  bool rewarded = false; // a pick is being sent or was sent
  std::int64_t startUTC = 0; // UTC ticks
  float duration = 0;
  std::vector<Connection> links; // the view's controls

  // Lays the view out by code under `canvas`, inactive.
  static RewindChooseView& Build(GameObject& canvas, ui::EventSystem& input);

  Routine OnAboutToFadeInt(const GameStateJson& state) override;
  Routine OnMyStateChanged(const GameStateJson& state) override;
  // The confirm button's action: sends the first selected drawer, unless it is nobody or the local player.
  void OnConfirmButtonClicked();

  // The grid's spacing; the nodes are placed at once.
  void SetSpacing(Vector2 value);

protected:
  void OnDisable() override;
  void Update() override;

private:
  void ShowTexts(const GameStateJson& state);
  void RefreshBars();
  // Fills the nodes with the chain's drawers; gives the drawers whose pictures are missing.
  std::vector<std::string> FillNodes(const GameStateJson& state, bool clickable);
  Routine SendPick(std::string drawer);
};

} // namespace qb
