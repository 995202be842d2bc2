// The scene's one modal message dialog, and the game's error handler: a message, up to two answers, an optional
// once-a-day box and a web address opened on "yes". A dialog that is already open takes new content (no queue).
// After MarkAsGameEnd the final dialog can no longer be replaced.
#pragma once

#include "engine/core/Component.h"
#include "engine/core/Connection.h"
#include "engine/core/GameObject.h"
#include "engine/core/Handle.h"
#include "engine/ui/Button.h"
#include "engine/ui/Label.h"
#include "engine/ui/TextAlignment.h"
#include "engine/ui/Toggle.h"
#include "shell/DialogMasks.h"
#include "shell/IErrorHandler.h"
#include "shell/OverlayToken.h"

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

namespace qb {

class ErrorDialog : public Component, public IErrorHandler {
public:
  static constexpr const char* kRetryCaption = "重试";
  static constexpr const char* kConfirmCaption = "确认";
  static constexpr const char* kQuitCaption = "关闭游戏";

  Handle<ui::Label> messageText;
  Handle<ui::Label> yesText, noText;
  Handle<ui::Button> yesButton, noButton;
  Handle<DialogMasks> mask;
  // The once-a-day box (shown or hidden as a whole) and its toggle: ticked means "not again today".
  Handle<GameObject> doNotShowAgainToggleGroup;
  Handle<ui::Toggle> doNotShowAgainToggle;
  std::string yesURL;
  Handle<Component> target;
  std::string preferKey;
  std::function<void(bool)> click;
  bool gameEnd = false;

  // The dialog over the canvas (above the mask): a card with the message, the once-a-day box and two buttons;
  // hidden until shown.
  static ErrorDialog& Build(GameObject& canvas, DialogMasks& mask);

  // Ignored once gameEnd is set. A button shows only when its caption is not empty; the message is centred unless
  // an alignment is given.
  void Show(std::string_view text, std::string_view yes, std::string_view no, std::function<void(bool)> callback,
            std::string_view yesURL = {}, std::optional<ui::HorizontalAlignment> alignment = std::nullopt);
  // The two buttons' handlers.
  void OnClickYes();
  void OnClickNo();
  void MarkAsGameEnd() { gameEnd = true; }
  // Ties the open dialog to a component: once that is no longer active and enabled, the dialog closes as "no".
  void SetTarget(Component* component) { target = component; }
  // Called after Show: unticks the once-a-day box and shows it; closing with it ticked stores today under the key.
  void DisplayDoNotShowAgainToday(std::string_view playerPrefKey);
  // False when the box was ticked today (by day of the month, local time, else UTC) under the key.
  static bool ShouldShowAgain(std::string_view playerPrefKey);
  static int TodayDayOfMonth();

  bool IsValid() override { return true; }
  Routine DisplayErrorToUser(std::int32_t errCode, std::string message, ErrorConsequence consequence,
                             OutResult* outResult = nullptr) override;

protected:
  void Awake() override;
  void OnEnable() override;
  void LateUpdate() override;
  void OnDisable() override;

private:
  static constexpr float kButtonOffset = 200;
  static void SetCaption(ui::Button* button, ui::Label* label, std::string_view caption);
  void LayoutButtons(bool yes, bool no);

  Connection yesClick_;
  Connection noClick_;
  OverlayToken maskRequest_;
  // Counts Show calls, so a waiting DisplayErrorToUser knows whether the dialog still shows its content.
  std::uint64_t showSerial_ = 0;
};

} // namespace qb
