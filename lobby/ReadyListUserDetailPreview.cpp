/*
 * Fills one reusable player card from a room record and moves it to the selected seat, fading it
 * in and out. The list view passes the record and the position; the card parses the profile text
 * inside it, colours and fills its labels, then activates itself, which starts the fade-in.
 * Closing runs the other way: the tracked id is cleared, the seats are deselected and a routine
 * fades the card before deactivating it. Moves, fades and that routine can overlap, so showing and
 * closing both stop what is running first.
 */
#include "lobby/ReadyListUserDetailPreview.h"

#include "room/wire/AvatarRepresent.h"
#include "content/AvatarUI.h"
#include "engine/core/GameObject.h"
#include "engine/routine/Routine.h"
#include "engine/routine/Waits.h"
#include "engine/tween/Tweens.h"
#include "engine/ui/Image.h"
#include "engine/ui/RichTextEscape.h"
#include "engine/ui/Theme.h"
#include "engine/ui/UiFactory.h"
#include "engine/ui/UiTweens.h"
#include "lobby/ReadyListRules.h"
#include "lobby/ReadyListView.h"
#include "room/NetworkManager.h"
#include "room/UserProperties.h"
#include "shell/GlobalStringBuilder.h"
#include "shell/UtilExtensions.h"

#include <algorithm>
#include <cstdint>

