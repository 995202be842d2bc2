// The room chat.
#include "game/ChatView.h"

#include "engine/core/Engine.h"
#include "engine/core/GameObject.h"
#include "engine/core/Log.h"
#include "engine/routine/Routine.h"
#include "engine/routine/Waits.h"
#include "engine/tween/Tweens.h"
#include "engine/ui/RichTextEscape.h"
#include "engine/ui/UiFactory.h"
#include "online/TcbData.h"
#include "online/TcbUtil.h"
#include "online/WordFilter.h"
#include "room/NetworkManager.h"
#include "room/UserInfo.h"
#include "shell/SimpleAlertView.h"

#include <algorithm>
#include <cmath>
#include <memory>

namespace qb {

namespace {
// Shows chat lines in a fixed set of label objects: each new message takes over the oldest one,
// which moves to the end of the content. A player's line stays transparent until LateUpdate has
// laid it out, while a system line is laid out at once. Sending runs from OnSendButtonClicked into
// CheckAndSend, which masks the text, has it audited, then sends it and shows it locally. Update
// keeps the window above the keyboard and the send button in step with the chat ban, and OnDisable
// ends whatever is still running.
constexpr std::int32_t kFixedKeyboardHeight = 201; // from this measure on the keyboard height is known
constexpr float kLineSpacing = 8;
} // namespace

// Only the name and the text go through the escape; the tags around them are written raw and so
// take effect. The name Ann with the text hi reads as [Ann]: hi, with the bracketed part coloured.
std::string ChatView::PlayerLine(std::string_view senderName, std::string_view text) {
  std::string line = "<color=#7AEBFF>[<link=\"n\">";
  ui::AppendEscapedRichText(line, senderName);
  line += "</link>]</color>: ";
  ui::AppendEscapedRichText(line, text);
  return line;
}

std::string ChatView::SystemLine(std::string_view text) {
  std::string line = "<color=#FABB27>[系统提示]:";
  ui::AppendEscapedRichText(line, text);
  line += "</color>";
  return line;
}

// Both statics are shared by all chat views. Measures of 0, 150 and 780 are each returned as they
// come; 780 reaches the limit, so later calls return it without running the probe.
std::int32_t ChatView::KeyboardHeight(const std::function<std::optional<std::int32_t>()>& probe) {
  if (fullSize) return androidHeight;
  const std::optional<std::int32_t> measured = probe ? probe() : std::nullopt;
  if (!measured) {
    log::Error("The keyboard height could not be measured; the chat stays at its resting height");
    fullSize = true;
    androidHeight = 0;
    return 0;
  }
  androidHeight = *measured;
  if (androidHeight >= kFixedKeyboardHeight) fullSize = true;
  return androidHeight;
}

std::int64_t ChatView::Now() const { return TcbUtil::GetTimeStamp(Engine::Current().UtcNow()); }

// Inactive children are included. RecycleOldest relies on this to find lines that are still unused
// or that ClearChats has hidden.
std::vector<ui::Label*> ChatView::Lines() const {
  std::vector<ui::Label*> lines;
  ui::ScrollRect* view = scroll.Get();
  ui::RectTransform* content = view ? view->content.Get() : nullptr;
  if (!content) return lines;
  GameObject& holder = content->gameObject();
  for (std::size_t i = 0; i < holder.childCount(); ++i)
    if (ui::Label* label = holder.GetChild(i).GetComponent<ui::Label>()) lines.push_back(label);
  return lines;
}

// Child order is age order, so the first label is the oldest and moving it last makes it the
// newest. With 30 line objects, the 31st message overwrites the first. Returns null when the
// content holds no label, and callers then drop the message.
ui::Label* ChatView::RecycleOldest() {
  std::vector<ui::Label*> lines = Lines();
  if (lines.empty()) return nullptr;
  ui::Label* line = lines.front();
  line->gameObject().SetAsLastSibling();
  line->gameObject().SetActive(true);
  return line;
}

void ChatView::OnNewMessageArrival(const std::string& userID, const std::string& message) {
  const std::vector<std::string>& blackList = TcbData::myPlayerData.BlackList;
  if (std::find(blackList.begin(), blackList.end(), userID) != blackList.end()) return;
  ui::Label* line = RecycleOldest();
  if (!line) return;
  const std::string name = UserInfo::GetPlayerName(userID);
  line->SetText(PlayerLine(name, message));
  if (ClickText* click = line->gameObject().GetComponent<ClickText>()) {
    click->zeltId = userID;
    click->name = name;
  }
  const bool mine = NetworkManager::IsMe(userID);
  // The player's own lines are not unread, and an expanded window already shows the new ones.
  if (!isExpanded && !mine) {
    newMsgCount = std::min(newMsgCount + 1, kMaxUnread);
    if (GameObject* badge = newMsgNode.Get()) badge->SetActive(newMsgCount > 0);
    if (ui::Label* count = newMsgText.Get()) count->SetText(std::to_string(newMsgCount));
  }
  ScrollTo(0);
  // The label has its new text but still its old place and height. It stays transparent until
  // LateUpdate has the layout rebuilt, so it is not drawn in the wrong spot.
  line->color.a = 0;
  dirtyTexts.push_back(line);
}

void ChatView::AddSystemMessage(const std::string& message) {
  ui::Label* line = RecycleOldest();
  if (!line) return;
  line->SetText(SystemLine(message));
  // The recycled label may still be transparent from a player line that LateUpdate has not yet
  // revealed.
  line->color.a = 1;
  if (ClickText* click = line->gameObject().GetComponent<ClickText>()) {
    // The object may have held a player's line before; without this a tap would still refer to
    // that sender.
    click->zeltId.clear();
    click->name.clear();
  }
  RebuildLayout();
  ScrollTo(0);
}

void ChatView::ClearChats() {
  newMsgCount = 0;
  if (GameObject* badge = newMsgNode.Get()) badge->SetActive(false);
  // The objects are only hidden, not destroyed, so the next message can recycle them.
  for (ui::Label* line : Lines()) line->gameObject().SetActive(false);
  dirtyTexts.clear();
  RebuildLayout();
}

void ChatView::OnSendButtonClicked() {
  if (isSending) {
    SimpleAlertView::Show(1, "上一条消息正在发送中", false);
    return;
  }
  ui::InputField* input = inputField.Get();
  if (!input || input->text().empty()) return;
  std::shared_ptr<RoomPlayerRecord> me;
  if (!NetworkManager::TryGetMyPlayerInfo(me) || !me) return;
  if (ChatBanned(Now(), TcbData::myPlayerData.ChatForbidden)) return;
  // The field is emptied only after every check above has passed, so a refused press leaves the
  // typed text in place.
  std::string text = input->text();
  input->SetText("");
  sending_ = StartRoutine(CheckAndSend(me->id, std::move(text)));
}

Routine ChatView::CheckAndSend(std::string sender, std::string text) {
  isSending = true;
  // The callbacks share ownership of their results, so an answer that arrives after OnDisable has
  // stopped this routine still writes to live memory.
  auto masked = std::make_shared<std::optional<std::string>>();
  auto filtered = std::make_shared<bool>(false);
  {
    Routine filter = WordFilter::Filt(std::move(text), [masked, filtered](std::optional<std::string> result) {
      *masked = std::move(result);
      *filtered = true;
    });
    co_await std::move(filter);
  }
  while (!*filtered) co_await WaitForNextFrame();
  if (!*masked || (*masked)->empty()) {
    SimpleAlertView::Show(2, "无法使用屏蔽词过滤系统", false);
    isSending = false;
    co_return;
  }
  // -1 stands for no answer yet and keeps the loop below waiting; 0 lets the text through, and any
  // other code shows the reason instead.
  auto code = std::make_shared<std::int32_t>(-1);
  auto reason = std::make_shared<std::string>();
  {
    Routine check = WordCheck::Filt(**masked, UserInfo::zeltID, [code, reason](std::int32_t c, std::string m) {
      *code = c;
      *reason = std::move(m);
    });
    co_await std::move(check);
  }
  while (*code == -1) co_await WaitForNextFrame();
  if (*code == 0) {
    // The masked text is what goes out and what the player sees, never the text as typed.
    NetworkManager::SendChat(**masked);
    OnNewMessageArrival(sender, **masked);
  } else {
    SimpleAlertView::Show(2, *reason, false);
  }
  isSending = false;
}

void ChatView::OnExpandButtonClicked() {
  isExpanded = !isExpanded;
  if (isExpanded) {
    newMsgCount = 0;
    if (GameObject* badge = newMsgNode.Get()) badge->SetActive(false);
  }
  if (BlockRaycastRect* catcher = scrollInteractable.Get()) catcher->raycastTarget = isExpanded;
  if (ui::Label* caption = expandText.Get()) caption->SetText(isExpanded ? "收起" : "展开");
  ScrollTo(1);
  AnimateSize(isExpanded ? expandedSize : normalSize);
}

void ChatView::AnimateSize(float height) {
  ui::RectTransform* rect = blueBG.Get();
  if (!rect) return;
  // Ends a size animation still running from an earlier press; otherwise two tweens would write
  // the same height. The new one starts from the height reached so far.
  tween::KillTweensOf(rect);
  tween::To<float>(
      rect, [rect] { return rect->sizeDelta().y; },
      [rect](float h) { rect->SetSizeDelta({rect->sizeDelta().x, h}); }, height, kSizeAnimation);
}

void ChatView::ScrollTo(float position) {
  if (ui::ScrollRect* view = scroll.Get()) {
    view->StopMovement();
    view->SetVerticalNormalizedPosition(position);
  }
}

void ChatView::RebuildLayout() {
  ui::ScrollRect* view = scroll.Get();
  ui::RectTransform* content = view ? view->content.Get() : nullptr;
  if (!content) return;
  // Each line spans the content's width (anchored to its top edge) and is as tall as its wrapped text.
  float y = 0;
  // Two active lines of heights 30 and 50 land at 0 and -38, and the content becomes 96 tall,
  // since a gap of 8 also follows the last line.
  for (ui::Label* line : Lines()) {
    if (!line->gameObject().activeSelf()) continue;
    ui::RectTransform& rect = ui::UiFactory::Rect(line->gameObject());
    const float height = std::ceil(line->preferredHeight());
    rect.SetSizeDelta({0, height});
    rect.SetAnchoredPosition({0, -y});
    y += height + kLineSpacing;
  }
  content->SetSizeDelta({content->sizeDelta().x, y});
}

void ChatView::Update() {
  // The window rests above the keyboard while one is shown.
  const bool keyboard = keyboardVisible && keyboardVisible();
  std::string_view caption = "发送";
  float y = kWindowRestY;
  if (keyboard) {
    // A keyboard of 780 pixels at 2 pixels per unit lifts the window to 390; one of 100 pixels
    // would give 50, so the resting 60 is kept.
    y = std::max(static_cast<float>(KeyboardHeight(keyboardProbe)) / pixelsPerUnit, kWindowRestY);
    caption = "收回键盘";
  }
  if (ui::RectTransform* rect = window.Get(); rect && std::abs(rect->anchoredPosition().y - y) > 0.001f)
    rect->SetAnchoredPosition({rect->anchoredPosition().x, y});
  if (ui::Label* label = buttonText.Get(); label && label->text() != caption) label->SetText(caption);

  const bool banned = ChatBanned(Now(), TcbData::myPlayerData.ChatForbidden);
  if (ui::Button* button = confirmBt.Get(); button && button->interactable == banned) button->interactable = !banned;
}

void ChatView::LateUpdate() {
  if (dirtyTexts.empty()) return;
  // Runs once for all lines that arrived since the last pass, so several messages in one frame
  // cost a single layout.
  for (Handle<ui::Label>& handle : dirtyTexts)
    if (ui::Label* line = handle.Get()) line->color.a = 1;
  dirtyTexts.clear();
  RebuildLayout();
}

Routine ChatView::FadeOut(float delay, float duration, bool disableEventSystem) {
  if (isExpanded) {
    if (ui::InputField* input = inputField.Get()) input->DeactivateInputField();
    OnExpandButtonClicked();
    // Lets the collapse and the fade end together: a fade of 0.05 s first waits 0.1 s of the 0.15
    // s size animation. A longer fade needs no wait.
    if (duration <= kSizeAnimation) co_await WaitForSeconds(kSizeAnimation - duration);
  }
  Routine fade = FadeableView::FadeOut(delay, duration, disableEventSystem);
  co_await std::move(fade);
}

Routine ChatView::OnAboutToFadeInt(const GameStateJson&) {
  if (ui::InputField* input = inputField.Get()) input->SetText("");
  co_return;
}

void ChatView::OnEnable() {
  if (GameObject* element = roomID.Get()) element->SetActive(false);
  std::shared_ptr<RoomRecord> room;
  if (ui::Label* label = roomIDText.Get(); label && NetworkManager::TryGetCurrentRoom(room) && room)
    label->SetText(room->id);
  // Connected on each enable and released in OnDisable, so the two must stay paired.
  if (ui::InputField* input = inputField.Get())
    submit_ = input->onSubmit.Connect([this](const std::string&) { OnSendButtonClicked(); });
  RebuildLayout();
}

void ChatView::OnDisable() {
  dirtyTexts.clear();
  StopAllRoutines();
  // A stopped CheckAndSend never reaches its own reset; without this line every later press would
  // be refused as still sending.
  isSending = false;
  submit_.Disconnect();
}

void ChatViewSize::LateUpdate() {
  ui::RectTransform* canvas = rootCanvas.Get();
  ui::RectTransform* target = chatWindowHeight.Get();
  ChatView* chat = normalSize.Get();
  if (!canvas || !target || !chat) return;
  const float canvasHeight = canvas->size().y;
  // lastHeight_ starts at -1, so the first pass with a real canvas height applies the size.
  if (canvasHeight == lastHeight_) return;
  lastHeight_ = canvasHeight;
  // With the defaults, a canvas 2400 units high gives 2400 - 2160 + 168 = 408. The result also
  // goes into normalSize, so that a later collapse returns to it.
  const float height = Height(canvasHeight, standardScreenHeight, standardSize);
  target->SetSizeDelta({target->sizeDelta().x, height});
  chat->normalSize = height;
}

} // namespace qb
