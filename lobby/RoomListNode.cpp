// A room cell: filling it from a list entry, and its two buttons.
#include "lobby/RoomListNode.h"

#include "engine/core/GameObject.h"
#include "engine/routine/Routine.h"
#include "engine/ui/Image.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/Theme.h"
#include "engine/ui/UiFactory.h"
#include "lobby/PanelButton.h"
#include "lobby/RoomListView.h"
#include "room/DrawGameRoomCustomProperties.h"
#include "room/UserInfo.h"
#include "shell/SimpleAlertView.h"

#include <fmt/format.h>

#include <algorithm>

namespace qb {

using namespace qb::ui;

namespace {
// Builds one cell of the room list and refills it each time the list is redrawn. Build creates the
// child objects once and keeps handles to them; SyncRoomInfoV3 writes a room's data through those
// handles, so the same cell can show another room after a page turn. That call also stores roomID,
// isGaming, isFull and wordsCache, which the button handlers read later, so a press acts on the
// room last synced. Joining is passed to the RoomListView, and showing the dictionaries to the
// callback given with the room.
constexpr Vector2 kCellSize{960, 170};
constexpr Color kGamingTint = Color::FromHex(0xFFE9DFFF);
} // namespace

RoomListNode& RoomListNode::Build(GameObject& parent, std::string name, Vector2 position, RoomListView& view) {
  GameObject& object = UiFactory::CreateObject(parent, std::move(name), {0.5f, 1}, position, kCellSize);
  RoomListNode& node = object.AddComponent<RoomListNode>();
  // The view is held as a plain pointer, so it has to stay alive for as long as the cell can be
  // pressed.
  node.roomListView = &view;
  node.canvasGroup = &object.AddComponent<CanvasGroup>();
  node.background = theme::kSurfaceSunken;
  node.gamingBackground = kGamingTint;

  Button& self = PanelButton(object, "Cell", node.background, theme::kRadius, {0.5f, 0.5f}, {0, 0}, kCellSize);
  // This is the image on the button's own object; SyncRoomInfoV3 recolours it to mark a game in
  // progress.
  node.thisImage = self.gameObject().GetComponent<ui::Image>();
  // The handler refers to the node itself, and the connection is kept in that same node's clicks_.
  node.clicks_.push_back(self.onClick.Connect([&node] { node.OnSelfButtonClicked(); }));

  // The owner's avatar on the left.
  ui::Image& slot = UiFactory::CreatePanel(object, "AvatarBack", theme::kSurface, 65, {0, 0.5f}, {95, 0}, {130, 130});
  node.ownerAvatar = &AvatarUI::Create(slot.gameObject(), "Avatar", {0.5f, 0.5f}, {0, 0}, {74, 124});

  GameObject& number = UiFactory::CreateObject(object, "RoomName", {0, 0.5f}, {450, 32}, {520, 64});
  node.roomNameText = &UiFactory::CreateLabel(number, "Text", "", theme::kFontHeading, theme::kInk, HorizontalAlignment::Left);
  node.roomNameText->SetFontWeight(FontWeight::Bold);
  GameObject& dicts = UiFactory::CreateObject(object, "Dictionaries", {0, 0.5f}, {450, -38}, {520, 48});
  node.dictionaryNameText =
      &UiFactory::CreateLabel(dicts, "Text", "", theme::kFontCaption, theme::kInkMuted, HorizontalAlignment::Left);

  // The right-hand items are anchored to the cell's right edge, hence the negative x offsets.
  GameObject& capacity = UiFactory::CreateObject(object, "Capacity", {1, 0.5f}, {-250, 32}, {160, 64});
  node.roomCapacityText = &UiFactory::CreateLabel(capacity, "Text", "", theme::kFontHeading, theme::kInk);
  GameObject& timer = UiFactory::CreateObject(object, "Timer", {1, 0.5f}, {-250, -38}, {220, 48});
  node.roomTimerText = &UiFactory::CreateLabel(timer, "Text", "", theme::kFontCaption, theme::kInkMuted);

  Button& moreButton =
      UiFactory::CreateButton(object, "More", "词库", {1, 0.5f}, {-80, 0}, {120, 90}, theme::kSecondary);
  node.more = &moreButton;
  node.clicks_.push_back(moreButton.onClick.Connect([&node] { node.OnMoreButtonClicked(); }));

  // The cover over a room that is closing: it dims the cell but lets its buttons be pressed.
  ui::Image& cover = UiFactory::CreatePanel(object, "DisableCover", Color{0.2f, 0.2f, 0.25f, 0.35f}, theme::kRadius,
                                            {0.5f, 0.5f}, {0, 0}, kCellSize);
  cover.raycastTarget = false;
  node.disableCover = &cover.gameObject();
  cover.gameObject().SetActive(false);
  return node;
}

void RoomListNode::SyncRoomInfoV3(const RoomCellInfo& roomInfo, std::function<void(const std::string&)> cb) {
  roomID = roomInfo.roomId;
  const DrawGameRoomCustomProperties settings = DrawGameRoomCustomProperties::FromText(roomInfo.CustomProperties);
  isGaming = roomInfo.inBattle == 1;
  // With 8 players of 8 the room is full and OnSelfButtonClicked refuses it; with 7 of 8 the press
  // goes on to the join.
  isFull = roomInfo.maxPlayers == roomInfo.currentPlayers;
  if (ui::Label* t = roomNameText.Get()) t->SetText(roomInfo.roomId);
  std::string words = roomInfo.wordCollect;
  // Only the displayed copy is changed: "a#b" appears as "a b", while wordsCache keeps "a#b" for
  // the callback.
  std::replace(words.begin(), words.end(), '#', ' ');
  if (ui::Label* t = dictionaryNameText.Get()) t->SetText(words);
  wordsCache = roomInfo.wordCollect;
  if (ui::Label* t = roomCapacityText.Get()) t->SetText(fmt::format("{}/{}", roomInfo.currentPlayers, roomInfo.maxPlayers));
  // A room listed with no players counts as closing: the timer label says so, the cover appears,
  // and the gaming tint is withheld even when inBattle is 1.
  const bool open = roomInfo.currentPlayers > 0;
  if (ui::Label* t = roomTimerText.Get()) t->SetText(open ? fmt::format("{}", settings.paintTime) : "房间关闭中");
  if (GameObject* c = disableCover.Get()) c->SetActive(!open);
  if (ui::Image* image = thisImage.Get()) image->color = open && roomInfo.inBattle == 1 ? gamingBackground : background;
  if (AvatarUI* avatar = ownerAvatar.Get()) avatar->Setup(AvatarRepresent(UserInfo::GetPlayerNameAndIconSeed(roomInfo.owner).second));
  host = roomInfo.host;
  port = roomInfo.port;
  CB = std::move(cb);
}

void RoomListNode::OnSelfButtonClicked() {
  // This test comes first, so a room that is both full and in a game gives the in-game message.
  if (isGaming) {
    SimpleAlertView::Show(2.0f, "不能加入正在游戏中的房间", false);
    return;
  }
  if (isFull) {
    SimpleAlertView::Show(2.0f, "不能加入已经满员的房间", false);
    return;
  }
  // The room server seats a player only in a seat the cloud reserved for them, so the join asks the cloud for the
  // room by its number rather than connecting to the listed address directly.
  if (roomListView) roomListView->TryJoinRoom(roomID, "", 0);
}

void RoomListNode::OnMoreButtonClicked() {
  // Calling an empty std::function throws, so a press before the first sync is ignored.
  if (CB) CB(wordsCache);
}

} // namespace qb
