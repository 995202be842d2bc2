/*
 * Shows friends and friend requests in one recycled list with a detail pane below it. A tab choice
 * or RebuildList fetches ids and passes them to FriendListView::UpdateDataSource, which also puts
 * the first one into the pane. Rows and pane hold just the id and look the person up again
 * whenever they draw, first as a friend, then as a request. CurrentEditingFriendID ties them
 * together: the pane sets it, the rows compare with it for their highlight, and the buttons act on
 * it. The button routines change FriendListContainer and then remove the row locally, without
 * fetching the list again.
 */
#include "lobby/FriendListWindow.h"

#include "engine/core/GameObject.h"
#include "engine/core/Log.h"
#include "engine/core/Utf8.h"
#include "engine/routine/Waits.h"
#include "engine/ui/Button.h"
#include "engine/ui/CanvasGroup.h"
#include "engine/ui/Image.h"
#include "engine/ui/Label.h"
#include "engine/ui/RecyclingListView.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/RichTextEscape.h"
#include "engine/ui/ScrollRect.h"
#include "engine/ui/Theme.h"
#include "engine/ui/Toggle.h"
#include "engine/ui/ToggleGroup.h"
#include "engine/ui/UiFactory.h"
#include "content/AvatarUI.h"
#include "game/UIViewTransitionManager.h"
#include "online/IMUtil.h"
#include "room/NetworkManager.h"
#include "room/UserInfo.h"
#include "shell/ConnectionCircle.h"
#include "shell/ErrorDialog.h"
#include "shell/GlobalStringBuilder.h"

#include <algorithm>

