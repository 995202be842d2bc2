// The replay of the Rewinding stage: one record per step of a chain. A drawing step shows its drawer's card with the
// word and the picture; the answer step after it shows the guesser's card under it. During a drawing step every
// player taps likes (the drawer's own drawing) or dislikes (a drawing the server made up), at most 40 taps a second;
// the taps go to the server as "VT2" about every 0.2 s for the whole stage, and the server's running total comes
// back as vote updates. A card's report button opens the drawing report window.
#pragma once

#include "content/AvatarUI.h"
#include "engine/core/Connection.h"
#include "engine/core/Handle.h"
#include "engine/render/Texture.h"
#include "engine/ui/Button.h"
#include "engine/ui/CanvasGroup.h"
#include "engine/ui/Image.h"
#include "engine/ui/Label.h"
#include "engine/ui/RawImage.h"
#include "game/ReportWindowView.h"
#include "game/eConfirmState.h"
#include "shell/ConnectionCircle.h"
#include "shell/ErrorDialog.h"
#include "shell/FadeableView.h"

#include <cstdint>
#include <string>
#include <vector>

namespace qb {

class GameStateController;

// One card of a replay step: the player's avatar and name with the step's action, the step's order, the word or
// the guess, and the report button.
class RewindUserHead : public Component {
public:
  Handle<ReportWindowView> reportWindow;
  Handle<GameObject> reportButton;
  Handle<AvatarUI> avatarUI;
  Handle<ui::CanvasGroup> group;
  Handle<ui::Label> userNameText, roundText, questionOrAnswerText;
  bool shakeText = false;
  std::string representingUserID, representingUserZeltID;
  TexturePtr representingPaint;
  std::int32_t chainIndex = -1;
  std::vector<Connection> links; // the card's controls

  // `userName` and `text` are players' own texts: shown escaped. The report button comes back once the card has
  // faded in, only when it now shows another player than before and that player is not the local one.
  Routine Display(std::string avatar, std::string userName, std::string action, std::string text, int order,
                  std::int32_t chainIndex, bool isOnline, std::string userID, std::string zeltId, TexturePtr paint);
  Routine Hide();
  void HideRightNow();
  // The report button's action: opens the report window on this card's player and picture.
  void OnClick();
  void OnReportSucceed(int uuid);

protected:
  void OnDisable() override;

private:
  void StopAnimations();
  static inline int nextUuid_ = 0;
  int uuid_ = ++nextUuid_; // tells this card's reports from the others'
  Connection reportLink_;
};

// A like or dislike counter: an icon and the count.
class RewindViewLikeButton : public Component {
public:
  Handle<ui::Image> icon;
  Handle<ui::Label> text;
  std::int32_t currentCount = 0;

  void Set(std::int32_t count);
  void ShakeOnly();
  // Lays the count out once with every digit, at its font, so that counting up during a replay never rasterises
  // a glyph or grows the label's layout.
  void WarmDigits();

protected:
  void OnDisable() override;

private:
  void Animate();
  void FinishAnimations();
};

class RewindView : public FadeableView {
public:
  Handle<ui::Label> currentRoundText;
  GameStateController* controller = nullptr;
  Handle<ErrorDialog> errorDialog;
  Handle<ConnectionCircle> circle;
  Handle<RewindUserHead> avatar1, avatar2;
  Handle<ui::RawImage> paint;
  Handle<RewindViewLikeButton> addButton, subButton;
  float likeAddInterval = 0.025f; // the shortest spacing of counted taps, seconds
  float syncInterval = 0.2f;      // the period of "VT2", seconds
  std::int32_t totalCounter = 0;  // net taps of the current drawing step
  std::int32_t counter = 0;       // net taps since the last "VT2"
  double lastClickedTime = 0;     // seconds since the scene loaded, at the last counted tap
  float syncTimer = 0;
  std::vector<Connection> links; // the view's controls

  // Lays the view out by code under `canvas`, inactive; the scene sets the cards' report window.
  static RewindView& Build(GameObject& canvas, ui::EventSystem& input);

  Routine OnAboutToFadeInt(const GameStateJson& state) override;
  Routine OnMyStateChanged(const GameStateJson& state) override;
  Routine FadeOut(float delay, float duration, bool disableEventSystem) override;

  TexturePtr GetPaint(const std::string& playerID) const;
  Routine DrawPaintView(std::string playerID);
  Routine ClearPaintView();
  void ResetCounter();
  // The tap area's action: +1 while the like counter shows, -1 while the dislike counter shows.
  void OnLikesButtonClicked();
  // The back control's action: asks, then leaves the game.
  void OnBackButtonClicked();
  // The server's net likes of the drawing on show.
  void OnLikesChanged(std::int32_t net);

  // The captions of a step's card.
  static std::string PaintAction(int order);
  static std::string AnswerAction(eConfirmState state);

protected:
  void OnEnable() override;
  void OnDisable() override;
  void Update() override;

private:
  void HideCounters();
  Connection likesLink_;
  std::string voteText_; // the last "VT2" sent; its memory is reused
};

} // namespace qb
