// The search dialog.
#include "lobby/SearchRoomView.h"

#include "engine/core/GameObject.h"
#include "engine/routine/Routine.h"
#include "engine/ui/Image.h"
#include "engine/ui/Button.h"
#include "engine/ui/CanvasGroup.h"
#include "engine/ui/Label.h"
#include "engine/ui/Theme.h"
#include "engine/ui/UiFactory.h"
#include "lobby/RoomListView.h"
#include "room/UserInfo.h"
#include "shell/SimpleAlertView.h"

#include <algorithm>
#include <cctype>
#include <memory>

namespace qb {

using namespace qb::ui;

// Takes a typed room number through screening and passes it to the room list to join. OnConfirm
// rejects blank input and starts FilterWorldAddEditingWord, which waits for the screening and then
// either shows the reason for a refusal or calls back into RoomListView::TryJoinRoom. isSending
// spans the wait and blocks a second confirm. Build stores the list, which both joining and
// closing depend on; the mask is set separately and is looked up on each enable and disable.
SearchRoomView& SearchRoomView::Build(GameObject& canvas, RoomListView& list) {
  GameObject& object = UiFactory::CreateStretched(canvas, "SearchRoomView");
  SearchRoomView& view = object.AddComponent<SearchRoomView>();
  view.canvasGroup = &object.AddComponent<CanvasGroup>();
  view.view = &list;
  ui::Image& card =
      UiFactory::CreatePanel(object, "Card", theme::kSurface, theme::kRadiusLarge, {0.5f, 0.5f}, {0, 200}, {900, 560});
  GameObject& title = UiFactory::CreateObject(card.gameObject(), "Title", {0.5f, 1}, {0, -90}, {800, 90});
  UiFactory::CreateLabel(title, "Text", "搜索房间", theme::kFontHeading, theme::kInk).SetFontWeight(FontWeight::Bold);
  view.input = &UiFactory::CreateInputField(card.gameObject(), "Input", "请输入房间号", {0.5f, 0.5f}, {0, 20},
                                            {760, theme::kControlHeight});
  Button& confirm = UiFactory::CreateButton(card.gameObject(), "Confirm", "确认", {0.5f, 0}, {170, 110},
                                            {320, theme::kControlHeight}, theme::kPrimary);
  Button& cancel = UiFactory::CreateButton(card.gameObject(), "Cancel", "取消", {0.5f, 0}, {-170, 110},
                                           {320, theme::kControlHeight}, theme::kSecondary);
  view.clicks_.push_back(confirm.onClick.Connect([&view] { view.OnConfirm(); }));
  view.clicks_.push_back(cancel.onClick.Connect([&view] { view.OnCancelClick(); }));
  object.SetActive(false);
  return view;
}

void SearchRoomView::OnEnable() {
  if (DialogMasks* m = mask.Get()) m->RequireMask(&gameObject());
  // Whatever was typed at an earlier opening is replaced by cacheRoomID, even when that is empty,
  // and change listeners are not called.
  if (ui::InputField* field = input.Get()) field->SetTextWithoutNotify(cacheRoomID);
}

void SearchRoomView::OnDisable() {
  if (DialogMasks* m = mask.Get()) m->ReleaseMask(&gameObject());
}

void SearchRoomView::OnConfirm() {
  // One check at a time: a second tap while one runs would start a second join.
  if (isSending) return;
  const std::string text = input.Get() ? input.Get()->text() : std::string();
  // all_of is true for an empty range, so this also catches an empty text or a lost input field.
  // The unsigned char matters: isspace is undefined for the negative values that bytes of
  // non-ASCII text can have as plain char.
  if (std::all_of(text.begin(), text.end(), [](unsigned char c) { return std::isspace(c) != 0; })) {
    SimpleAlertView::Show(2.0f, "请输入正确的房间号", false);
    return;
  }
  StartRoutine(FilterWorldAddEditingWord(text, [this](const std::string& roomID) {
    if (view) view->TryJoinRoom(roomID, "", 0);
  }));
}

void SearchRoomView::OnCancelClick() {
  if (isFadingOut || !gameObject().activeSelf()) return;
  // The fade runs as a routine of the list and not of the dialog it is hiding. Without a list the
  // dialog stays open.
  if (view) view->StartRoutine(FadeOut(0, kWindowFadeDuration, false));
}

// Both parameters are taken by value because the coroutine outlives the caller's local text and
// lambda while it waits.
Routine SearchRoomView::FilterWorldAddEditingWord(std::string msg, std::function<void(const std::string&)> cb) {
  isSending = true;
  Task<std::optional<std::string>> screening = TextScreening::Stopped(msg, UserInfo::zeltID, filterText, auditText);
  const std::optional<std::string> stopped = co_await std::move(screening);
  // Cleared before the result is handled, so a refused number can be corrected and confirmed again
  // right away.
  isSending = false;
  if (stopped) SimpleAlertView::Show(2.0f, *stopped, false);
  else if (cb) cb(msg);
}

} // namespace qb
