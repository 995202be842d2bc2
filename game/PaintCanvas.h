// The drawing panel of the Painting stage: the canvas the drawing tools draw on, the countdown ring with its
// last-ten-seconds alert, the start banner, the brush kept between stages, and the submit rules (a blank canvas is
// refused; a non-empty one is uploaded once, by the player or at the time-out).
#pragma once

#include "engine/core/Handle.h"
#include "engine/render/Color.h"
#include "engine/ui/DrawingTool.h"
#include "engine/ui/DrawingTools.h"
#include "engine/ui/Image.h"
#include "engine/ui/Label.h"
#include "engine/ui/Toggle.h"
#include "game/PaintAlert.h"
#include "game/RoundWaitingView.h"
#include "shell/FadeableView.h"

#include <cstdint>
#include <string>
#include <vector>

namespace qb {

class PaintView;

// The brush remembered while the panel is closed.
struct PaintSave {
  int penIndex = 0;
  int sizeIndex = 1;
  std::uint8_t colorR = 0, colorG = 0, colorB = 0;
};

class PaintCanvas : public FadeableView {
public:
  // The touch input of the drawing area: the drawing tools themselves.
  Handle<ui::DrawingTools> drawRaycaster;
  Handle<RoundWaitingView> waitingView;
  Handle<PaintAlert> alertView;
  PaintView* paintView = nullptr; // the container, which owns this panel
  Handle<ui::Image> timingCircle;
  Handle<ui::Label> timingText;
  PaintSave currentPaintSave;
  std::vector<const ui::DrawingTool*> pens;
  std::vector<float> sizes;
  // The drawing tools' controller (current tool and thickness).
  Handle<ui::DrawingTools> manager;
  // The tabs that show the current tool and thickness, one per entry of `pens` and `sizes`.
  std::vector<Handle<ui::Toggle>> penTabs, sizeTabs;
  std::int64_t paintStartTime = 0; // UTC ticks
  float paintDuration = 0;         // seconds
  int currentRound = 0;
  bool confirmed = false;
  Color defaultColor = Color::FromHex(0x888888FF);
  Color alertColor = Color::FromHex(0xFF3C5FFF);

  // Starts the stage's clock (and the banner when less than 10 s of the stage have passed).
  void SetTime(const std::string& question, std::int64_t startTime, float duration, int round);
  // The countdown; `remainTime` receives the seconds left. At the time-out a non-empty canvas is submitted once.
  void RefreshTimer(bool forceUpdate, float& remainTime);
  // The submit control's action: a blank canvas shows "请勿交白卷！"; else the first call uploads the drawing.
  void SendPaintToServer(bool userConfirmed);
  // The same without the upload sound.
  void SendPaintToServerByCode(bool userConfirmed);
  // The upload: one "PT" per chunk, one a frame, the last marked final with `userConfirm`, then RoundConfirm.
  Routine ConfirmPaint(bool userConfirm);

  // Tool, thickness and colour actions of the panel's controls.
  void SelectPen(int index);
  void SelectSize(int index);

  // Clears the canvas, hides the waiting overlay and the banner, empties the ring, then the common fade-out.
  Routine FadeOut(float delay, float duration, bool disableEventSystem) override;

protected:
  void OnEnable() override;
  void OnDisable() override;
  void Update() override;

private:
  void Submit(bool userConfirmed, bool withSound);

  std::string shownSeconds_;
};

} // namespace qb
