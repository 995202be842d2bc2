// The start menu: the ways to the room list, the friends window and the appearance window, the forum and the
// players' chat group, the badge of pending friend requests, the agreement line (tick box and links) that every
// way but the two community links requires, and the user agreement and age tips. The start-up hides the ways and
// shows its status line here until the game is ready.
#pragma once

#include "content/WorkShopView.h"
#include "engine/core/Component.h"
#include "engine/core/Connection.h"
#include "engine/core/GameObject.h"
#include "engine/core/Handle.h"
#include "engine/ui/Button.h"
#include "engine/ui/CanvasGroup.h"
#include "engine/ui/Image.h"
#include "engine/ui/Label.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/Toggle.h"

#include <string>
#include <vector>

namespace qb {

class AgeTipsWindow;
class AgreementWindows;
class DialogMasks;
class UIViewTransitionManager;
class WorkShopView;

class StartMenuView : public Component {
public:
  static constexpr const char* kAgreedKey = "agreed";
  static constexpr int kMaxBadgeCount = 99;

  UIViewTransitionManager* transitionManager = nullptr;
  Handle<ui::CanvasGroup> privacyCanvasGroup;
  Handle<ui::RectTransform> privacyRectTransform;
  Handle<ui::Toggle> privacyToggle;
  Handle<ui::Image> toggleGlow;
  Handle<ui::Button> startButton;
  Handle<GameObject> friendRequestNote;
  Handle<ui::Label> friendRequestNoteCountText;
  Handle<WorkShopView> workShopView; // the word workshop
  // The entries the start-up hides until the game is ready, and the status line it shows meanwhile (both driven by
  // the game controller).
  std::vector<Handle<GameObject>> entryButtons;
  Handle<GameObject> launchingTextRoot;
  Handle<ui::Label> launchingText;

  // The menu as a panel of `canvas` (hidden when `active` is false), with its windows laid out over everything
  // later by the caller: the user agreement and the age tips.
  static StartMenuView& Build(GameObject& canvas, UIViewTransitionManager& manager, AgreementWindows& agreement,
                              AgeTipsWindow& ageTips, WorkShopView& workShop);

  // True (storing "agreed" = 1) when the box is ticked; else shakes the agreement line and answers false.
  bool ForceUserPrivacyAgreement();
  void OnStartGameClicked();
  void OnShowFriendListClicked();
  void OnShowAppearanceButtonClicked();
  void OnWorkShopClicked();
  void OpenBbs();
  void JoinQQGroup();

  // The badge's number for a count of pending requests, or "" when the badge is hidden.
  static std::string BadgeText(int pendingRequests);

protected:
  void Awake() override;
  void OnEnable() override;
  void Update() override;
  void OnDisable() override;

private:
  void RefreshAgreementLine();
  std::vector<Connection> links_;
};

} // namespace qb
