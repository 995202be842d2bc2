// The room settings panel, its steppers and its dictionaries row.
#include "lobby/RoomSettingsView.h"

#include "engine/core/GameObject.h"
#include "engine/core/Log.h"
#include "engine/tween/Tweens.h"
#include "engine/ui/CanvasGroup.h"
#include "engine/ui/Image.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/RichTextEscape.h"
#include "engine/ui/Theme.h"
#include "engine/ui/UiFactory.h"
#include "game/UIViewTransitionManager.h"
#include "lobby/PanelButton.h"
#include "lobby/ReadyListRules.h"

#include <fmt/args.h>
#include <fmt/format.h>

#include <algorithm>

namespace qb {

using namespace qb::ui;

namespace {

// Holds the settings of one opening in currentProperty and shows them through steppers, toggles
// and a row of dictionary names. SyncSettings must run for each opening: it stores the callback
// and the values, lays the window out for a creation or for a room, and fills the controls.
// Steppers and toggles keep their own state until OnConfirmClicked reads them back, while
// dictionary edits go into currentProperty at once and into the picker. Confirm and dismissal both
// end in Finish, which answers the callback once and then asks the view manager to close the
// panel.
const std::vector<int> kTimes{30, 60, 90};
const std::vector<int> kRounds{1, 2, 3, 4, 5};
const std::vector<int> kRelayLengths{4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16};
const std::vector<int> kCapacities{4, 8, 12};
// The window is lower in a room, where the public and capacity rows are hidden. Both heights also
// decide the fixed offsets in SyncSettings, so they have to change together.
constexpr float kCreationHeight = 1350;
constexpr float kRoomHeight = 986;
const Vector2 kPickerSize{960, 1500};

// Cuts a '#'-joined list into names. Trailing separators are dropped first, so "a#b##" gives a and
// b, and "##" gives no names at all. An empty name between two separators is kept: "a##b" gives
// three entries, the middle one empty.
std::vector<std::string> SplitNames(std::string_view text) {
  while (!text.empty() && text.back() == '#') text.remove_suffix(1);
  std::vector<std::string> names;
  // Without this return the loop below would yield one empty name for an empty text.
  if (text.empty()) return names;
  std::size_t start = 0;
  for (;;) {
    const std::size_t end = text.find('#', start);
    names.emplace_back(text.substr(start, end == std::string_view::npos ? std::string_view::npos : end - start));
    if (end == std::string_view::npos) return names;
    start = end + 1;
  }
}

} // namespace

// --- Stepper ------------------------------------------------------------------------------------------------------------

RoomSettingsNode& RoomSettingsNode::Build(GameObject& parent, std::string name, std::string_view caption, float y) {
  GameObject& object = UiFactory::CreateObject(parent, std::move(name), {0.5f, 1}, {0, y}, {900, 110});
  RoomSettingsNode& node = object.AddComponent<RoomSettingsNode>();
  GameObject& label = UiFactory::CreateObject(object, "Caption", {0, 0.5f}, {150, 0}, {300, 100});
  UiFactory::CreateLabel(label, "Text", caption, theme::kFontBody, theme::kInk, HorizontalAlignment::Left);
  ui::Image& bg = UiFactory::CreatePanel(object, "Value", theme::kSurfaceSunken, theme::kRadius, {1, 0.5f}, {-270, 0},
                                         {520, 100});
  GameObject& value = UiFactory::CreateObject(bg.gameObject(), "Text", {0.5f, 0.5f}, {0, 0}, {300, 90});
  // Blank until SetDataSourceAndIndex supplies the values; the index is -1 up to then.
  node.text = &UiFactory::CreateLabel(value, "Label", "", theme::kFontBody, theme::kInk);
  node.text->SetFontWeight(FontWeight::Bold);
  Button& left = UiFactory::CreateButton(bg.gameObject(), "Left", "<", {0, 0.5f}, {55, 0}, {90, 90}, theme::kSecondary);
  Button& right = UiFactory::CreateButton(bg.gameObject(), "Right", ">", {1, 0.5f}, {-55, 0}, {90, 90}, theme::kSecondary);
  node.leftButton = &left;
  node.rightButton = &right;
  node.clicks_.push_back(left.onClick.Connect([&node] { node.OnLeftClicked(); }));
  node.clicks_.push_back(right.onClick.Connect([&node] { node.OnRightClicked(); }));
  return node;
}

void RoomSettingsNode::SetDataSourceAndIndex(const std::vector<int>& data, int nowData) {
  dataSource = data;
  const auto at = std::find(dataSource.begin(), dataSource.end(), nowData);
  // A value outside the list selects the first entry: 75 in {30, 60, 90} gives index 0, so the
  // form shows 30 and a confirm reads 30.
  currentDataIndex = at == dataSource.end() ? 0 : static_cast<int>(at - dataSource.begin());
  OnIndexChanged();
}

bool RoomSettingsNode::SetIndex(int nowData) {
  if (dataSource.empty()) {
    log::Error("必须先设置DataSource，才能调用SetIndex方法");
    return false;
  }
  // The temporary copy keeps the argument from being a reference to dataSource itself, which the
  // called method assigns to.
  SetDataSourceAndIndex(std::vector<int>(dataSource), nowData);
  return true;
}

// Returns 0 when nothing is selected. None of the value lists of this panel contains 0, so it
// cannot be mistaken for a choice.
int RoomSettingsNode::GetCurrentData() const {
  if (currentDataIndex < 0 || currentDataIndex >= static_cast<int>(dataSource.size())) return 0;
  return dataSource[static_cast<std::size_t>(currentDataIndex)];
}

// Brings the label and both arrows in line with the index. Whatever changes currentDataIndex or
// dataSource has to end with this call, or the arrows would allow a step that no longer exists.
void RoomSettingsNode::OnIndexChanged() {
  Button* left = leftButton.Get();
  Button* right = rightButton.Get();
  ui::Label* label = text.Get();
  if (currentDataIndex < 0 || dataSource.empty()) {
    if (label) label->SetText("数据不正确");
    if (left) left->interactable = false;
    if (right) right->interactable = false;
    return;
  }
  // The arrows go dead at the ends: with three values, index 0 disables left and index 2 disables
  // right, as 2 < 2 is false.
  if (left) left->interactable = currentDataIndex > 0;
  if (right) right->interactable = currentDataIndex < static_cast<int>(dataSource.size()) - 1;
  if (!label) return;
  // A named local is needed because make_format_args keeps a reference to its argument, which must
  // live until vformat is done.
  const int value = GetCurrentData();
  if (formatIfDataIsInt.empty()) {
    label->SetText(std::to_string(value));
  } else {
    // The pattern is known only at run time, so a malformed one is not caught by the compiler but
    // throws fmt::format_error here. "{}秒" with 60 gives "60秒".
    label->SetText(fmt::vformat(formatIfDataIsInt, fmt::make_format_args(value)));
  }
}

void RoomSettingsNode::OnLeftClicked() { Move(-1); }
void RoomSettingsNode::OnRightClicked() { Move(1); }

void RoomSettingsNode::Move(int step) {
  const int next = std::clamp(currentDataIndex + step, 0, static_cast<int>(dataSource.size()) - 1);
  // At an end the clamp returns the index already held (2 + 1 becomes 2 again with three values),
  // so the label does not hop when nothing changes.
  if (dataSource.empty() || next == currentDataIndex) return;
  currentDataIndex = next;
  if (ui::Label* label = text.Get()) {
    RectTransform& rect = UiFactory::Rect(label->gameObject());
    // Has to come before the position is read: `at` is both start and target of the new jump, and
    // a position taken in mid-air would become the label's resting place.
    tween::KillTweensOf(&rect, true);
    const Vector2 at = rect.anchoredPosition();
    tween::Jump(
        &rect, [&rect] { const Vector2 p = rect.anchoredPosition(); return Vector3{p.x, p.y, 0}; },
        [&rect](Vector3 p) { rect.SetAnchoredPosition({p.x, p.y}); }, Vector3{at.x, at.y, 0}, 50, 1, 0.25f);
  }
  // The text changes at once, while the hop is only starting.
  OnIndexChanged();
}

// --- Dictionaries row ------------------------------------------------------------------------------------------------

void MultiWordNode::SetDataSourceAndIndex(std::string_view nowWords) {
  // All slots are hidden first, so names of a longer earlier list do not stay behind when the new
  // one is shorter.
  for (std::size_t k = 0; k < words.size(); ++k)
    if (GameObject* slot = words[k].Get()) slot->SetActive(false);
  const std::vector<std::string> names = SplitNames(nowWords);
  // SyncWordNode counts slots from 1, hence k + 1. The row shows the first three names; further
  // ones stay in the string but get no slot.
  for (std::size_t k = 0; k < std::min<std::size_t>(names.size(), 3); ++k) SyncWordNode(static_cast<int>(k + 1), names[k]);
  // Comes after the loop because SyncWordNode switches the delete button on for each name it
  // shows. OnDeleteClicked refuses to remove the last name as well.
  if (names.size() == 1)
    if (GameObject* button = deletes[0].Get()) button->SetActive(false);
}

void MultiWordNode::SyncWordNode(int index, std::string_view word) {
  // Slots are numbered from 1; anything other than 1 or 2 goes to the third slot.
  const std::size_t k = index == 1 ? 0 : index == 2 ? 1 : 2;
  GameObject* slot = words[k].Get();
  if (!slot) return;
  if (word.empty()) {
    slot->SetActive(false);
    return;
  }
  slot->SetActive(true);
  // The name is escaped so that markup characters in it appear as text and do not format the
  // label.
  if (ui::Label* label = texts[k].Get()) label->SetText(EscapeRichText(DictionaryDisplayText(word)));
  if (GameObject* button = deletes[k].Get()) button->SetActive(true);
}

// --- The panel ------------------------------------------------------------------------------------------------------

RoomSettingsView& RoomSettingsView::Build(GameObject& canvas) {
  GameObject& object = UiFactory::CreateStretched(canvas, "RoomSettings");
  object.AddComponent<CanvasGroup>();
  RoomSettingsView& view = object.AddComponent<RoomSettingsView>();
  // The backdrop fills the space around the window, and a tap on it takes the same path as the
  // back button.
  Button& background = Backdrop(object, "Background", Color{0.1f, 0.1f, 0.15f, 0.35f});
  view.clicks_.push_back(background.onClick.Connect([&view] { view.OnBackgroundClicked(); }));

  ui::Image& card = UiFactory::CreatePanel(object, "Window", theme::kSurface, theme::kRadiusLarge, {0.5f, 0.5f},
                                           {0, 0}, {1000, 1350});
  GameObject& window = card.gameObject();
  view.windowRect = &window;
  GameObject& title = UiFactory::CreateObject(window, "Title", {0.5f, 1}, {0, -80}, {700, 90});
  UiFactory::CreateLabel(title, "Text", "房间设置", theme::kFontTitle, theme::kInk).SetFontWeight(FontWeight::Bold);
  Button& back = UiFactory::CreateButton(window, "BackBt", "返回", {0.5f, 0.5f}, {-397, 613}, {160, 90},
                                         theme::kSecondary);
  view.backBt = &back.gameObject();
  view.clicks_.push_back(back.onClick.Connect([&view] { view.OnBackgroundClicked(); }));

  // Public or private, and the capacity: shown only when a room is being created.
  GameObject& publicRow = UiFactory::CreateObject(window, "Public", {0.5f, 1}, {0, -200}, {900, 110});
  view.publicSettings = &publicRow;
  ToggleGroup& group = publicRow.AddComponent<ToggleGroup>();
  Toggle& pub = UiFactory::CreateTab(publicRow, "IsPublic", "公开房间", {0.5f, 0.5f}, {-220, 0}, {400, 100}, group);
  Toggle& priv = UiFactory::CreateTab(publicRow, "IsPrivate", "私人房间", {0.5f, 0.5f}, {220, 0}, {400, 100}, group);
  view.isPublic = &pub;
  view.isPrivate = &priv;
  view.capacityNode = &RoomSettingsNode::Build(window, "Capacity", "房间人数", -330);
  // The whole row object is kept here, so SyncSettings can hide caption and stepper together.
  view.capacitySettings = &view.capacityNode->gameObject();

  // The game rows move up in a room, where the creation rows are hidden.
  GameObject& rows = UiFactory::CreateObject(window, "Rows", {0.5f, 1}, {0, -675}, {1000, 1350});
  view.gameRows = &rows;
  // The game rows continue the 130 step of the rows above: public at -200, capacity at -330, time
  // at -460.
  const float top = -460;
  view.timeNode = &RoomSettingsNode::Build(rows, "Time", "作画时间", top);
  view.timeNode->formatIfDataIsInt = "{}秒";
  view.roundNode = &RoomSettingsNode::Build(rows, "Rounds", "游戏轮数", top - 130);
  view.roundNode->formatIfDataIsInt = "{}轮";
  // No pattern is set, so the length shows as a plain number.
  view.jieLongNode = &RoomSettingsNode::Build(rows, "RelayLength", "接龙长度", top - 260);

  // The dictionaries row.
  GameObject& dicts = UiFactory::CreateObject(rows, "Dictionaries", {0.5f, 1}, {0, top - 400}, {900, 110});
  MultiWordNode& row = dicts.AddComponent<MultiWordNode>();
  GameObject& caption = UiFactory::CreateObject(dicts, "Caption", {0, 0.5f}, {150, 0}, {300, 100});
  UiFactory::CreateLabel(caption, "Text", "词库", theme::kFontBody, theme::kInk, HorizontalAlignment::Left);
  Button& select = UiFactory::CreateButton(dicts, "Select", "选择", {0, 0.5f}, {215, 0}, {130, 84}, theme::kSecondary);
  row.Select = &select;
  view.clicks_.push_back(select.onClick.Connect([&view] { view.OnOpenWordSelectClicked(); }));
  // Slot centres lie at -440, -265 and -90 from the right edge; at a width of 165 that leaves gaps
  // of 10.
  for (int k = 0; k < 3; ++k) {
    ui::Image& slot = UiFactory::CreatePanel(dicts, "Word" + std::to_string(k + 1), theme::kSurfaceSunken,
                                             theme::kRadiusSmall, {1, 0.5f}, {-440.0f + 175 * static_cast<float>(k), 0},
                                             {165, 90});
    row.words[static_cast<std::size_t>(k)] = &slot.gameObject();
    GameObject& holder = UiFactory::CreateObject(slot.gameObject(), "Text", {0.5f, 0.5f}, {-12, 0}, {130, 80});
    row.texts[static_cast<std::size_t>(k)] = &UiFactory::CreateLabel(holder, "Label", "", theme::kFontSmall, theme::kInk);
    Button& del = UiFactory::CreateButton(slot.gameObject(), "Delete", "×", {1, 1}, {-14, -14}, {44, 44},
                                          theme::kPrimary);
    row.deletes[static_cast<std::size_t>(k)] = &del.gameObject();
    // k is captured by value, since the loop variable is gone by the time of a click. It is the
    // zero-based position OnDeleteClicked expects.
    view.clicks_.push_back(del.onClick.Connect([&view, k] { view.OnDeleteClicked(k); }));
  }
  view.dictNode = &row;

  Button& confirm = UiFactory::CreateButton(window, "Confirm", "确认", {0.5f, 0}, {0, 110}, {520, theme::kControlHeight},
                                            theme::kPrimary);
  view.clicks_.push_back(confirm.onClick.Connect([&view] { view.OnConfirmClicked(); }));

  // The tip and cover a player who is not the owner sees.
  ui::Image& cover = UiFactory::CreatePanel(window, "TipMask", Color{1, 1, 1, 0.6f}, theme::kRadiusLarge, {0.5f, 0.5f},
                                            {0, 0}, {0, 0});
  // Created with no size and then stretched, so the cover follows the window when SetWindowHeight
  // changes it.
  UiFactory::Rect(cover.gameObject()).Stretch();
  cover.raycastTarget = false; // the back and confirm buttons still close the panel
  view.tipMask = &cover.gameObject();
  GameObject& tip = UiFactory::CreateObject(window, "Tip", {0.5f, 0}, {0, 230}, {900, 70});
  UiFactory::CreateLabel(tip, "Text", "只有房主可以更改房间设置", theme::kFontCaption, theme::kInkMuted);
  view.tipText = &tip;

  // The picker over the window, hidden until the row's select button opens it; its done button closes it.
  WordDictSelectView& picker = WordDictSelectView::Build(object, {0, 0}, kPickerSize);
  // The picker is a child of the full-screen object and not of the window, so a change of the
  // window's height does not resize it.
  view.wordDictSelectView = &picker;
  Button& done = UiFactory::CreateButton(picker.gameObject(), "Done", "完成", {1, 1}, {-110, -60}, {160, 84},
                                         theme::kPrimary);
  view.clicks_.push_back(done.onClick.Connect([&view] { view.OnCloseWordSelect(); }));
  object.SetActive(false);
  return view;
}

void RoomSettingsView::SyncSettings(bool isInRoom, bool isMeOwner, bool isPublicRoom, int roomSize,
                                    DrawGameRoomCustomProperties properties, Callback onPropertyChanged) {
  isOwner = isMeOwner;
  if (GameObject* tip = tipMask.Get()) tip->SetActive(!isOwner);
  if (GameObject* tip = tipText.Get()) tip->SetActive(!isOwner);
  // Replaces a callback that is still waiting; the earlier opener then gets no answer.
  callback_ = std::move(onPropertyChanged);
  currentProperty = std::move(properties);
  isRoomPublic = isPublicRoom;
  if (GameObject* row = publicSettings.Get()) row->SetActive(!isInRoom);
  if (GameObject* row = capacitySettings.Get()) row->SetActive(!isInRoom);
  // Hidden directly and not through OnCloseWordSelect, which would copy the picker's old choice
  // over the properties just stored.
  if (wordDictSelectView) wordDictSelectView->gameObject().SetActive(false);
  SetWindowHeight(isInRoom ? kRoomHeight : kCreationHeight);
  // In a room the rows rise by 260, the space of the two hidden rows at 130 each: -675 becomes
  // -415, and the time row lands where the public row was.
  if (GameObject* rows = gameRows.Get()) UiFactory::Rect(*rows).SetAnchoredPosition({0, isInRoom ? -675.0f + 260 : -675.0f});
  // The button is anchored to the window's centre, so its offset follows the height and stays 62
  // below the top edge: 1350 / 2 - 62 = 613 and 986 / 2 - 62 = 431.
  if (GameObject* back = backBt.Get())
    UiFactory::Rect(*back).SetAnchoredPosition({-397, isInRoom ? 431.0f : 613.0f});
  // Reads currentProperty and isRoomPublic, so both must already be stored.
  SyncProperty(roomSize);
  inRoom = isInRoom;
}

void RoomSettingsView::SyncProperty(int roomSize) {
  // Only the wanted toggle is switched on; the toggle group they share turns the other one off.
  if (Toggle* on = (isRoomPublic ? isPublic : isPrivate).Get()) on->SetIsOn(true);
  // The room's names go into the picker here (not only when it opens): the row shows the picker's choice and a
  // confirm sends it, so a picker left holding another room's names must not reach this room.
  if (wordDictSelectView) wordDictSelectView->ReloadData(currentProperty.dictName);
  if (dictNode)
    dictNode->SetDataSourceAndIndex(wordDictSelectView ? wordDictSelectView->GetSelectWords() : currentProperty.dictName);
  // The first filling gives a stepper its list of values; later ones only move the selection
  // within it.
  auto fill = [](RoomSettingsNode* node, const std::vector<int>& values, int value) {
    if (!node) return;
    if (node->dataSource.empty()) {
      node->SetDataSourceAndIndex(values, value);
    } else {
      node->SetIndex(value);
    }
  };
  // Here loop belongs to the rounds stepper and maxRound to the relay length. OnConfirmClicked
  // reads the fields back in the same pairs, so a change to one needs the same change in the
  // other.
  fill(timeNode, kTimes, currentProperty.paintTime);
  fill(roundNode, kRounds, currentProperty.loop);
  fill(jieLongNode, kRelayLengths, currentProperty.maxRound);
  fill(capacityNode, kCapacities, roomSize);
}

void RoomSettingsView::OnConfirmClicked() {
  if (!isOwner) return OnBackgroundClicked();
  // In a room these two rows are hidden but were still filled by SyncProperty, so a capacity of 8
  // comes back as 8.
  if (Toggle* toggle = isPublic.Get()) isRoomPublic = toggle->isOn();
  if (capacityNode) roomCapacity = capacityNode->GetCurrentData();
  if (roundNode) currentProperty.loop = roundNode->GetCurrentData();
  if (jieLongNode) currentProperty.maxRound = jieLongNode->GetCurrentData();
  if (timeNode) currentProperty.paintTime = timeNode->GetCurrentData();
  // The picker's choice replaces the names in currentProperty, which is why every edit of the
  // names also has to reach the picker.
  if (wordDictSelectView) currentProperty.dictName = wordDictSelectView->GetSelectWords();
  Finish(true);
}

void RoomSettingsView::OnBackgroundClicked() {
  // A dismissal of a closed panel would replay the slide and switch input back on in the middle of another
  // transition.
  if (!IsOpen()) return;
  Finish(false);
}

void RoomSettingsView::Finish(bool confirm) {
  // The callback answers one opening: a later dismissal must not reach an opener that has finished.
  Callback done = std::move(callback_);
  // Cleared explicitly because a moved-from std::function is in an unspecified state. Doing it
  // before the call lets the callback start a new SyncSettings without losing the callback that it
  // sets.
  callback_ = nullptr;
  // On a dismissal the steppers have not been read: roomCapacity is that of the last confirm, or 0
  // before the first, while dictionary edits are already in the properties. Receivers have to look
  // at the confirm flag first.
  if (done) done(confirm, isRoomPublic, roomCapacity, currentProperty);
  if (transitionManager) transitionManager->CloseRoomSettings();
}

void RoomSettingsView::OnDeleteClicked(int index) {
  std::vector<std::string> names = SplitNames(currentProperty.dictName);
  // The last name stays, so a deletion never leaves the room without a dictionary.
  if (index < 0 || index >= static_cast<int>(names.size()) || names.size() <= 1) return;
  names.erase(names.begin() + index);
  std::string joined;
  // The separator goes in front of every name but the first: removing index 1 from "a#b#c" gives
  // "a#c".
  for (const std::string& name : names) joined += (joined.empty() ? "" : "#") + name;
  currentProperty.dictName = joined;
  // Without this reload the picker would still hold the deleted name, and a confirm, which reads
  // the picker, would bring it back.
  if (wordDictSelectView) wordDictSelectView->ReloadData(currentProperty.dictName);
  if (dictNode) dictNode->SetDataSourceAndIndex(currentProperty.dictName);
}

void RoomSettingsView::OnOpenWordSelectClicked() {
  // A second press while the picker is open does nothing; a reload would throw away the choice
  // being made.
  if (!wordDictSelectView || wordDictSelectView->gameObject().activeSelf()) return;
  // Gives the window its full creation height behind the picker; OnCloseWordSelect takes it back
  // to the room height.
  if (inRoom) SetWindowHeight(kCreationHeight);
  wordDictSelectView->gameObject().SetActive(true);
  log::Info("打开词库选择~");
  wordDictSelectView->ReloadData(currentProperty.dictName);
}

void RoomSettingsView::OnCloseWordSelect() {
  if (!wordDictSelectView || !wordDictSelectView->gameObject().activeSelf()) return;
  if (inRoom) SetWindowHeight(kRoomHeight);
  wordDictSelectView->gameObject().SetActive(false);
  // Stored at once, so a deletion or another opening of the picker starts from this choice.
  currentProperty.dictName = wordDictSelectView->GetSelectWords();
  if (dictNode) dictNode->SetDataSourceAndIndex(currentProperty.dictName);
}

void RoomSettingsView::SetWindowHeight(float height) {
  if (GameObject* window = windowRect.Get()) {
    RectTransform& rect = UiFactory::Rect(*window);
    // Only the height changes; the width is read back and kept.
    rect.SetSizeDelta({rect.sizeDelta().x, height});
  }
}

void RoomSettingsView::OnEnable() {
  // The mask is tied to the panel being active, so every way of closing it releases the mask in
  // OnDisable. With no mask set the panel opens without dimming.
  if (DialogMasks* dim = mask.Get()) maskToken_ = dim->AcquireMask(&gameObject());
}

void RoomSettingsView::OnDisable() { maskToken_.Release(); }

} // namespace qb
