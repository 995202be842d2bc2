// The room settings panel: the one form for a room's game settings (drawing time, rounds, relay length,
// dictionaries; public or private and capacity only when a room is being created). It opens from the room list
// for a creation and from the waiting room for the owner's change, and hands the result back through one
// callback; it sends nothing itself. A player who is not the owner sees the values under a tip, and a confirm
// counts as a dismissal. The dictionaries come from the dictionary picker, which opens over the panel from the
// dictionaries row; each filling of the form loads the room's names into the picker, so the row, the picker and
// the confirmed settings always agree.
#pragma once

#include "engine/core/Component.h"
#include "engine/core/Connection.h"
#include "engine/core/Handle.h"
#include "engine/ui/Button.h"
#include "engine/ui/Label.h"
#include "engine/ui/Toggle.h"
#include "content/WordDictSelectView.h"
#include "room/DrawGameRoomCustomProperties.h"
#include "shell/DialogMasks.h"
#include "shell/OverlayToken.h"

#include <array>
#include <functional>
#include <string>
#include <vector>

namespace qb {

class UIViewTransitionManager;

// A left/right stepper over a fixed list of integer values.
class RoomSettingsNode : public Component {
public:
  Handle<ui::Label> text;
  Handle<ui::Button> leftButton, rightButton;
  std::string formatIfDataIsInt; // one "{}" for the value; empty: plain decimal
  std::vector<int> dataSource;
  int currentDataIndex = -1;

  static RoomSettingsNode& Build(GameObject& parent, std::string name, std::string_view caption, float y);

  // Selects `nowData` (the first value when it is not in `data`).
  void SetDataSourceAndIndex(const std::vector<int>& data, int nowData);
  // Selects `nowData` in the values held; false (logged) while there are none.
  bool SetIndex(int nowData);
  int GetCurrentData() const;
  void OnLeftClicked();
  void OnRightClicked();

private:
  void OnIndexChanged();
  void Move(int step);
  std::vector<Connection> clicks_;
};

// The dictionaries row: up to three names, each with a delete button (the last name cannot be deleted), and the
// button that opens the picker.
class MultiWordNode : public Component {
public:
  Handle<ui::Button> Select;
  std::array<Handle<GameObject>, 3> words;
  std::array<Handle<ui::Label>, 3> texts;
  std::array<Handle<GameObject>, 3> deletes;

  void SetDataSourceAndIndex(std::string_view nowWords);
  void SyncWordNode(int index, std::string_view word);
};

class RoomSettingsView : public Component {
public:
  using Callback = std::function<void(bool confirm, bool isRoomPublic, int roomCapacity,
                                      DrawGameRoomCustomProperties properties)>;

  UIViewTransitionManager* transitionManager = nullptr;
  Handle<DialogMasks> mask;
  Handle<GameObject> tipText, tipMask, publicSettings, capacitySettings, windowRect, backBt, gameRows;
  MultiWordNode* dictNode = nullptr;
  WordDictSelectView* wordDictSelectView = nullptr;
  RoomSettingsNode *timeNode = nullptr, *roundNode = nullptr, *jieLongNode = nullptr, *capacityNode = nullptr;
  Handle<ui::Toggle> isPublic, isPrivate;
  bool isOwner = false;
  bool isRoomPublic = true;
  int roomCapacity = 0;
  DrawGameRoomCustomProperties currentProperty;
  bool inRoom = false;

  // The panel over `canvas` (its object carries the canvas group the view manager slides), hidden.
  static RoomSettingsView& Build(GameObject& canvas);

  // Fills the form; `onPropertyChanged` receives the result once the panel is confirmed or dismissed.
  void SyncSettings(bool isInRoom, bool isMeOwner, bool isPublicRoom, int roomSize,
                    DrawGameRoomCustomProperties properties, Callback onPropertyChanged);
  void OnConfirmClicked();
  void OnBackgroundClicked();
  void OnDeleteClicked(int index);
  // The row's select button: shows the picker with the names being edited.
  void OnOpenWordSelectClicked();
  // The picker's done button: hides it and takes its choice.
  void OnCloseWordSelect();
  bool IsOpen() const { return gameObject().activeSelf(); }

protected:
  void OnEnable() override;
  void OnDisable() override;

private:
  void SyncProperty(int roomSize);
  void Finish(bool confirm);
  void SetWindowHeight(float height);

  Callback callback_;
  std::vector<Connection> clicks_;
  OverlayToken maskToken_;
};

} // namespace qb
