// Builds the game scene. Menus of pieces still to come are simple panels with their titles and the buttons that
// drive the view manager's transitions.
#include "game/GameScene.h"

#include "content/AppearanceWindow.h"
#include "content/AvatarStorage.h"
#include "content/WordShopContainer.h"
#include "content/WorkShopView.h"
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
#include "game/RewindChooseView.h"
#include "game/RewindRankView.h"
#include "game/RewindRateView.h"
#include "game/RewindView.h"
#include "game/UIViewTransitionManager.h"
#include "lobby/EmptyCounter.h"
#include "lobby/EmptyInputHandler.h"
#include "lobby/FriendListWindow.h"
#include "lobby/ReadyListView.h"
#include "lobby/RoomListView.h"
#include "lobby/RoomSettingsView.h"
#include "lobby/StartMenuView.h"
#include "online/AdMgr.h"
#include "online/StandInAdSdk.h"
#include "online/TcbMsg.h"
#include "online/WordFilter.h"
#include "room/FeedbackValueTrackingManager.h"
#include "room/LocalServerConfig.h"
#include "room/NetClient.h"
#include "room/NetworkManager.h"
#include "room/RoomDataPersistentCache.h"
#include "room/UserInfo.h"
#include "shell/AgeTipsWindow.h"
#include "shell/AgreementWindows.h"
#include "shell/BroadcastWindow.h"
#include "shell/ConnectionCircle.h"
#include "shell/DialogMasks.h"
#include "shell/ErrorDialog.h"
#include "shell/FirstPrivacyWindow.h"
#include "shell/FloatingBackground.h"
#include "shell/LogoSceneController.h"
#include "shell/MiniAlertView.h"
#include "shell/SimpleAlertView.h"
#include "shell/SoundController.h"

#include <vector>

namespace qb {

using namespace qb::ui;

namespace {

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

  // Menus, bottom to top in drawing order; the start menu is filled in once the view manager exists.
  GameObject& startMenuHolder = UiFactory::CreateStretched(canvas, "StartMenuHolder");
  RoomListView& roomListView = RoomListView::Build(canvas);
  CanvasGroup& roomList = *roomListView.gameObject().GetComponent<CanvasGroup>();
  CanvasGroup& friendList = MenuPanel(canvas, "FriendList", "好友", false);
  CanvasGroup& appearance = MenuPanel(canvas, "Appearance", "装扮", false);

  // Stage views and the chat.
  ReadyListView& readyList = ReadyListView::Build(canvas, input);
  readyList.storePageURL = options.storePageURL;
  PaintView& paintView = PaintView::Build(canvas, input);
  RewindView& rewindView = RewindView::Build(canvas, input);
  RewindRateView& rewindRateView = RewindRateView::Build(canvas, input);
  RewindChooseView& rewindChooseView = RewindChooseView::Build(canvas, input);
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
  // The first-run windows and the start-up notice, under the dialog.
  FirstPrivacyWindow& privacyWindow = FirstPrivacyWindow::Build(canvas, mask, input);
  BroadcastWindow& broadcastWindow = BroadcastWindow::Build(canvas, mask, input);
  AgreementWindows& agreementWindow = AgreementWindows::Build(canvas, mask);
  AgeTipsWindow& ageTipsWindow = AgeTipsWindow::Build(canvas, mask);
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
  // The boot notice over everything, until it has been up long enough.
  LogoSceneController& logoOverlay = LogoSceneController::BuildOverlay(canvas);

  GameObject& flow = scene.CreateObject("GameFlow");
  flow.SetActive(false); // wired up before anything wakes
  UIViewTransitionManager& manager = flow.AddComponent<UIViewTransitionManager>();
  manager.eventSystem = &input;
  StartMenuView& startMenuView = StartMenuView::Build(startMenuHolder, manager, agreementWindow, ageTipsWindow, workshop);
  manager.startMenu = startMenuView.gameObject().GetComponent<CanvasGroup>();
  manager.ageTipsWindow = &ageTipsWindow;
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
  rewindView.controller = &controller;
  rewindView.errorDialog = &dialog;
  rewindView.circle = &circle;
  // A replay card's report button opens the drawing report window.
  rewindView.avatar1->reportWindow = manager.reportWindowView;
  rewindView.avatar2->reportWindow = manager.reportWindowView;
  rewindRateView.stateController = &controller;
  rewindRateView.errorDialog = &dialog;
  rewindRateView.circle = &circle;
  rewindChooseView.stateController = &controller;
  rewindChooseView.circle = &circle;
  controller.signIn = options.signIn;
  controller.rejoinOffer = options.rejoinOffer;
  controller.analyticsAppKey = options.analyticsAppKey;
  controller.analyticsChannel = options.analyticsChannel;
  controller.logoOverlay = &logoOverlay;
  controller.privacyWindow = &privacyWindow;
  controller.broadcastWindow = &broadcastWindow;
  controller.launchingTextRoot = startMenuView.launchingTextRoot;
  controller.launchingText = startMenuView.launchingText;
  controller.startMenuButtons = startMenuView.entryButtons;

  // The periodic ban check, from five minutes after the game is ready.
  BanStateChecker& banChecker = flow.AddComponent<BanStateChecker>();
  banChecker.errorDialog = &dialog;
  banChecker.stateController = &controller;

  // The friends window: its lists, detail pane and back button live in the friends menu's card.
  FriendListWindow::Build(friendList, manager, dialog, circle);
  // The appearance window: profile, wardrobe, shop and the name change, in the appearance menu's card.
  AppearanceWindow::Build(appearance, &manager, dialog, mask, circle, &adverts);
  manager.friendListDataReady = [] { return NetworkManager::IsFriendListDataReady(); };

  flow.SetActive(true);
}

} // namespace qb
