/*
 * Builds one waiting-room seat and redraws it from a player record. Build creates the children
 * once, with the badges hidden; SyncWithPlayerInfo then switches them on or off and refills
 * avatar, name and playerID, while SyncAsDisabled hides the whole seat. Taps arrive in
 * OnPointerClick and are passed on to the parent view. Selection is held in isOn and shown by the
 * background colour. The kick mark doubles as state: its visibility decides whether a tap also
 * asks for a kick.
 */
#include "lobby/ReadyListNode.h"

#include "room/wire/AvatarRepresent.h"
#include "content/AvatarUI.h"
#include "engine/core/GameObject.h"
#include "engine/ui/RichTextEscape.h"
#include "engine/ui/Theme.h"
#include "engine/ui/UiFactory.h"
#include "lobby/PanelButton.h"
#include "lobby/ReadyListRules.h"
#include "lobby/ReadyListView.h"
#include "room/UserProperties.h"
#include "shell/UtilExtensions.h"

namespace qb {

using namespace qb::ui;

namespace {

constexpr Vector2 kSeatSize{230, 320};
constexpr Color kSelfTint = Color::FromHex(0xFFF1D6FF);
constexpr Color kKickRed = Color::FromHex(0xFF4365FF);

GameObject& Badge(GameObject& seat, const char* name, const char* text, Vector2 anchor, Vector2 position, Vector2 size,
                  Color color, Color ink = theme::kInkOnPrimary) {
  // Half the height as the radius gives the badge fully round ends.
  ui::Image& badge = UiFactory::CreatePanel(seat, name, color, size.y / 2, anchor, position, size);
  UiFactory::CreateLabel(badge.gameObject(), "Text", text, theme::kFontSmall, ink).SetFontWeight(FontWeight::Bold);
  badge.gameObject().SetActive(false);
  return badge.gameObject();
}

} // namespace

ReadyListNode& ReadyListNode::Build(GameObject& parent, std::string name, Vector2 position, ReadyListView& view) {
  GameObject& object = UiFactory::CreateObject(parent, std::move(name), {0.5f, 1}, position, kSeatSize);
  ReadyListNode& node = object.AddComponent<ReadyListNode>();
  node.parentView = &view;
  node.normalBGColor = theme::kSurfaceSunken;
  node.selfBGColor = kSelfTint;
  node.normalNameTextColor = theme::kInk;

  Button& tap = PanelButton(object, "Seat", node.normalBGColor, theme::kRadius, {0.5f, 0.5f}, {0, 0}, kSeatSize);
  node.background = tap.gameObject().GetComponent<ui::Image>();
  // The handler captures the node by reference, so the connection is kept in the node's own
  // clicks_.
  node.clicks_.push_back(tap.onClick.Connect([&node] { node.OnPointerClick(); }));

  node.head = &AvatarUI::Create(object, "Avatar", {0.5f, 1}, {0, -130}, {150, 250});
  GameObject& unknown = UiFactory::CreateObject(object, "Unknown", {0.5f, 1}, {0, -130}, {150, 150});
  UiFactory::CreateLabel(unknown, "Text", "?", theme::kFontTitle * 1.4f, theme::kInkMuted).SetFontWeight(FontWeight::Bold);
  node.unknownMark = &unknown;
  GameObject& nameHolder = UiFactory::CreateObject(object, "Name", {0.5f, 0}, {0, 32}, {220, 50});
  node.nameText = &UiFactory::CreateLabel(nameHolder, "Text", "", theme::kFontSmall, theme::kInk);

  node.ownerIcon = &Badge(object, "Owner", "房主", {0, 1}, {48, -26}, {84, 40}, theme::kAccent);
  node.isMeIcon = &Badge(object, "Me", "我", {1, 1}, {-30, -26}, {44, 40}, theme::kPrimary);
  node.readyIcon = &Badge(object, "Ready", "已准备", {0.5f, 0}, {0, 84}, {130, 40}, theme::kSuccess);
  ui::Image& red = UiFactory::CreatePanel(object, "KickRed", kKickRed, theme::kRadius, {0.5f, 0.5f}, {0, 0}, kSeatSize);
  red.color.a = 0.18f;
  // The tint covers the whole seat, so it must not take touches, or taps would stop reaching the
  // Seat button.
  red.raycastTarget = false;
  red.gameObject().SetActive(false);
  node.kickRed = &red.gameObject();
  // Sits in the same corner as the "me" mark; SyncWithPlayerInfo never shows both, because the
  // kick mark requires !isMe.
  node.kickIcon = &Badge(object, "Kick", "踢", {1, 1}, {-30, -26}, {52, 52}, kKickRed);
  return node;
}

void ReadyListNode::SyncWithPlayerInfo(const RoomPlayerRecord* player, bool isLeader, bool isMe, bool isInKickMode) {
  gameObject().SetActive(true);
  // Passing isOn back in keeps the selection but reapplies the background and notifies the parent,
  // so OnViewUserDetailChanged must not refill seats, or the two could call each other without
  // end.
  OnToggleValueChanged(isOn);
  auto show = [](Handle<GameObject>& icon, bool on) {
    if (GameObject* object = icon.Get()) object->SetActive(on);
  };
  if (!player) {
    // Without an id, a tap on an open seat can select it but never kick.
    playerID.clear();
    head->Setup(AvatarRepresent());
    head->SetGrayscale(false);
    if (ui::Label* label = nameText.Get()) label->SetText("");
    show(ownerIcon, false);
    show(kickIcon, false);
    show(kickRed, false);
    show(readyIcon, false);
    show(isMeIcon, false);
    show(unknownMark, true);
    return;
  }
  playerID = player->id;
  UserProperties profile;
  UtilExtensions::TryConvertJson(player->customProfile, profile);
  head->Setup(AvatarRepresent(profile.appearanceBase64));
  // Network states 0 and 2 both count as away, which greys the avatar and prefixes the name.
  const bool away = player->commonNetworkState == 0 || player->commonNetworkState == 2;
  head->SetGrayscale(away);
  if (ui::Label* label = nameText.Get()) {
    // Only the player's name is escaped, so markup typed into it shows as plain text.
    label->SetText((away ? std::string("[离开] ") : std::string()) + EscapeRichText(player->name));
    label->color = CreditColor(profile.credit, normalNameTextColor);
  }
  show(ownerIcon, isLeader);
  show(kickIcon, isInKickMode && !isMe);
  show(kickRed, isInKickMode && !isMe);
  show(unknownMark, false);
  show(readyIcon, UtilExtensions::IsReady(*player));
  show(isMeIcon, isMe);
}

void ReadyListNode::SyncAsDisabled() {
  playerID.clear();
  gameObject().SetActive(false);
}

void ReadyListNode::OnToggleValueChanged(bool value) {
  isOn = value;
  if (ui::Image* bg = background.Get()) bg->color = value ? selfBGColor : normalBGColor;
  if (parentView) parentView->OnViewUserDetailChanged();
}

void ReadyListNode::OnPointerClick() {
  if (!gameObject().activeInHierarchy() || !parentView) return;
  // Selection is toggled whether or not the tap kicks. The kick needs both a visible mark and a
  // player id.
  parentView->ToggleSeat(*this);
  const GameObject* kick = kickIcon.Get();
  if (kick && kick->activeSelf() && !playerID.empty()) parentView->OnKickHeadClicked(playerID);
}

} // namespace qb