namespace qb {

using namespace qb::ui;

namespace {

constexpr std::size_t kMaxNameChars = 16;
constexpr std::size_t kMaxCityChars = 12;
// MakeRow stamps this on its rows and GetCellView asks for it; the two must agree for rows to be
// reused.
constexpr const char* kRowIdentifier = "friend";
constexpr const char* kPlayerTitle = "初级画家";

using ListType = FriendListContainer::FriendListType;

// Presence is judged against the service's clock rather than the device's. Without a client the
// time is 0.
std::int64_t ServiceTime() {
  const im::IImClient* client = IMUtil::Client();
  return client ? client->GetServerTime() : 0;
}

// The bounds are 60 and 75: 59 gets the first colour, 60 and 75 the second, and 76 the third.
Color NameColorByCredit(int credit) {
  if (credit < 60) return Color::FromHex(0xFF3C5FFF);
  if (credit <= 75) return Color::FromHex(0xFF7300FF);
  return Color::FromHex(0x969696FF);
}

// A null component is skipped.
void Show(Component* component, bool on) {
  if (component) component->gameObject().SetActive(on);
}

// The holder object carries the name and the place, and the label sits in a child of it called
// "Text", empty until the caller fills it.
Label& LabelIn(GameObject& parent, const char* name, Vector2 anchor, Vector2 position, Vector2 size, float fontSize,
               Color color, HorizontalAlignment alignment = HorizontalAlignment::Left) {
  GameObject& holder = UiFactory::CreateObject(parent, name, anchor, position, size);
  return UiFactory::CreateLabel(holder, "Text", "", fontSize, color, alignment);
}


} // namespace

// Prepares text written by other players for a label. The limit counts decoded code points, not
// bytes, so a Chinese character counts as one. With a limit of 16, a name of 16 stays whole, and
// one of 17 becomes its first 16 and an ellipsis.
std::string PeerText(std::string_view raw, std::size_t maxChars) {
  std::string clean;
  std::size_t pos = 0, chars = 0;
  while (pos < raw.size()) {
    char32_t cp = utf8::DecodeNext(raw, pos);
    // Control characters become spaces, so a line break in a name cannot push the label onto a
    // second line. They still count towards the limit.
    if (cp < 0x20 || cp == 0x7F || (cp >= 0x80 && cp < 0xA0)) cp = U' ';
    // Tested once a further character has been decoded, so the ellipsis appears just when
    // something is really cut off.
    if (chars == maxChars) {
      clean += "…";
      break;
    }
    utf8::Append(clean, cp);
    ++chars;
  }
  // Escaping comes last: done earlier, the added characters would count towards the limit and the
  // cut could fall inside an escape.
  return EscapeRichText(clean);
}

// --- Row ------------------------------------------------------------------------------------------------------

bool FriendListNode::CheckWindowComponent() {
  // Climbs from the row through its parents until one carries the window, and keeps the result for
  // later calls. Rows from MakeRow already have their window, so the loop ends at once for them.
  for (GameObject* object = &gameObject(); !window && object; object = object->parent())
    window = object->GetComponent<FriendListWindow>();
  return window != nullptr;
}

// Fills a row that may have shown someone else before. Both branches therefore set visibility,
// colours and greyscale outright instead of relying on the state of a new row.
void FriendListNode::SetData(const std::string& friendID) {
  referringFriendID = friendID;
  if (backgroundImage) {
    // With nobody selected the optional is empty and equals no id, so the row gets its normal
    // background.
    backgroundImage->color =
        FriendListWindow::CurrentEditingFriendID == friendID ? editingBackground : normalBackground;
  }
  im::FriendProfile profile;
  im::FriendAddPendency request;
  if (NetworkManager::TryGetFriendDetail(friendID, profile)) {
    friendOnlyPart->gameObject().SetActive(true);
    friendOnlyPart->interactable = true;
    const im::UserProfile& user = profile.friend_profile_user_profile;
    // A friend's game data (credit, avatar, room) travels as JSON in the profile's face URL field;
    // a request carries the same kind of card in its wording.
    const FriendRequestData card = FriendRequestData::ConvertFromJsonSafe(user.user_profile_face_url);
    const FriendPresence presence = PresenceOf(card, ServiceTime());
    const bool online = presence != FriendPresence::Offline;
    // A player without a nickname is listed by id.
    userNameText->SetText(PeerText(user.user_profile_nick_name.empty() ? friendID : user.user_profile_nick_name,
                                   kMaxNameChars));
    // `markOfflineColor` serves here as the normal text colour of a friend who is online, and the
    // request branch uses it likewise.
    userNameText->color = online ? markOfflineColor : disableButtonColor;
    scoreText->color = userNameText->color;
    if (online) {
      GlobalStringBuilder::LocalizeCreditNumberText(card.credit, *scoreText);
    } else {
      scoreText->SetText("活跃评分：" + std::to_string(card.credit));
    }
    avatarUI->Setup(AvatarRepresent(card.representBase64));
    avatarUI->SetGrayscale(!online);
    const bool marked = FriendListContainer::IsFriendMarkedAsCloseFriend(friendID);
    markIcon->gameObject().SetActive(marked);
    markIcon->color = online ? markOnlineColor : markOfflineColor;
    stateText->SetText(PresenceText(presence));
    // Joining is offered for a waiting friend alone; the other three states leave the button
    // disabled and its caption dimmed.
    bool goEnabled = false;
    switch (presence) {
    case FriendPresence::Gaming:
      stateText->color = gamingColor;
      stateIcon->gameObject().SetActive(true);
      stateIcon->color = gamingColor;
      break;
    case FriendPresence::Waiting:
      stateText->color = waitingColor;
      stateIcon->gameObject().SetActive(true);
      stateIcon->color = waitingColor;
      goEnabled = true;
      break;
    case FriendPresence::Wandering:
      stateText->color = wonderingColor;
      stateIcon->gameObject().SetActive(false);
      break;
    case FriendPresence::Offline:
      stateText->color = disableButtonColor;
      stateIcon->gameObject().SetActive(false);
      break;
    }
    goButton->interactable = goEnabled;
    goButtonText->color = goEnabled ? Color::White() : disableButtonColor;
    return;
  }
  if (NetworkManager::TryGetFriendRequest(friendID, request)) {
    // The star, the state and the join button are children of this group, so one switch hides them
    // all for a request.
    friendOnlyPart->gameObject().SetActive(false);
    friendOnlyPart->interactable = false;
    const FriendRequestData card = FriendRequestData::ConvertFromJsonSafe(request.friend_add_pendency_add_wording);
    userNameText->SetText(PeerText(request.friend_add_pendency_nick_name.empty() ? friendID
                                                                                 : request.friend_add_pendency_nick_name,
                                   kMaxNameChars));
    userNameText->color = markOfflineColor;
    scoreText->color = markOfflineColor;
    GlobalStringBuilder::LocalizeCreditNumberText(card.credit, *scoreText);
    avatarUI->Setup(AvatarRepresent(card.representBase64));
    // No presence is worked out for a request, so the row is drawn in full colour; a greyscale
    // left by an offline friend must be taken back.
    avatarUI->SetGrayscale(false);
    markIcon->gameObject().SetActive(false);
  }
}

void FriendListNode::OnClick() {
  // The list is refreshed too, so that the highlight leaves the former row and appears on this
  // one.
  if (CheckWindowComponent()) window->BeginEditFriend(FriendID(), true);
}

void FriendListNode::OnGoToRoomClicked() {
  if (!CheckWindowComponent()) return;
  im::FriendProfile profile;
  // The friend is looked up again at the click, so the room is the one known now and not the one
  // from the time the row was drawn.
  if (!NetworkManager::TryGetFriendDetail(FriendID(), profile)) return;
  const FriendRequestData card =
      FriendRequestData::ConvertFromJsonSafe(profile.friend_profile_user_profile.user_profile_face_url);
  // A card without a room id makes the click do nothing.
  if (card.roomID) window->TryJoinRoomProcess(*card.roomID);
}

// --- List -----------------------------------------------------------------------------------------------------

int FriendListView::GetNumberOfCells(RecyclingListView&) { return dataSet ? static_cast<int>(dataSet->size()) : 0; }

float FriendListView::GetCellViewSize(RecyclingListView&, int) { return cellHeight; }

// Builds the widgets of one row, without any friend's data. The click handlers refer to the row
// and read its id when they run, so they stay right when SetData gives the row to another friend.
FriendListNode& FriendListView::MakeRow(RecyclingListView& list) {
  GameObject& object = list.scrollRect().content->gameObject().CreateChild("FriendRow");
  FriendListNode& row = object.AddComponent<FriendListNode>();
  row.cellIdentifier = kRowIdentifier;
  row.window = window;
  row.normalBackground = theme::kSurface;
  row.editingBackground = Color::FromHex(0xFFE7C2FF);
  row.backgroundImage = &UiFactory::CreatePanel(object, "Background", theme::kSurface, theme::kRadius, {0.5f, 0.5f},
                                                {}, {});
  UiFactory::Rect(row.backgroundImage->gameObject()).Stretch(0, 6, 0, 6);
  Button& click = row.backgroundImage->gameObject().AddComponent<Button>();
  click.targetGraphic = row.backgroundImage;
  row.connections.push_back(click.onClick.Connect([&row] { row.OnClick(); }));
  GameObject& card = row.backgroundImage->gameObject();
  row.avatarUI = &AvatarUI::Create(card, "Avatar", {0, 0.5f}, {80, 0}, {84, 140});
  row.userNameText = &LabelIn(card, "Name", {0, 0.5f}, {360, 26}, {360, 60}, theme::kFontBody, theme::kInk);
  row.scoreText = &LabelIn(card, "Score", {0, 0.5f}, {360, -32}, {360, 50}, theme::kFontSmall, theme::kInkMuted);
  GameObject& friendOnly = UiFactory::CreateStretched(card, "FriendOnly");
  row.friendOnlyPart = &friendOnly.AddComponent<CanvasGroup>();
  row.markIcon = &LabelIn(friendOnly, "Mark", {0, 0.5f}, {156, 40}, {50, 50}, theme::kFontCaption,
                          FriendListNode::markOnlineColor, HorizontalAlignment::Center);
  row.markIcon->SetText("★");
  row.stateIcon = &UiFactory::CreatePanel(friendOnly, "StateIcon", FriendListNode::waitingColor, 10, {1, 0.5f},
                                          {-330, 0}, {20, 20});
  row.stateText = &LabelIn(friendOnly, "State", {1, 0.5f}, {-240, 0}, {140, 60}, theme::kFontCaption,
                           FriendListNode::wonderingColor, HorizontalAlignment::Left);
  row.goButton = &UiFactory::CreateButton(friendOnly, "Go", "加入", {1, 0.5f}, {-86, 0}, {140, 84}, theme::kSuccess);
  // The caption is kept apart from the button because SetData recolours it together with the
  // button's state.
  row.goButtonText = row.goButton->gameObject().GetComponentInChildren<Label>(true);
  row.connections.push_back(row.goButton->onClick.Connect([&row] { row.OnGoToRoomClicked(); }));
  return row;
}

RecyclingListCell* FriendListView::GetCellView(RecyclingListView& list, int dataIndex, int) {
  // The cast relies on MakeRow being what hands out this identifier. A null result means that no
  // spare row exists and one has to be built.
  auto* row = static_cast<FriendListNode*>(list.GetCellView(kRowIdentifier));
  if (!row) row = &MakeRow(list);
  row->SetData(dataSet->at(static_cast<std::size_t>(dataIndex)));
  return row;
}

// Returns the live list, not a copy: the reference sees later deletions, and iterators into it do
// not survive them. Before the first UpdateDataSource it is a shared empty list.
const std::vector<std::string>& FriendListView::GetUsingDataSource() const {
  static const std::vector<std::string> kNone;
  return dataSet ? *dataSet : kNone;
}

// Replaces the whole list and moves the selection to its first entry, or clears it when there is
// none.
void FriendListView::UpdateDataSource(std::vector<std::string> data) {
  thisScroller->dataSource = this;
  dataSet = std::move(data);
  // The selection changes before the reload, so the rows compare with the new id when they are
  // drawn. No separate refresh is needed, hence the false.
  if (dataSet->empty()) window->EndEditFriend(false);
  else window->BeginEditFriend(dataSet->front(), false);
  thisScroller->ReloadData();
}

void FriendListView::DeleteIndexFromDataSource(int index) {
  if (!dataSet || index < 0 || index >= static_cast<int>(dataSet->size())) return;
  // The first visible index is read before the reload and restored after it, so the list does not
  // jump to the top. If index 7 of 8 rows was first, 7 rows remain and the target is clamped to 6.
  // A negative start index counts as 0.
  const int first = std::max(thisScroller->StartDataIndex(), 0);
  dataSet->erase(dataSet->begin() + index);
  thisScroller->ReloadData();
  if (!dataSet->empty()) thisScroller->JumpToDataIndex(std::min(first, static_cast<int>(dataSet->size()) - 1));
}

void FriendListView::UpdateDataSourceWithinVisibleRange() { thisScroller->RefreshActiveCellViews(); }

void FriendListView::OnDestroy() {
  // The scroller is released just when it still points here, so a source set later by someone else
  // is kept.
  if (thisScroller && thisScroller->dataSource == this) thisScroller->dataSource = nullptr;
}

// --- Tabs -----------------------------------------------------------------------------------------------------

void FriendTypeToggle::OnToggleValueChanged(bool isOn) {
  if (text) text->color = isOn ? onColor : offColor;
  // The tab going off merely changes its colour; the one going on loads the list.
  if (isOn && listWindow) listWindow->OnToggleTypeChanged(type);
}

// --- Window ---------------------------------------------------------------------------------------------------

FriendListWindow& FriendListWindow::Build(CanvasGroup& panel, UIViewTransitionManager& transitions,
                                          ErrorDialog& dialog, ConnectionCircle& busy) {
  // The panel must already have its card as first child. The previous active state is remembered
  // and restored at the end, because OnEnable uses the list, the pane and the badge, which do not
  // exist before then.
  GameObject& root = panel.gameObject();
  const bool wasActive = root.activeSelf();
  root.SetActive(false); // wired up before it wakes
  GameObject& card = root.GetChild(0);
  FriendListWindow& window = root.AddComponent<FriendListWindow>();
  window.transitionManager = &transitions;
  window.errorDialog = &dialog;
  window.circle = &busy;

  // Tabs, with the request badge on the last one.
  GameObject& tabRow = UiFactory::CreateObject(card, "Tabs", {0.5f, 1}, {0, -270}, {900, 96});
  window.friendListTypeGroup = &tabRow.AddComponent<ToggleGroup>();
  const char* captions[] = {"全部好友", "特别关注", "好友请求"};
  for (int i = 0; i < 3; ++i) {
    Toggle& toggle = UiFactory::CreateTab(tabRow, captions[i], captions[i], {0.5f, 0.5f},
                                          {static_cast<float>(i - 1) * 300, 0}, {284, 96}, *window.friendListTypeGroup);
    FriendTypeToggle& tab = toggle.gameObject().AddComponent<FriendTypeToggle>();
    // The tab's position is its list type: RebuildList casts this number to FriendListType, so the
    // order of the captions must match that enum.
    tab.type = i;
    tab.toggle = &toggle;
    tab.listWindow = &window;
    tab.text = toggle.gameObject().GetComponentInChildren<Label>(true);
    tab.onColor = theme::kInkOnPrimary;
    tab.offColor = theme::kInk;
    window.tabs.push_back(&tab);
    window.connections.push_back(toggle.onValueChanged.Connect([&tab](bool on) { tab.OnToggleValueChanged(on); }));
    // Switched on without notification because the handler would load a list whose view is created
    // further down. The first load is left to OnEnable.
    if (i == 0) toggle.SetIsOnWithoutNotify(true);
  }
  // Index 2 is the request tab of the caption array above.
  ui::Image& badge = UiFactory::CreatePanel(window.tabs[2]->toggle->gameObject(), "Badge", theme::kDanger, 26, {1, 1},
                                        {-10, -10}, {60, 52});
  window.acceptNode = &badge.gameObject();
  window.acceptText = &UiFactory::CreateLabel(badge.gameObject(), "Count", "", theme::kFontSmall, theme::kInkOnPrimary);

  // The list.
  ScrollRect& scroll = UiFactory::CreateScrollView(card, "List", {0.5f, 1}, {0, -350 - 260}, {920, 520});
  RecyclingListView& recycling = scroll.gameObject().AddComponent<RecyclingListView>();
  FriendListView& list = scroll.gameObject().AddComponent<FriendListView>();
  list.window = &window;
  list.thisScroller = &recycling;
  window.listView = &list;

  // The detail pane.
  ui::Image& pane = UiFactory::CreatePanel(card, "Detail", theme::kSurfaceSunken, theme::kRadius, {0.5f, 0}, {0, 350},
                                       {920, 330});
  GameObject& p = pane.gameObject();
  window.avatarUI = &AvatarUI::Create(p, "Avatar", {0, 0.5f}, {130, 0}, {180, 300});
  window.userNameText = &LabelIn(p, "Name", {0, 1}, {460, -55}, {420, 64}, theme::kFontHeading, theme::kInk);
  window.userCreditText = &LabelIn(p, "Credit", {0, 1}, {460, -115}, {420, 50}, theme::kFontCaption, theme::kInk);
  window.userTitleText = &LabelIn(p, "Title", {0, 1}, {460, -165}, {420, 50}, theme::kFontCaption, theme::kInkMuted);
  // `target` is the address of the window's field, so one loop can create each label and store it.
  // Caption and number share an `x`: 320, 430, 540 and 650.
  struct Stat {
    const char* name;
    const char* caption;
    Label** target;
  } stats[] = {{"Likes", "赞", &window.userTotalText},
               {"Gold", "金杯", &window.userGoldText},
               {"Silver", "银杯", &window.userSilverText},
               {"Brown", "铜杯", &window.userBrownText}};
  for (int i = 0; i < 4; ++i) {
    const float x = 320 + static_cast<float>(i) * 110;
    LabelIn(p, stats[i].name, {0, 0}, {x, 90}, {110, 40}, theme::kFontSmall, theme::kInkMuted,
            HorizontalAlignment::Center)
        .SetText(stats[i].caption);
    *stats[i].target = &LabelIn(p, stats[i].name, {0, 0}, {x, 45}, {110, 50}, theme::kFontCaption, theme::kInk,
                                HorizontalAlignment::Center);
  }
  // Buttons that are not shown together share a place: delete and accept at -70, the two mark
  // buttons and reject at -170. BeginEditFriend shows at most one in each.
  auto action = [&](const char* name, const char* caption, float y, Color color, void (FriendListWindow::*handler)()) {
    Button& button = UiFactory::CreateButton(p, name, caption, {1, 1}, {-100, y}, {170, 84}, color);
    // `handler` is captured by value because it is a parameter that ends with this call, long
    // before a click.
    window.connections.push_back(button.onClick.Connect([&window, handler] { (window.*handler)(); }));
    return &button;
  };
  window.deleteButton = action("Delete", "删除", -70, theme::kDanger, &FriendListWindow::OnDeleteFriendClicked);
  window.markOnButton = action("MarkOn", "关注", -170, theme::kAccent, &FriendListWindow::OnMarkOnFriendClicked);
  window.markOffButton = action("MarkOff", "取消关注", -170, theme::kSecondary, &FriendListWindow::OnMarkOffFriendClicked);
  window.acceptButton = action("Accept", "同意", -70, theme::kSuccess, &FriendListWindow::OnAcceptFriendClicked);
  window.rejectButton = action("Reject", "拒绝", -170, theme::kDanger, &FriendListWindow::OnRejectFriendClicked);
  // The mask fills the whole pane. While it is on, the widgets below may keep the data of the last
  // person, so EndEditFriend need not clear them.
  ui::Image& mask = UiFactory::CreatePanel(p, "EmptyMask", theme::kSurfaceSunken, theme::kRadius, {0.5f, 0.5f}, {}, {});
  UiFactory::Rect(mask.gameObject()).Stretch();
  UiFactory::CreateLabel(mask.gameObject(), "Text", "还没有选择好友", theme::kFontBody, theme::kInkMuted);
  window.emptyMask = &mask.gameObject();

  Button& back = UiFactory::CreateButton(card, "Back", "返回", {0.5f, 0}, {0, 110}, {640, theme::kControlHeight},
                                         theme::kSecondary);
  window.connections.push_back(back.onClick.Connect([&window] { window.QuitToStartMenu(); }));
  root.SetActive(wasActive);
  return window;
}

void FriendListWindow::Awake() { instance = this; }

void FriendListWindow::OnDestroy() {
  connections.clear();
  // Cleared just when it still refers to this window, so a newer one that has registered itself
  // stays reachable.
  if (instance == this) instance = nullptr;
}

// The routines ask this after their awaits, as the player may have left the window by then. A
// hidden window skips the list update and fetches afresh in OnEnable.
bool FriendListWindow::IsShown() const { return gameObject().activeInHierarchy(); }

void FriendListWindow::OnEnable() {
  // RebuildList draws everything anew, so an earlier redraw mark is spent.
  syncDirty = false;
  RebuildList();
  SyncUnreadCount();
}

void FriendListWindow::OnDisable() {
  CurrentEditingFriendID.reset();
  syncDirty = false;
}

// `syncDirty` alone redraws the pane and the visible rows. With `updateDirty` as well, the ids are
// fetched first and the redraw follows a frame later. `updateDirty` without `syncDirty` waits.
void FriendListWindow::Update() {
  if (syncDirty) {
    if (updateDirty) {
      updateDirty = false;
      RebuildList(); // syncDirty stays: the next frame redraws the pane
    } else {
      SyncFriendData();
    }
  }
  // The badge follows the container by polling, whatever the two flags say.
  SyncUnreadCount();
}

void FriendListWindow::RebuildList() {
  std::vector<std::string> ids;
  NetworkManager::GetFriendList(ids, static_cast<ListType>(GetCurrentChosenType()));
  listView->UpdateDataSource(std::move(ids));
}

int FriendListWindow::GetCurrentChosenType() const {
  for (const FriendTypeToggle* tab : tabs)
    if (tab->toggle && tab->toggle->isOn()) return tab->type;
  // With no tab on, the first list type is assumed.
  return 0;
}

void FriendListWindow::OnToggleTypeChanged(int type) {
  std::vector<std::string> ids;
  // Takes the type from the event instead of GetCurrentChosenType, so it does not matter whether
  // the former tab has been switched off yet.
  NetworkManager::GetFriendList(ids, static_cast<ListType>(type));
  listView->UpdateDataSource(std::move(ids));
}

void FriendListWindow::SyncFriendData() {
  // Redraws from the local data and keeps both the ids and the selection; RebuildList would move
  // the selection to the first entry.
  syncDirty = false;
  if (CurrentEditingFriendID) BeginEditFriend(CurrentEditingFriendID, false);
  listView->UpdateDataSourceWithinVisibleRange();
}

void FriendListWindow::SyncUnreadCount() {
  const int count = FriendListContainer::GetPendencyCount();
  acceptNode->SetActive(count > 0);
  // The number is capped: 150 requests show as 99. At 0 the text is left alone, since the badge is
  // hidden.
  if (count > 0) acceptText->SetText(std::to_string(std::min(count, 99)));
}

void FriendListWindow::EndEditFriend(bool refreshList) {
  emptyMask->SetActive(true);
  CurrentEditingFriendID.reset();
  if (refreshList) listView->UpdateDataSourceWithinVisibleRange();
}

void FriendListWindow::ShowCard(const FriendRequestData& card, std::string_view name, std::string_view city) {
  userNameText->SetText(PeerText(name, kMaxNameChars));
  userNameText->color = NameColorByCredit(card.credit);
  GlobalStringBuilder::LocalizeCreditNumberOnlyText(card.credit, *userCreditText);
  userTitleText->SetText(kPlayerTitle);
  avatarUI->Setup(AvatarRepresent(card.representBase64));
  avatarUI->SetCity(PeerText(city, kMaxCityChars));
  userTotalText->SetText(std::to_string(card.likes));
  userGoldText->SetText(std::to_string(card.golden));
  userSilverText->SetText(std::to_string(card.silver));
  userBrownText->SetText(std::to_string(card.brown));
}

// Puts a person into the pane and makes the id the current one; an empty id clears the pane
// instead. `refreshList` asks for a redraw of the visible rows, which callers that reload the list
// themselves leave out. An id that is neither a friend nor a request leaves the pane and the
// selection as they are.
void FriendListWindow::BeginEditFriend(const std::optional<std::string>& friendID, bool refreshList) {
  if (!friendID) {
    EndEditFriend(refreshList);
    return;
  }
  im::FriendProfile profile;
  im::FriendAddPendency request;
  // Friends are looked up first, so someone found in both places is shown as a friend.
  if (NetworkManager::TryGetFriendDetail(*friendID, profile)) {
    emptyMask->SetActive(false);
    // Must be set before the refresh at the end, because the rows read it to choose their
    // background.
    CurrentEditingFriendID = friendID;
    const im::UserProfile& user = profile.friend_profile_user_profile;
    const FriendRequestData card = FriendRequestData::ConvertFromJsonSafe(user.user_profile_face_url);
    ShowCard(card, user.user_profile_nick_name.empty() ? *friendID : user.user_profile_nick_name,
             user.user_profile_location);
    const bool marked = FriendListContainer::IsFriendMarkedAsCloseFriend(*friendID);
    Show(deleteButton, true);
    // Exactly one of the two mark buttons is visible, depending on the current mark.
    Show(markOnButton, !marked);
    Show(markOffButton, marked);
    Show(acceptButton, false);
    Show(rejectButton, false);
  } else if (NetworkManager::TryGetFriendRequest(*friendID, request)) {
    emptyMask->SetActive(false);
    CurrentEditingFriendID = friendID;
    const FriendRequestData card = FriendRequestData::ConvertFromJsonSafe(request.friend_add_pendency_add_wording);
    ShowCard(card, request.friend_add_pendency_nick_name.empty() ? *friendID : request.friend_add_pendency_nick_name,
             "");
    Show(deleteButton, false);
    Show(markOnButton, false);
    Show(markOffButton, false);
    Show(acceptButton, true);
    Show(rejectButton, true);
  }
  if (refreshList) listView->UpdateDataSourceWithinVisibleRange();
}

void FriendListWindow::QuitToStartMenu() {
  if (transitionManager) transitionManager->TransitionFromFriendListMenuToStartMenu();
}

void FriendListWindow::OnDeleteFriendClicked() {
  // The routine gets its own copy of the id: the selection may change while the dialog is open,
  // and the deletion must still concern the friend it was asked for.
  if (CurrentEditingFriendID) StartRoutine(DeleteFriendProcess(*CurrentEditingFriendID));
}

void FriendListWindow::OnAcceptFriendClicked() {
  if (CurrentEditingFriendID) StartRoutine(AcceptFriendProcess(*CurrentEditingFriendID));
}

void FriendListWindow::OnRejectFriendClicked() {
  if (CurrentEditingFriendID) StartRoutine(RejectFriendProcess(*CurrentEditingFriendID));
}

void FriendListWindow::OnMarkOnFriendClicked() {
  if (!CurrentEditingFriendID) return;
  // Copied because the calls below assign to CurrentEditingFriendID.
  const std::string id = *CurrentEditingFriendID;
  FriendListContainer::MarkFriend(id, true);
  BeginEditFriend(id, true);
}

void FriendListWindow::OnMarkOffFriendClicked() {
  if (!CurrentEditingFriendID) return;
  const std::string id = *CurrentEditingFriendID;
  FriendListContainer::MarkFriend(id, false);
  // Under the marked-friends tab the person no longer belongs to the list, so the row goes.
  // Elsewhere it stays, and a redraw swaps the button and hides the star.
  if (GetCurrentChosenType() == static_cast<int>(ListType::WatchedOnly)) DeleteElementFromListLocal(id);
  else SyncFriendData();
}

// Removes one row and moves the selection to its neighbour, the next one if there is one, else the
// previous. In A, B, C, removing B selects C and removing C selects B; removing a sole entry
// leaves `next` empty, which brings up the mask. An id not in the shown list does nothing.
void FriendListWindow::DeleteElementFromListLocal(const std::string& friendID) {
  const std::vector<std::string>& shown = listView->GetUsingDataSource();
  const auto it = std::find(shown.begin(), shown.end(), friendID);
  if (it == shown.end()) return;
  const int index = static_cast<int>(it - shown.begin());
  // Held as a copy, taken before the deletion, since `shown` refers to the very vector that
  // shrinks.
  std::optional<std::string> next;
  if (index + 1 < static_cast<int>(shown.size())) next = shown[static_cast<std::size_t>(index) + 1];
  else if (index > 0) next = shown[static_cast<std::size_t>(index) - 1];
  listView->DeleteIndexFromDataSource(index);
  BeginEditFriend(next, false);
}

namespace {

// The player's answer to a two-button dialog; kept apart from the routine, which may be stopped first.
struct DialogAnswer {
  bool done = false;
  bool yes = false;
};

} // namespace

Routine FriendListWindow::DeleteFriendProcess(std::string friendID) {
  auto answer = std::make_shared<DialogAnswer>();
  // The wait condition gets a plain pointer, so this temporary in the co_await expression owns
  // nothing. The routine's own `answer` keeps the target alive while it waits.
  const DialogAnswer* seen = answer.get();
  errorDialog->Show("您确定要删除此好友吗？", "确定", "取消", [answer](bool yes) {
    answer->done = true;
    answer->yes = yes;
  });
  co_await WaitUntil([seen] { return seen->done; });
  if (!answer->yes) co_return;
  // Taken after the confirmation, so the busy circle does not cover the question. The token is a
  // local of the routine and lives until it ends, on the early return too.
  const OverlayToken busy = circle->AcquireCircle();
  bool removed = false;
  // Routines are made before they are awaited: GCC 12 destroys class temporaries of a co_await expression twice.
  Routine remove = NetworkManager::RemoveFriend(friendID, errorDialog, [&removed](bool ok) { removed = ok; });
  co_await std::move(remove);
  // After a failure the local data stays untouched, so friend, row and selection remain as they
  // were.
  if (!removed) co_return;
  FriendListContainer::DeleteFriend(friendID);
  // The deleted id must not stay selected, even when the window is hidden and no neighbour gets
  // chosen below.
  CurrentEditingFriendID.reset();
  if (IsShown()) {
    DeleteElementFromListLocal(friendID);
    SyncUnreadCount();
  }
}

// Runs like the deletion but without a question: the service answers first, and then the request
// leaves the container and the list.
Routine FriendListWindow::AcceptFriendProcess(std::string friendID) {
  const OverlayToken busy = circle->AcquireCircle();
  bool accepted = false;
  // `accepted` may be captured by reference because it lives in the frame of this routine, which
  // waits for the call to finish.
  Routine accept = NetworkManager::AcceptFriend(friendID, errorDialog, [&accepted](bool ok) { accepted = ok; });
  co_await std::move(accept);
  if (!accepted) co_return;
  FriendListContainer::DeleteFriendRequest(friendID);
  CurrentEditingFriendID.reset();
  if (IsShown()) {
    DeleteElementFromListLocal(friendID);
    SyncUnreadCount();
  }
}

Routine FriendListWindow::RejectFriendProcess(std::string friendID) {
  const OverlayToken busy = circle->AcquireCircle();
  co_await WaitForNextFrame();
  // Answered on the service too, so the request does not come back with the next synchronisation; the answer's
  // outcome changes nothing here.
  Routine reject = NetworkManager::RejectFriend(friendID, nullptr, nullptr);
  // Started on its own and not awaited, so the request disappears here at once, unlike in
  // AcceptFriendProcess, which waits for success.
  StartRoutine(std::move(reject));
  FriendListContainer::DeleteFriendRequest(friendID);
  CurrentEditingFriendID.reset();
  if (IsShown()) {
    DeleteElementFromListLocal(friendID);
    SyncUnreadCount();
  }
}

// The routine takes the id by value: the caller's string belongs to a card that is destroyed when
// OnGoToRoomClicked returns.
void FriendListWindow::TryJoinRoomProcess(const std::string& roomID) { StartRoutine(JoinRoomProcess(roomID)); }

Routine FriendListWindow::JoinRoomProcess(std::string roomID) {
  const OverlayToken busy = circle->AcquireCircle();
  UserInfo::SetZELTInfo();
  // Kept in a local because JoinRoom receives its address, which has to stay valid across the
  // await.
  const UserProperties me = NetworkManager::GetCurrentUserPropertyForGaming();
  Routine join = NetworkManager::JoinRoom(UserInfo::userCustomName, &me, UserSharedBooleanMask(), roomID, errorDialog,
                                          [] {}, "", 0);
  co_await std::move(join);
}

} // namespace qb
