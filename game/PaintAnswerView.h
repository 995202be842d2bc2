// The guessing panel of the Answering stage: the previous player's drawing replayed (or the fallback picture for a
// drawer who went offline without one, or whose drawing does not decode), a bar that runs down the stage, and the
// guess typed and sent once ("AS", after the RoundConfirm flag). The input moves above the on-screen keyboard.
#pragma once

#include "engine/core/Handle.h"
#include "engine/render/Texture.h"
#include "engine/ui/CanvasGroup.h"
#include "engine/ui/Image.h"
#include "engine/ui/InputField.h"
#include "engine/ui/Label.h"
#include "engine/ui/RawImage.h"
#include "game/PaintData.h"
#include "game/RoundWaitingView.h"
#include "game/eConfirmState.h"
#include "shell/DialogMasks.h"
#include "shell/FadeableView.h"
#include "shell/OverlayToken.h"

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace qb {

class PaintView;

class PaintAnswerView : public FadeableView {
public:
  // The longest guess sent, in UTF-16 code units.
  static constexpr std::size_t kMaxAnswerUnits = 128;
  // The replay texture's side in pixels.
  static constexpr int kPictureSize = 512;

  Handle<DialogMasks> mask;
  TexturePtr rt;
  Handle<ui::RawImage> picture; // shows `rt`
  PaintView* paintView = nullptr; // the container, which owns this panel
  Handle<RoundWaitingView> waitingView;
  Handle<ui::Label> dictText, fromUserText;
  Handle<ui::Image> remainTimeSlider;
  Handle<ui::InputField> answerInput;
  Handle<GameObject> answerPart;
  Handle<ui::CanvasGroup> paintPart;
  std::int64_t startServerDate = 0; // UTC ticks
  float totalDuration = 0;
  std::vector<PaintData> cachePaintData;
  int currentRound = 0;
  float answerPartAnchorPosY = 0;
  bool prevIsDisplayingInput = false;
  bool confirmed = false;
  // The on-screen keyboard's height in canvas units, 0 when none is shown (the platform's answer; none: no
  // keyboard).
  std::function<float()> keyboardHeight;

  Routine Show(int round, std::string fromUser, std::string dictName, std::vector<std::string> graphJson,
               std::int64_t startDate, float duration, eConfirmState state);
  Routine Hide();
  void RefreshTimer();
  // The confirm action of the answer input: an empty guess shows "不可以不回答！"; else the first call sends it.
  void OnConfirmInput();
  Routine SendAnswerToServer(std::string answer);
  void DisposeCacheData();
  // Moves the answer panel above the on-screen keyboard when it comes up and back when it goes.
  void UpdateMobileInputFieldPosition();

  // The guess cut to its first 128 UTF-16 code units, never inside a surrogate pair.
  static std::string CutAnswer(std::string_view answer);
  // The caption of the drawer by the drawing's confirm state.
  static std::string FromUserCaption(eConfirmState state, const std::string& playerName);

protected:
  void Awake() override;
  void OnEnable() override;
  void OnDisable() override;
  void Update() override;

private:
  void MakeSurePictureExists();

  OverlayToken maskToken_;
};

} // namespace qb
