// The idle watchdog's countdown in the waiting room: a text that says what the player must do and how long is
// left before the watchdog acts (EmptyInputHandler), and a bar that empties with the time left. A ready player
// who waits for a not-ready owner sees the owner's time, estimated from his broadcasts. The text changes when
// the shown second changes, or every 0.5 s; the bar moves smoothly. Private rooms show what such rooms do not
// count.
#pragma once

#include "engine/core/Component.h"
#include "engine/core/Handle.h"
#include "engine/ui/CanvasGroup.h"
#include "engine/ui/Image.h"
#include "engine/ui/Label.h"
#include "lobby/EmptyInputHandler.h"

#include <string>

namespace qb {

class EmptyCounter : public Component {
public:
  static constexpr float kRedrawInterval = 0.5f;
  static constexpr float kSmoothTime = 0.25f;
  static constexpr float kOwnerLostAt = -2; // the owner's estimate this far below 0: the server will hand over

  Handle<EmptyInputHandler> emptyHandler;
  Handle<ui::Image> timingSlider; // its fill amount (the time left) sets its width
  float barWidth = 0;              // the slider's width when full
  Handle<ui::Label> timingText;
  Handle<ui::CanvasGroup> canvasGroup;
  std::string textNotReadyNotTiming = "房间人数>=4人，<space=20>即可开始游戏。<br><br>请您点击准备按钮。";
  std::string textNotReady =
      "房间人数>=4人，<space=20>即可开始游戏。<br><br>请您点击准备按钮，<space=20>{0}秒内未准备会被踢出房间。";
  std::string textNotReadyAsOwner = "房间人数>=4人，<space=20>即可开始游戏。<br><br>请您点击准备按钮，<space=20>"
                                    "作为房主，<space=20>{0}秒内未准备会交出房主权限。";
  std::string textReady = "房间人数>=4人，<space=20>即可开始游戏。<br><br>正在等待其他玩家准备。";
  std::string textReadyWatchingOwner =
      "房间人数>=4人，<space=20>即可开始游戏。<br><br>正在等待房主，<space=20>房主{0}秒内未准备会交出房主权限。";
  std::string textReadyWatchingOwnerServer = "房间人数>=4人，<space=20>即可开始游戏。<br><br>房主处于异常状态，"
                                             "<space=20>服务器将在10秒内强制转移房主权限。";
  std::string textPrivateRoom =
      "在私人房间中进行游戏时，<br>信誉分和钻石数量不会变化，<br>点赞和点踩也不会记录在角色数据中。";
  int prevTime = -1; // the seconds last shown
  float updateTimer = 0;
  float targetSliderFillAmount = 1;
  float sliderFillAmountVelocity = 0;

  // The counter's card under `parent`, its centre at `position` from the parent's top centre.
  static EmptyCounter& Build(GameObject& parent, Vector2 position, Vector2 size);

protected:
  void OnEnable() override;
  void Update() override;

private:
  void SetFill(ui::Image& slider, float amount) const;
  void Show(const std::string& text, float fill);
};

} // namespace qb
