// A headless game scene for the controller and view-manager tests: the controller, the view manager with stage
// views that record every call of the view protocol, the chat, the dialog, the sound controller and the input
// dispatcher, on the frame driver's manual clock. Rooms are made current by setting the network manager's holder.
#pragma once

#include "engine/core/GameObject.h"
#include "engine/routine/RoutineHandle.h"
#include "engine/ui/CanvasGroup.h"
#include "engine/ui/EventSystem.h"
#include "engine/ui/Label.h"
#include "engine/ui/UiFactory.h"
#include "game/ChatView.h"
#include "game/ReportChatWindowView.h"
#include "game/GameStateController.h"
#include "game/UIViewTransitionManager.h"
#include "online/TcbData.h"
#include "room/Statics.h"
#include "room/NetworkManager.h"
#include "room/RoomV3.h"
#include "room/UserInfo.h"
#include "shell/DialogMasks.h"
#include "shell/ErrorDialog.h"
#include "shell/FadeableView.h"
#include "shell/SoundController.h"
#include "tests/support/CapturingLogSink.h"
#include "tests/support/FrameDriver.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

namespace qb::test {

// A stage view that records "<name>.<operation>" for each call, with the stage for the two record hooks, and
// whether UI input was on when OnMyStateChanged ran.
class RecordingView : public FadeableView {
public:
  std::string name;
  std::vector<std::string>* calls = nullptr;
  std::vector<bool> inputAtStateChange;

  Routine FadeOut(float delay, float duration, bool disableEventSystem) override {
    calls->push_back(name + ".FadeOut");
    co_await FadeableView::FadeOut(delay, duration, disableEventSystem);
  }
  Routine FadeIn(float delay, float duration, bool restoreEventSystem) override {
    calls->push_back(name + ".FadeIn");
    co_await FadeableView::FadeIn(delay, duration, restoreEventSystem);
  }
  Routine OnAboutToFadeInt(const GameStateJson& state) override {
    calls->push_back(name + ".OnAboutToFadeInt:" + std::to_string(static_cast<int>(state.Stage)));
    co_return;
  }
  Routine OnMyStateChanged(const GameStateJson& state) override {
    calls->push_back(name + ".OnMyStateChanged:" + std::to_string(static_cast<int>(state.Stage)));
    ui::EventSystem* input = eventSystem.Get();
    inputAtStateChange.push_back(input && input->enabled());
    co_return;
  }
};

class GameFlowFixture : public ::testing::Test {
protected:
  static constexpr const char* kMe = "zelt-me";
  static constexpr const char* kRoom = "4321";

  GameFlowFixture() {
    log::SetStderrEnabled(false);
    log::SetMinimumLevel(LogLevel::Debug);
    ResetRoomStatics();
    TcbData::myPlayerData.ZeltId = kMe;
    UserInfo::zeltID = kMe;

    GameObject& root = driver->CreateObject("GameScene");
    input = &root.CreateChild("EventSystem").AddComponent<ui::EventSystem>();
    sound = &root.CreateChild("Sound").AddComponent<SoundController>();
    sound->StartRoutine(NetworkManager::Initialize("", "", "", "", nullptr, nullptr));

    GameObject& dialogObject = root.CreateChild("ErrorDialog");
    dialog = &dialogObject.AddComponent<ErrorDialog>();
    dialog->messageText = &dialogObject.CreateChild("Message").AddComponent<ui::Label>();
    dialogObject.SetActive(false);

    manager = &root.CreateChild("ViewManager").AddComponent<UIViewTransitionManager>();
    manager->eventSystem = input;
    manager->startMenu = &Menu(root, "StartMenu", true);
    manager->roomList = &Menu(root, "RoomList", false);
    manager->friendListMenu = &Menu(root, "FriendList", false);
    manager->appearanceMenu = &Menu(root, "Appearance", false);
    manager->roomSettings = &Menu(root, "RoomSettings", false);
    manager->readyList = &View(root, "readyList");
    manager->paintView = &View(root, "paintView");
    manager->rewindView = &View(root, "rewindView");
    manager->rewindRateView = &View(root, "rewindRateView");
    manager->rewindChooseView = &View(root, "rewindChooseView");
    manager->rewindRankView = &View(root, "rewindRankView");
    chatCanvas = &ui::UiFactory::CreateCanvas(driver->ActiveScene(), "ChatCanvas");
    chatMask = &DialogMasks::Build(*chatCanvas);
    chatReport = &ReportChatWindowView::Build(*chatCanvas, *chatMask);
    chat = &ChatView::Build(*chatCanvas, *input, *chatReport);
    manager->chatView = chat;

    GameObject& controllerObject = root.CreateChild("GameStateController");
    controllerObject.SetActive(false);
    controller = &controllerObject.AddComponent<GameStateController>();
    controller->transitionManager = manager;
    controller->errorDialog = dialog;
    controller->chatView = chat;
  }

