// Builds the game scene. Menus of pieces still to come are simple panels with their titles and the buttons that
// drive the view manager's transitions; stage views still to come show their stage's name.
#include "game/GameScene.h"

#include "content/AppearanceWindow.h"
#include "content/AvatarStorage.h"
#include "content/WorkShopView.h"
#include "content/WordShopContainer.h"
#include "engine/core/Connection.h"
#include "engine/core/GameObject.h"
#include "engine/core/Scene.h"
#include "engine/ui/Button.h"
#include "engine/ui/CanvasGroup.h"
#include "engine/ui/EventSystem.h"
#include "engine/ui/Image.h"
#include "engine/ui/Label.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/Theme.h"
#include "engine/ui/UiFactory.h"
#include "game/BanStateChecker.h"
#include "game/ChatView.h"
#include "game/GameStateController.h"
#include "game/PaintView.h"
#include "game/ReportChatWindowView.h"
#include "game/ReportWindowView.h"
#include "game/RewindRankView.h"
#include "game/StagePlaceholderView.h"
#include "game/UIViewTransitionManager.h"
#include "lobby/EmptyCounter.h"
#include "lobby/EmptyInputHandler.h"
#include "lobby/FriendListWindow.h"
#include "lobby/ReadyListView.h"
#include "lobby/RoomListView.h"
#include "lobby/RoomSettingsView.h"
#include "online/AdMgr.h"
#include "online/StandInAdSdk.h"
#include "online/TcbMsg.h"
#include "online/WordFilter.h"
#include "room/NetworkManager.h"
#include "room/FeedbackValueTrackingManager.h"
#include "room/LocalServerConfig.h"
#include "room/NetClient.h"
#include "room/RoomDataPersistentCache.h"
#include "room/UserInfo.h"
#include "shell/ConnectionCircle.h"
#include "shell/DialogMasks.h"
#include "shell/ErrorDialog.h"
#include "shell/FloatingBackground.h"
#include "shell/MiniAlertView.h"
#include "shell/SimpleAlertView.h"
#include "shell/SoundController.h"

#include <functional>
#include <vector>

