// The Rating stage after a chain's replay: first how the chain ended (its last drawing or last guess, with the
// player who made it), then the chain's best-voted drawings as up to three cards with their likes. The player may
// leave the game early from here.
#pragma once

#include "content/AvatarUI.h"
#include "engine/core/Connection.h"
#include "engine/core/Handle.h"
#include "engine/core/Vector2.h"
#include "engine/render/Texture.h"
#include "engine/ui/CanvasGroup.h"
#include "engine/ui/Image.h"
#include "engine/ui/Label.h"
#include "engine/ui/RawImage.h"
#include "game/VoteV2Info.h"
#include "shell/ConnectionCircle.h"
#include "shell/ErrorDialog.h"
#include "shell/FadeableView.h"

#include <cstdint>
#include <string>
#include <vector>

namespace qb {

class GameStateController;

// One card of a best-voted drawing.
class RewindRatePaint : public Component {
public:
  Handle<ui::RawImage> paint;
  Handle<ui::Label> userNameText;
  Handle<AvatarUI> avatarUI;
  Handle<ui::Label> counterText;

  // `userName` is the player's own text: shown escaped. No texture: the card shows no picture.
  void SetupAndActive(const std::string& avatar, const std::string& userName, std::int32_t goodCount,
                      TexturePtr texture);
  void Hide();
};

class RewindRateView : public FadeableView {
public:
  static constexpr float kPanelFade = 0.5f;
  static constexpr double kEndingSeconds = 2.0; // how long the chain's ending shows before the cards

  GameStateController* stateController = nullptr;
  Handle<ErrorDialog> errorDialog;
  Handle<ConnectionCircle> circle;
  Handle<ui::CanvasGroup> answerGroup, paintGroup;
  Handle<ui::Label> questionText;
  Handle<GameObject> paint;
  Handle<ui::RawImage> paintRT;
  Handle<ui::Label> answerText, finalUserNameText;
  std::vector<Handle<RewindRatePaint>> paints;
  std::vector<Vector2> localPosIfOnly1, localPosIfOnly2, localPosIfOnly3;
  Handle<ui::Image> progressBar;
  std::int64_t startServerUTC = 0; // UTC ticks
  float totalDuration = 0;
  std::vector<VoteV2Info> cachedChainRanks;
  std::vector<Connection> links; // the view's controls

  // Lays the view out by code under `canvas`, inactive.
  static RewindRateView& Build(GameObject& canvas, ui::EventSystem& input);

  Routine OnAboutToFadeInt(const GameStateJson& state) override;
  // The back control's action: asks, then leaves the game.
  void OnBackButtonClicked();

protected:
  void OnEnable() override;
  void OnDisable() override;
  void Update() override;

private:
  Routine ShowPanels();
};

} // namespace qb