  ~GameFlowFixture() override {
    driver.engine.reset();
    ResetRoomStatics();
    log::SetMinimumLevel(LogLevel::Info);
    log::SetStderrEnabled(true);
  }

  // Wakes the controller and runs its start-up (a few frames, signed out) until the main loop runs.
  void StartController() {
    controller->gameObject().SetActive(true);
    driver.StepUntil([this] { return controller->GameReady(); }, 30);
  }

  ui::CanvasGroup& Menu(GameObject& root, const char* name, bool active) {
    GameObject& object = root.CreateChild(name);
    ui::CanvasGroup& group = object.AddComponent<ui::CanvasGroup>();
    object.SetActive(active);
    return group;
  }
  RecordingView& View(GameObject& root, const char* name) {
    GameObject& object = root.CreateChild(name);
    RecordingView& view = object.AddComponent<RecordingView>();
    view.name = name;
    view.calls = &calls;
    view.eventSystem = input;
    view.canvasGroup = &object.AddComponent<ui::CanvasGroup>();
    object.SetActive(false);
    views.push_back(&view);
    return view;
  }
  RecordingView& ViewNamed(const std::string& name) {
    return **std::find_if(views.begin(), views.end(), [&](RecordingView* v) { return v->name == name; });
  }

  // The player's room becomes current, as the room-server client does on the server's confirmation.
  void EnterRoom(const std::string& roomId = kRoom) {
    auto holder = std::make_shared<RoomV3>();
    holder->RoomInfo = std::make_shared<RoomRecord>();
    holder->RoomInfo->id = roomId;
    holder->RoomInfo->owner = "zelt-owner";
    for (const char* id : {"p2", "p3", "p4"}) {
      auto player = std::make_shared<RoomPlayerRecord>();
      player->id = id;
      player->name = std::string("玩家") + id;
      holder->RoomInfo->playerList.push_back(player);
    }
    NetworkManager::roomV3 = holder;
  }
  // The local room state is torn down without any room event (reconnect give-up, kick, watchdog).
  void DropRoomLocally() { NetworkManager::roomV3.reset(); }

  void Push(const std::string& json, const std::string& roomId = kRoom) {
    NetworkManager::TriggerOnReceiveDataFromServerV3(ServerMessageEvent{roomId, json});
  }
  static std::string Record(int stage, std::int64_t start, int version = 11) {
    return "{\"Version\":" + std::to_string(version) + ",\"Stage\":" + std::to_string(stage) +
           ",\"StartServerUTC\":" + std::to_string(start) + ",\"CurrentServerUTC\":" + std::to_string(start + 5) +
           "}";
  }
  // Runs frames of the default length for `seconds` of manual-clock time.
  void Run(double seconds) { driver.AdvanceTo(driver.Now() + seconds); }

  // How often a message left for the room server (none is connected here, so each one is logged as not sent).
  int SentCount(const std::string& msgName) const {
    int count = 0;
    for (const auto& entry : log.Entries())
      if (entry.message.find(msgName) != std::string::npos && entry.message.find("not sent") != std::string::npos)
        ++count;
    return count;
  }
  std::vector<std::string> CallsOf(const std::string& prefix) const {
    std::vector<std::string> out;
    for (const auto& call : calls)
      if (call.rfind(prefix, 0) == 0) out.push_back(call);
    return out;
  }

  CapturingLogSink log;
  FrameDriver driver;
  ui::EventSystem* input = nullptr;
  SoundController* sound = nullptr;
  ErrorDialog* dialog = nullptr;
  UIViewTransitionManager* manager = nullptr;
  ChatView* chat = nullptr;
  GameObject* chatCanvas = nullptr;
  DialogMasks* chatMask = nullptr;
  ReportChatWindowView* chatReport = nullptr;

  // The texts of the chat's shown lines, oldest first.
  std::vector<std::string> ChatTexts() const {
    std::vector<std::string> texts;
    for (ui::Label* line : chat->Lines())
      if (line->gameObject().activeSelf()) texts.push_back(line->text());
    return texts;
  }
  GameStateController* controller = nullptr;
  std::vector<RecordingView*> views;
  std::vector<std::string> calls;
};

} // namespace qb::test
