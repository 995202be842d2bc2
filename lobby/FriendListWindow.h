// The friends window, reached from the start menu: tabs for all friends, watched friends and incoming requests,
// a recycling list of rows (avatar, name, credit, presence, a way into a waiting friend's room), and a detail pane
// with the actions that fit the chosen row (delete with confirmation, mark and unmark, accept and reject). Friend
// events mark it dirty; the next frame redraws the pane, the visible rows and the request badge.
#pragma once

#include "engine/core/Component.h"
#include "engine/core/Connection.h"
#include "engine/core/Handle.h"
#include "engine/render/Color.h"
#include "engine/ui/RecyclingListCell.h"
#include "engine/ui/RecyclingListDataSource.h"
#include "online/FriendListContainer.h"
#include "online/FriendRequestData.h"

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace qb {

class AvatarUI;
class ConnectionCircle;
class ErrorDialog;
class GameObject;
class UIViewTransitionManager;
namespace ui {
class Button;
class CanvasGroup;
class Image;
class Label;
class RecyclingListView;
class Toggle;
class ToggleGroup;
} // namespace ui

class FriendListWindow;

// Text written by another player, made safe to show: invalid UTF-8 and control characters replaced, cut to
// `maxChars` characters (with "…"), rich-text markup escaped.
std::string PeerText(std::string_view raw, std::size_t maxChars);

// One row of the list.
class FriendListNode : public ui::RecyclingListCell {
public:
  static inline const Color markOnlineColor = Color::FromHex(0xFFAF00FF);
  static inline const Color markOfflineColor = Color::FromHex(0x888888FF);
  static inline const Color wonderingColor = Color::FromHex(0x40BEFFFF);
  static inline const Color waitingColor = Color::FromHex(0x5AC800FF);
  static inline const Color gamingColor = Color::FromHex(0xFF3C5FFF);
  static inline const Color disableButtonColor = Color::FromHex(0xC8C8C8FF);

  FriendListWindow* window = nullptr;
  ui::Label* userNameText = nullptr;
  ui::Label* scoreText = nullptr;
  ui::Label* stateText = nullptr;
  ui::Image* stateIcon = nullptr;
  ui::Label* markIcon = nullptr;
  AvatarUI* avatarUI = nullptr;
  ui::Image* backgroundImage = nullptr;
  Color normalBackground = Color::White();
  Color editingBackground = Color::White();
  ui::Button* goButton = nullptr;
  ui::Label* goButtonText = nullptr;
  ui::CanvasGroup* friendOnlyPart = nullptr;

  const std::string& FriendID() const { return referringFriendID; }
  void SetData(const std::string& friendID);
  void OnClick();
  void OnGoToRoomClicked();
  bool CheckWindowComponent();
  void RefreshCellView() override { SetData(referringFriendID); }

  std::vector<Connection> connections;

private:
  std::string referringFriendID;
};

// The list's data source: the ids shown, rows from the list view's pool.
class FriendListView : public Component, public ui::RecyclingListDataSource {
public:
  std::optional<std::vector<std::string>> dataSet;
  FriendListWindow* window = nullptr;
  ui::RecyclingListView* thisScroller = nullptr;
  float cellHeight = 150;

  int GetNumberOfCells(ui::RecyclingListView& list) override;
  float GetCellViewSize(ui::RecyclingListView& list, int dataIndex) override;
  ui::RecyclingListCell* GetCellView(ui::RecyclingListView& list, int dataIndex, int cellIndex) override;

  const std::vector<std::string>& GetUsingDataSource() const;
  void UpdateDataSource(std::vector<std::string> data);
  void DeleteIndexFromDataSource(int index);
  void UpdateDataSourceWithinVisibleRange();

protected:
  void OnDestroy() override;

private:
  FriendListNode& MakeRow(ui::RecyclingListView& list);
};

// One tab.
class FriendTypeToggle : public Component {
public:
  int type = 0; // a FriendListContainer::FriendListType
  ui::Toggle* toggle = nullptr;
  FriendListWindow* listWindow = nullptr;
  ui::Label* text = nullptr;
  Color onColor = Color::White();
  Color offColor = Color::White();

  void OnToggleValueChanged(bool isOn);
};

class FriendListWindow : public Component {
public:
  // The window of the scene while it exists (the game controller marks it dirty on friend events).
  static inline FriendListWindow* instance = nullptr;
  // The id in the detail pane, or none.
  static inline std::optional<std::string> CurrentEditingFriendID;

  UIViewTransitionManager* transitionManager = nullptr;
  ConnectionCircle* circle = nullptr;
  ErrorDialog* errorDialog = nullptr;
  FriendListView* listView = nullptr;
  AvatarUI* avatarUI = nullptr; // the detail pane's avatar and city
  ui::Label *userNameText = nullptr, *userCreditText = nullptr, *userTitleText = nullptr, *userTotalText = nullptr,
            *userGoldText = nullptr, *userSilverText = nullptr, *userBrownText = nullptr;
  ui::ToggleGroup* friendListTypeGroup = nullptr;
  std::vector<FriendTypeToggle*> tabs;
  GameObject* emptyMask = nullptr;
  ui::Button *deleteButton = nullptr, *markOnButton = nullptr, *markOffButton = nullptr, *acceptButton = nullptr,
             *rejectButton = nullptr;
  GameObject* acceptNode = nullptr;
  ui::Label* acceptText = nullptr;
  bool syncDirty = false;
  bool updateDirty = false;

  // Builds the window's controls into `panel` (the friends menu of the scene) and returns it.
  static FriendListWindow& Build(ui::CanvasGroup& panel, UIViewTransitionManager& transitions, ErrorDialog& dialog,
                                 ConnectionCircle& busy);

  // Controls.
  void QuitToStartMenu();
  void OnDeleteFriendClicked();
  void OnMarkOnFriendClicked();
  void OnMarkOffFriendClicked();
  void OnAcceptFriendClicked();
  void OnRejectFriendClicked();
  void OnToggleTypeChanged(int type);
  void BeginEditFriend(const std::optional<std::string>& friendID, bool refreshList);
  void EndEditFriend(bool refreshList);
  void SyncFriendData();
  void MarkAsFriendDataDirty() { syncDirty = true; }
  void MarkAsFriendDataVeryDirty() { syncDirty = updateDirty = true; }
  void SyncUnreadCount();
  int GetCurrentChosenType() const;
  void TryJoinRoomProcess(const std::string& roomID);
  bool IsShown() const;

  // The routines behind the actions (public for tests, which await them).
  Routine DeleteFriendProcess(std::string friendID);
  Routine AcceptFriendProcess(std::string friendID);
  Routine RejectFriendProcess(std::string friendID);
  Routine JoinRoomProcess(std::string roomID);

  std::vector<Connection> connections;

protected:
  void Awake() override;
  void OnEnable() override;
  void OnDisable() override;
  void Update() override;
  void OnDestroy() override;

private:
  void RebuildList();
  void DeleteElementFromListLocal(const std::string& friendID);
  void ShowCard(const FriendRequestData& card, std::string_view name, std::string_view city);
};

} // namespace qb