namespace qb {

using namespace qb::ui;

namespace {

// Keeps the menu buttons connected to the view manager for the life of the scene.
class GameSceneButtons : public Component {
public:
  std::vector<Connection> connections;
};

CanvasGroup& MenuPanel(GameObject& canvas, const char* name, const char* title, bool active) {
  GameObject& object = UiFactory::CreateStretched(canvas, name);
  CanvasGroup& group = object.AddComponent<CanvasGroup>();
  ui::Image& card = UiFactory::CreatePanel(object, "Card", theme::kSurface, theme::kRadiusLarge, {0.5f, 0.5f}, {0, 0},
                                       {1080 - 2 * theme::kSpaceLarge, 1400});
  GameObject& heading = UiFactory::CreateObject(card.gameObject(), "Title", {0.5f, 1}, {0, -140}, {900, 120});
  Label& label = UiFactory::CreateLabel(heading, "Text", title, theme::kFontTitle, theme::kInk);
  label.SetFontWeight(FontWeight::Bold);
  object.SetActive(active);
  return group;
}

void AddButton(CanvasGroup& menu, GameSceneButtons& links, const char* name, const char* caption, float y,
               std::function<void()> action, Color color = theme::kPrimary) {
  GameObject& card = menu.gameObject().GetChild(0);
  Button& button = UiFactory::CreateButton(card, name, caption, {0.5f, 0.5f}, {0, y}, {640, theme::kControlHeight},
                                           color);
  links.connections.push_back(button.onClick.Connect(std::move(action)));
}

template <class View> View& StageView(GameObject& canvas, const char* name, EventSystem& input) {
  GameObject& object = UiFactory::CreateStretched(canvas, name);
  View& view = object.AddComponent<View>();
  view.eventSystem = &input;
  view.canvasGroup = &object.AddComponent<CanvasGroup>();
  object.SetActive(false);
  return view;
}

StagePlaceholderView& PlaceholderView(GameObject& canvas, const char* name, EventSystem& input) {
  StagePlaceholderView& view = StageView<StagePlaceholderView>(canvas, name, input);
  ui::Image& card = UiFactory::CreatePanel(view.gameObject(), "Card", theme::kSurface, theme::kRadiusLarge, {0.5f, 0.5f},
                                       {0, 80}, {1080 - 2 * theme::kSpaceLarge, 1200});
  GameObject& holder = UiFactory::CreateObject(card.gameObject(), "Stage", {0.5f, 0.5f}, {0, 0}, {900, 200});
  view.stageText = &UiFactory::CreateLabel(holder, "Text", "", theme::kFontTitle, theme::kInk);
  return view;
}

} // namespace

void GameScene::Build(Scene& scene, const GameSceneOptions& options) {
  EventSystem& input = *UiFactory::CreateEventSystem(scene).GetComponentInChildren<EventSystem>(true);
  GameObject& canvas = UiFactory::CreateCanvas(scene, "Canvas");

  // The room-server client and the network manager the controller talks through, and the stream of player-record
  // changes.
  GameObject& services = scene.CreateObject("Services");
  services.AddComponent<NetClient>();
  // The development room server's address, the local player's identity and the cache of room players (kept
  // across restarts, saved when the game loses the focus).
  services.AddComponent<LocalServerConfig>();
  services.AddComponent<UserInfo>();
  services.AddComponent<RoomDataPersistentCache>();
  services.AddComponent<FeedbackValueTrackingManager>();
  TcbMsg& operations = services.AddComponent<TcbMsg>();
  // The avatar catalogue every view paints players with; it loads on the first frame.
  AvatarStorage::Build(services, options.avatarCataloguePath);
  // The player's word dictionaries and the shared-dictionary caches; they survive scene loads.
  WordShopContainer::Build(services);
  if (options.audio) SoundController::Build(services, *options.audio);

  FloatingBackground& background = FloatingBackground::Build(canvas, options.ui);

  // Menus, bottom to top in drawing order.
  CanvasGroup& startMenu = MenuPanel(canvas, "StartMenu", "Quibbo", true);
  RoomListView& roomListView = RoomListView::Build(canvas);
  CanvasGroup& roomList = *roomListView.gameObject().GetComponent<CanvasGroup>();
  CanvasGroup& friendList = MenuPanel(canvas, "FriendList", "好友", false);
  CanvasGroup& appearance = MenuPanel(canvas, "Appearance", "装扮", false);

  // Stage views and the chat.
  ReadyListView& readyList = ReadyListView::Build(canvas, input);
  readyList.storePageURL = options.storePageURL;
  PaintView& paintView = PaintView::Build(canvas, input);
  StagePlaceholderView& rewindView = PlaceholderView(canvas, "RewindView", input);
  StagePlaceholderView& rewindRateView = PlaceholderView(canvas, "RewindRateView", input);
  StagePlaceholderView& rewindChooseView = PlaceholderView(canvas, "RewindChooseView", input);
  RewindRankView& rewindRankView = RewindRankView::Build(canvas, input);
  // The chat; a tap on a sender's name opens the chat report window, laid out with the windows below.
  GameObject& chatHolder = UiFactory::CreateStretched(canvas, "Chat");

  // The room-settings panel sits over the room list and the waiting room.
  RoomSettingsView& settingsView = RoomSettingsView::Build(canvas);
  CanvasGroup& roomSettings = *settingsView.gameObject().GetComponent<CanvasGroup>();
  // The word workshop opens from the start menu.
  WorkShopView& workshop = WorkShopView::Build(canvas);

  // Overlays, topmost last: the dim mask, the dialog, the busy circle, and the toasts over them all, so a message
  // raised while the screen is dimmed can still be read.
  DialogMasks& mask = DialogMasks::Build(canvas);
  ReportChatWindowView& reportChatWindow = ReportChatWindowView::Build(canvas, mask);
  ReportWindowView& reportWindow = ReportWindowView::Build(canvas, mask, options.codec);
  ChatView& chat = ChatView::Build(chatHolder, input, reportChatWindow);
  ChatViewSize& chatSize = chatHolder.AddComponent<ChatViewSize>();
  chatSize.rootCanvas = &UiFactory::Rect(canvas);
  chatSize.chatWindowHeight = chat.blueBG;
  chatSize.normalSize = &chat;
  chatSize.standardScreenHeight = RectTransform::kCanvasHeight;
  paintView.UseMask(mask);
  ErrorDialog& dialog = ErrorDialog::Build(canvas, mask);
  workshop.dialog = &dialog;
  operations.errorDialog = &dialog;
  ConnectionCircle& circle = ConnectionCircle::Build(canvas, mask);
  SimpleAlertView::Build(canvas);
  MiniAlertView::Build(canvas);
  // Rewarded adverts, played by the desktop stand-in in a window over everything.
  AdMgr& adverts = services.AddComponent<AdMgr>();
  adverts.circle = &circle;
  adverts.sdk = StandInAdSdk::Build(canvas);

  GameObject& flow = scene.CreateObject("GameFlow");
  flow.SetActive(false); // wired up before anything wakes
  UIViewTransitionManager& manager = flow.AddComponent<UIViewTransitionManager>();
  manager.eventSystem = &input;
  manager.startMenu = &startMenu;
  manager.roomList = &roomList;
  roomListView.Attach(dialog, circle, mask, &manager);
  // The room list's credit offers play the credit advert and its refresh asks for a profile sync.
  RoomListView::showCreditAdReward = [advertsOfScene = Handle<AdMgr>(&adverts)](std::function<void()> onEnd) {
    if (AdMgr* live = advertsOfScene.Get()) live->ShowCreditAdReward(std::move(onEnd));
  };
  RoomListView::requirePlayerSync = [] { FeedbackValueTrackingManager::RequireSync(); };
  SearchRoomView::filterText = WordFilter::Filt;
  SearchRoomView::auditText = WordCheck::Filt;
  manager.roomSettings = &roomSettings;
  manager.appearanceMenu = &appearance;
  manager.friendListMenu = &friendList;
  manager.circle = &circle;
  manager.background = &background;
  manager.chatView = &chat;
  manager.reportWindowView = &reportWindow;
  manager.readyList = &readyList;
  readyList.Attach(dialog, circle, mask, &manager);
  settingsView.transitionManager = &manager;
  settingsView.mask = &mask;
  roomListView.roomSettingsView = &settingsView;
  readyList.settingsForm = [&settingsView](bool isPublic, int capacity, const DrawGameRoomCustomProperties& settings,
                                           RoomSettingsView::Callback done) {
    settingsView.SyncSettings(true, true, isPublic, capacity, settings, std::move(done));
  };
  readyList.closeSettingsForm = [&settingsView] { settingsView.OnBackgroundClicked(); };
  // The idle watchdog of the waiting room, and its countdown there.
  EmptyInputHandler& idle = flow.AddComponent<EmptyInputHandler>();
  idle.connectionCircle = &circle;
  idle.readyList = &readyList;
  idle.readyCounterDown = readyList.timingClock;
  idle.roomSettings = &settingsView;
  idle.errorDialog = &dialog;
  readyList.emptyCounter->emptyHandler = &idle;
  manager.paintView = &paintView;
  manager.rewindView = &rewindView;
  manager.rewindRateView = &rewindRateView;
  manager.rewindChooseView = &rewindChooseView;
  manager.rewindRankView = &rewindRankView;

  GameStateController& controller = flow.AddComponent<GameStateController>();
  controller.transitionManager = &manager;
  controller.errorDialog = &dialog;
  controller.circle = &circle;
  controller.chatView = &chat;
  controller.adManager = &adverts;
  controller.storePageURL = options.storePageURL;
  controller.signIn = options.signIn;

  // The periodic ban check, from five minutes after the game is ready.
  BanStateChecker& banChecker = flow.AddComponent<BanStateChecker>();
  banChecker.errorDialog = &dialog;
  banChecker.stateController = &controller;

  // The friends window: its lists, detail pane and back button live in the friends menu's card.
  FriendListWindow::Build(friendList, manager, dialog, circle);
  // The appearance window: profile, wardrobe, shop and the name change, in the appearance menu's card.
  AppearanceWindow::Build(appearance, &manager, dialog, mask, circle, &adverts);
  manager.friendListDataReady = [] { return NetworkManager::IsFriendListDataReady(); };

  GameSceneButtons& links = flow.AddComponent<GameSceneButtons>();
  AddButton(startMenu, links, "StartGame", "开始游戏", 120, [&manager] { manager.TransitionFromStartMenuToRoomList(); });
  AddButton(startMenu, links, "Friends", "好友", -40, [&manager] { manager.TransitionFromStartMenuToFriendListMenu(); },
            theme::kSecondary);
  AddButton(startMenu, links, "Appearance", "装扮", -200,
            [&manager] { manager.TransitionFromStartMenuToAppearanceMenu(); }, theme::kSecondary);
  AddButton(startMenu, links, "WorkShop", "词库工坊", -360, [&workshop] { workshop.Open(); }, theme::kSecondary);

  flow.SetActive(true);
}

} // namespace qb