namespace qb {

using namespace qb::ui;

namespace {

constexpr Vector2 kCardSize{480, 620};
constexpr Vector2 kPointerSize{44, 72};

// A pointer at one side of the card, pointing out of it.
RectTransform& Pointer(GameObject& card, const char* name, float side) {
  // The centre lies 44 / 2 - 6 = 16 units outside the card's edge, so the 44-wide pointer overlaps
  // the card by 6 and no gap shows between them.
  GameObject& object = UiFactory::CreateObject(card, name, {side, 0.5f}, {side == 0 ? -kPointerSize.x / 2 + 6 : kPointerSize.x / 2 - 6, 0}, kPointerSize);
  UiFactory::CreateLabel(object, "Text", side == 0 ? "◀" : "▶", 56, theme::kSurface);
  object.SetActive(false);
  return UiFactory::Rect(object);
}

Label& Row(GameObject& card, const char* name, const char* caption, float y) {
  // On the 480-wide card the caption spans 30 to 210 from the left and the value, centred 150 from
  // the right edge, spans 210 to 450, so the two columns meet without overlapping.
  GameObject& captionHolder = UiFactory::CreateObject(card, std::string(name) + "Caption", {0, 1}, {120, y}, {180, 50});
  UiFactory::CreateLabel(captionHolder, "Text", caption, theme::kFontSmall, theme::kInkMuted);
  GameObject& value = UiFactory::CreateObject(card, name, {1, 1}, {-150, y}, {240, 50});
  Label& label = UiFactory::CreateLabel(value, "Text", "", theme::kFontCaption, theme::kInk);
  label.SetFontWeight(FontWeight::Bold);
  return label;
}

} // namespace

ReadyListUserDetailPreview& ReadyListUserDetailPreview::Build(GameObject& parent, float y, ReadyListView& view) {
  ui::Image& card = UiFactory::CreatePanel(parent, "UserDetail", theme::kSurface, theme::kRadiusLarge, {0.5f, 1}, {0, y},
                                           kCardSize);
  GameObject& object = card.gameObject();
  ReadyListUserDetailPreview& detail = object.AddComponent<ReadyListUserDetailPreview>();
  detail.listView = &view;
  detail.group = &object.AddComponent<CanvasGroup>();
  detail.thisTransform = &UiFactory::Rect(object);
  detail.leftPointerTransform = &Pointer(object, "LeftPointer", 0);
  detail.rightPointerTransform = &Pointer(object, "RightPointer", 1);

  detail.avatarUI = &AvatarUI::Create(object, "Avatar", {0.5f, 1}, {0, -160}, {150, 250});
  GameObject& name = UiFactory::CreateObject(object, "Name", {0.5f, 1}, {0, -325}, {kCardSize.x - 40, 56});
  detail.nameText = &UiFactory::CreateLabel(name, "Text", "", theme::kFontBody, theme::kInk);
  detail.nameText->SetFontWeight(FontWeight::Bold);
  detail.creditText = &Row(object, "Credit", "信誉分", -390);
  detail.likeNumberText = &Row(object, "Likes", "获赞", -440);
  detail.isFriendText = &Row(object, "Relation", "关系", -490);

  Button& request = UiFactory::CreateButton(object, "FriendRequest", "加为好友", {0.5f, 0}, {0, 56}, {300, 80},
                                            theme::kPrimary);
  detail.friendRequestBtn = &request;
  detail.clicks_.push_back(request.onClick.Connect([&detail] { detail.OnFriendRequestClicked(); }));
  Button& close = UiFactory::CreateButton(object, "Close", "×", {1, 1}, {-44, -44}, {64, 64}, theme::kSurfaceSunken);
  detail.clicks_.push_back(close.onClick.Connect([&detail] { detail.OnCloseButtonClicked(); }));
  object.SetActive(false);
  return detail;
}

// Completed, so a card stopped in the middle of a move or a fade is left where it was going.
void ReadyListUserDetailPreview::StopTweens() {
  if (thisTransform) tween::KillTweensOf(thisTransform, true);
  for (RectTransform* pointer : {leftPointerTransform, rightPointerTransform})
    if (pointer) tween::KillTweensOf(pointer, true);
  if (CanvasGroup* canvas = group.Get()) tween::KillTweensOf(canvas, true);
}

void ReadyListUserDetailPreview::SetData(const RoomPlayerRecord& playerInfo, float xPos, float yPosOfPoint,
                                         bool yPosAtLeft) {
  tracking_ = playerInfo.id;
  StopTweens();
  // A card closing is shown again.
  StopAllRoutines();
  // A card that is already active gets no OnEnable call from the SetActive below, so what a
  // cut-off fade-out left behind is undone here: no input and, since its tween was completed,
  // alpha 0.
  if (CanvasGroup* canvas = group.Get(); canvas && gameObject().activeSelf()) {
    canvas->interactable = true;
    canvas->alpha = 1;
  }
  RectTransform* shown = yPosAtLeft ? leftPointerTransform : rightPointerTransform;
  RectTransform* hidden = yPosAtLeft ? rightPointerTransform : leftPointerTransform;
  if (hidden) hidden->gameObject().SetActive(false);
  if (shown) {
    shown->gameObject().SetActive(true);
    DOAnchorPosY(*shown, yPosOfPoint, kMoveTime);
  }
  if (thisTransform) DOAnchorPosX(*thisTransform, xPos, kMoveTime);

  UserProperties profile;
  UtilExtensions::TryConvertJson(playerInfo.customProfile, profile);
  if (avatarUI) {
    avatarUI->Setup(AvatarRepresent(profile.appearanceBase64));
    avatarUI->SetCity(profile.city.value_or(""));
  }
  if (Label* name = nameText.Get()) {
    // The colour is taken once, before the first tint. Read again for a later player, it would be
    // the previous player's credit colour.
    if (!originalNameTextColor) originalNameTextColor = name->color;
    name->SetText(EscapeRichText(playerInfo.name));
    name->color = CreditColor(profile.credit, *originalNameTextColor);
  }
  if (Label* credit = creditText.Get()) {
    credit->SetText(std::to_string(profile.credit));
    credit->color = CreditColor(profile.credit, originalNameTextColor.value_or(theme::kInk));
  }
  // The count is limited before the cast: 3,000,000,000 likes show as 2147483647, where a bare
  // cast to int would turn negative.
  if (Label* likes = likeNumberText.Get())
    GlobalStringBuilder::ToStringDirectly(*likes, static_cast<int>(std::min<std::uint64_t>(profile.likes, INT32_MAX)),
                                          true);
  // The room player id is the store user id the server vouches for; the profile's own "id" is the player's word.
  const bool friendOf = NetworkManager::HasFriend(playerInfo.id);
  const bool me = NetworkManager::IsMe(playerInfo);
  if (Label* relation = isFriendText.Get()) relation->SetText(friendOf ? "好友" : me ? "自己" : "陌生人");
  if (Button* request = friendRequestBtn.Get()) request->interactable = !friendOf && !me;
  // Activation comes last so that the fade-in from OnEnable starts on a card that is already
  // filled.
  gameObject().SetActive(true);
}

void ReadyListUserDetailPreview::OnEnable() {
  if (CanvasGroup* canvas = group.Get()) {
    canvas->interactable = true;
    canvas->alpha = 0;
    DOFade(*canvas, 1, kFadeInTime);
  }
}

// Reached at the end of a fade-out and also when the list view deactivates the card directly, so
// both ways leave no tracked id behind.
void ReadyListUserDetailPreview::OnDisable() {
  tracking_.clear();
  StopTweens();
  StopAllRoutines();
}

void ReadyListUserDetailPreview::OnCloseButtonClicked() {
  // Cleared before the seats are, and before the fade has ended: the list view closes the card
  // only while an id is tracked, so it does not start a second close.
  tracking_.clear();
  // The seat is deselected too, so that the next redraw does not bring the card back.
  if (listView) listView->ClearSeatSelection();
  if (!gameObject().activeInHierarchy()) return;
  StopAllRoutines();
  StartRoutine(FadeOut());
}

// Input is off during the fade, so a second click cannot land on a card that is going. The
// deactivation must stay last, because OnDisable stops the card's routines, this one included.
Routine ReadyListUserDetailPreview::FadeOut() {
  StopTweens();
  if (CanvasGroup* canvas = group.Get()) {
    canvas->interactable = false;
    co_await DOFade(*canvas, 0, kFadeOutTime);
  }
  gameObject().SetActive(false);
}

// The request goes first because closing clears the id. It runs as a routine of the list view with
// its own copy of the id, so stopping the card's routines does not end it.
void ReadyListUserDetailPreview::OnFriendRequestClicked() {
  if (!tracking_.empty() && listView) listView->AddFriend(tracking_);
  OnCloseButtonClicked();
}

} // namespace qb
