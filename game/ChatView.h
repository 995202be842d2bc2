// The room chat: a collapsible window of recycled text lines with an input and a send button, shown in the stages
// that allow chat. It shows other players' lines (never those of black-listed players) and the system lines the
// controller queues, counts unread lines while collapsed, screens the player's own line with the forbidden-word
// mask and then the audit before it sends it, keeps the input above the on-screen keyboard and refuses to send
// while the chat ban lasts. Lines from others are escaped, so no typed text can open a tag.
#pragma once

#include "engine/core/Connection.h"
#include "engine/core/Handle.h"
#include "engine/routine/RoutineHandle.h"
#include "engine/ui/Button.h"
#include "engine/ui/InputField.h"
#include "engine/ui/Label.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/ScrollRect.h"
#include "game/ClickText.h"
#include "shell/BlockRaycastRect.h"
#include "shell/FadeableView.h"

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace qb {

class ReportChatWindowView;

class ChatView : public FadeableView {
public:
  // The window's lowest position above the bottom edge, in canvas units.
  static constexpr float kWindowRestY = 60;
  static constexpr int kMaxUnread = 99;
  static constexpr float kSizeAnimation = 0.15f;

  Handle<BlockRaycastRect> scrollInteractable;
  Handle<ui::InputField> inputField;
  Handle<ui::ScrollRect> scroll;        // its content holds the line objects (a label and a ClickText each)
  Handle<ui::RectTransform> window;     // lifted above the soft keyboard
  Handle<ui::RectTransform> blueBG;     // its height is the collapsed or the expanded size
  Handle<GameObject> newMsgNode;
  Handle<ui::Label> buttonText;
  Handle<ui::Label> newMsgText;
  Handle<GameObject> roomID;
  Handle<ui::Label> roomIDText;
  Handle<ui::Button> confirmBt;
  Handle<ui::Label> expandText; // the expand button's caption: "展开" or "收起"
  std::int32_t newMsgCount = 0;
  float normalSize = 96;
  float expandedSize = 800;
  bool isExpanded = false;
  static inline bool fullSize = false;
  static inline std::int32_t androidHeight = 0;
  bool isSending = false;
  std::vector<Handle<ui::Label>> dirtyTexts;

  // The on-screen keyboard, where the platform has one (unset on the desktop): whether it is shown, and the height
  // it hides in pixels (screen height minus the visible frame), or nothing when the platform cannot tell.
  std::function<bool()> keyboardVisible;
  std::function<std::optional<std::int32_t>()> keyboardProbe;
  // Pixels per canvas unit of the keyboard's height (the canvas scale).
  float pixelsPerUnit = 1;

  // The line objects the content holds and recycles.
  static constexpr int kLineCount = 30;

  // The chat at the bottom of `canvas`, inactive; a tap on a sender's name opens `reportWindow`.
  static ChatView& Build(GameObject& canvas, ui::EventSystem& input, ReportChatWindowView& reportWindow);

  // Another player's line, or the player's own after sending.
  void OnNewMessageArrival(const std::string& userID, const std::string& message);
  void AddSystemMessage(const std::string& message);
  // Empties the chat (when leaving a game).
  void ClearChats();
  // The send button's action; also run by the input's submit.
  void OnSendButtonClicked();
  void OnExpandButtonClicked();

  Routine FadeOut(float delay, float duration, bool disableEventSystem) override;
  Routine OnAboutToFadeInt(const GameStateJson& state) override;

  // The line texts.
  static std::string PlayerLine(std::string_view senderName, std::string_view text);
  static std::string SystemLine(std::string_view text);
  // Whether the ban that ends at `chatForbidden` (s since 1970) lasts at `now` (s since 1970).
  static bool ChatBanned(std::int64_t now, std::int64_t chatForbidden) { return now < chatForbidden; }
  // The keyboard's height in pixels: measured through `probe` until one measure reaches 201 pixels, then fixed for
  // the life of the program; a probe that cannot tell fixes it at 0.
  static std::int32_t KeyboardHeight(const std::function<std::optional<std::int32_t>()>& probe);
  // Lays the active lines out top-down in the content and sizes it.
  void RebuildLayout();

  // The line objects, in content order (oldest first).
  std::vector<ui::Label*> Lines() const;

protected:
  void OnEnable() override;
  void OnDisable() override;
  void Update() override;
  void LateUpdate() override;

private:
  Routine CheckAndSend(std::string sender, std::string text);
  // The oldest line object, moved to the end of the content and activated.
  ui::Label* RecycleOldest();
  void AnimateSize(float height);
  void ScrollTo(float position);
  std::int64_t Now() const;

  Connection submit_;
  std::vector<Connection> links_;
  RoutineHandle sending_;
};

// Sets the chat's collapsed height from the root canvas's height, whenever the canvas changes size.
class ChatViewSize : public Component {
public:
  Handle<ui::RectTransform> rootCanvas;
  Handle<ui::RectTransform> chatWindowHeight;
  Handle<ChatView> normalSize;
  float standardScreenHeight = 2160;
  float standardSize = 168;

  static float Height(float canvasHeight, float standardScreenHeight, float standardSize) {
    return canvasHeight - standardScreenHeight + standardSize;
  }

protected:
  void LateUpdate() override;

private:
  float lastHeight_ = -1;
};

} // namespace qb
