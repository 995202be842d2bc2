// The game scene's central controller: takes the game server's records and the room chat from the network
// manager's events into two queues, drains them once per frame, keeps the newest record of each room, and runs the
// main loop that switches the music and the views when the player enters or leaves a room or a new record arrives.
#pragma once

#include "engine/core/Component.h"
#include "engine/core/Connection.h"
#include "engine/core/GameObject.h"
#include "engine/core/Handle.h"
#include "engine/core/Signal.h"
#include "engine/render/Texture.h"
#include "engine/routine/Task.h"
#include "platform/im/ImClient.h"
#include "engine/ui/Label.h"
#include "game/GameStateJson.h"
#include "online/TcbUtil.h"
#include "platform/json/JsonFields.h"
#include "room/DismissRoomEvent.h"
#include "room/JoinRoomEvent.h"
#include "room/LeaveRoomEvent.h"
#include "room/PlayerMessageEvent.h"
#include "room/PlayerMessageJson.h"
#include "room/PlayerNetworkStateEvent.h"
#include "room/ServerMessageEvent.h"
#include "shell/BroadcastWindow.h"
#include "shell/FirstPrivacyWindow.h"
#include "shell/LogoSceneController.h"
#include "shell/SoundController.h"

#include <atomic>
#include <chrono>
#include <cstdint>
#include <deque>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <utility>
#include <vector>

namespace qb {

class AdMgr;
class ChatView;
class ConnectionCircle;
class ErrorDialog;
class UIViewTransitionManager;

class GameStateController : public Component {
public:
  using PaintMap = json::OrderedMap<PaintCache>;

  // The single controller: set when the component wakes, cleared when it is destroyed.
  static inline GameStateController* instance = nullptr;

  // --- Scene references (set by the scene builder) -------------------------------------------------------------
  UIViewTransitionManager* transitionManager = nullptr;
  ErrorDialog* errorDialog = nullptr; // every dialog of the controller
  ConnectionCircle* circle = nullptr; // the busy indicator
  ChatView* chatView = nullptr;       // target of the chat queue
  AdMgr* adManager = nullptr;         // plays the rewarded advert of the low-credit dialog
  // The store page offered by the update dialog (deployment configuration; empty: the button only closes it).
  std::string storePageURL;
  // Run the privacy consent, the store sign-in, the sign-in chain and the ban check before the network manager
  // starts; off, the game stays signed out and asks nothing (shell-only runs without a backend, tests of the
  // scene, the scripted players, which sign in on their own).
  bool signIn = false;
  // Offer the room of the rejoin record at start-up (off: a caller that rejoins on its own, the scripted players).
  bool rejoinOffer = true;
  // The analytics service's application key and channel, started with at start-up (the settings' values; no
  // key: the service is not started).
  std::string analyticsAppKey;
  std::string analyticsChannel;
  // The start-up's windows: the notice overlay it waits for, the consent window and the start-up notice window;
  // and on the start menu, its status line and the entries it hides until the game is ready.
  Handle<LogoSceneController> logoOverlay;
  Handle<FirstPrivacyWindow> privacyWindow;
  Handle<BroadcastWindow> broadcastWindow;
  Handle<GameObject> launchingTextRoot;
  Handle<ui::Label> launchingText;
  std::vector<Handle<GameObject>> startMenuButtons;

  // --- State -------------------------------------------------------------------------------------------------
  // A record was stored since the main loop last looked (one flag for all rooms).
  bool messageDirty = false;
  // Replay pictures: the textures handed out round-robin (made on first use), the picture handed out where a
  // player has none, the rendered pictures by player id, and drawings waiting to be rendered by player id.
  static constexpr std::size_t kRewindPoolSize = 16; // at least the most players of a room
  std::vector<TexturePtr> rtPool;
  TexturePtr fallbackRT;
  std::map<std::string, TexturePtr> cachedRewindPaints;
  std::map<std::string, std::vector<std::string>> cachedPaints;
  std::int32_t currentRTIndex = 0;
  // Start-up has finished; read through GameReady().
  bool gameReady = false;
  // The instant-messaging service signed this account out; set from whichever thread it reports on.
  std::atomic<bool> gameKickedOff{false};
  // Seconds during which the room-dismissed toast is suppressed; counts down each frame.
  float muteDismissRoomMessageTime = 0;
  std::chrono::system_clock::time_point lastLeaveToBackgroundTime{};
  // The main loop must ask whether the player is still in the room (after a long stay in the background).
  bool requireCheckRoom = false;
  // The presence card must go to the instant-messaging service at the next chance.
  bool syncAvatarDirty = false;
  // The newest record of each room, by room id.
  std::map<std::string, GameStateJson> currentJson;

  // Raised once with the drawings of a reply to "GRPS"; every subscriber is dropped after that raise, so a
  // subscriber connects again for the next reply. Connect through the pointer at the time of subscribing.
  std::shared_ptr<Signal<const PaintMap&>> onLostPaintsFounded = std::make_shared<Signal<const PaintMap&>>();
  // Raised with the replayed drawing's net likes (chainGood - chainBad) of a vote update.
  Signal<std::int32_t> onLikesChanged;

  // --- Operations --------------------------------------------------------------------------------------------
  // A copy of the room's newest record, or the default record: every field zero, false or empty, so Version 0
  // and Stage Prepare, with both server times at 1970-01-01.
  GameStateJson GetCurrentState(const std::string& roomID) const;
  // Queues a system line for the room chat; shown on the next frame. Any thread. Inline, so the room layer that
  // reports its notices here needs no link to this one.
  void AddSystemMessageToChatView(std::string message) {
    std::lock_guard lock(locker2);
    pendingChat.push_back({std::string(), std::move(message)});
  }
  void MuteDismissRoom(float dismissDuration) { muteDismissRoomMessageTime = dismissDuration; }
  bool GameReady() const { return gameReady; }
  // The instant-messaging layer's "signed out elsewhere": the next frame after start-up shows the quit dialog.
  // Any thread.
  void OnKickedOff() { gameKickedOff = true; }
  // The low-credit dialog: the advert that restores activity credit, or "I understand".
  void DisplayAdCredit();

  // The main loop: one pass per frame for the life of the component.
  Routine TickLogic();

  // Replay-picture cache: empties both caches and restarts the texture round.
  void ClearRewindPaintCache();
  // Renders a player's drawing chunks into the player's picture (the fallback picture when a chunk does not
  // decode); redrawn in place when it runs again for the player.
  Routine AddRewindPaintCache(std::string playerID, std::vector<std::string> paintJsonArray);
  // Draws the fallback picture into the player's picture.
  Routine AddFallbackRewindCache(std::string playerID);
  // The player's picture; without one, `fallbackRT` when `fallback` is set, else none.
  TexturePtr FetchRewindCache(const std::string& playerID, bool fallback);
  // The player's picture with `*exist` true, or `fallbackRT` with `*exist` false.
  TexturePtr FetchRewindCache(const std::string& playerID, bool* exist);
  // Asks the server ("GRPS") for the drawings of the listed players that have no picture yet and renders them
  // (the fallback picture for a drawing that is not the player's own). The list is changed in place: the players
  // with a picture are removed (the last id taking the place of a removed one), so it ends up holding the ones that
  // were missing. The answer is awaited for at most kRewindFetchSeconds of real time; after that the players still
  // missing keep no picture. The caller keeps `players` alive until the routine ends.
  Routine MakeSureRewindCacheExist(std::vector<std::string>& players);
  static constexpr double kRewindFetchSeconds = 3.0;

  // Queue sizes, for tests and diagnostics.
  std::size_t PendingDataCount();
  std::size_t PendingChatCount();

  // Network manager handlers (public so that the scene's hooks and tests can call them directly).
  void OnMessageFromServer(const ServerMessageEvent& e);
  void OnMessageFromOtherPlayer(const PlayerMessageEvent& e, const PlayerMessageJson& message);
  void OnJoinRoom(const JoinRoomEvent& e);
  void OnLeaveRoom(const LeaveRoomEvent& e);
  void OnDismissRoom(const DismissRoomEvent& e);
  void OnPlayerStatusChanged(const PlayerNetworkStateEvent& e);
  // The application went to the background (true) or came back (false).
  void OnApplicationPause(bool paused);

  // Instant-messaging handlers (public for the same reason). A request is kept when its wording is another
  // player's card; a friend system message counts only from a friend or a player with a request either way.
  void OnFriendRequestComing(const im::FriendAddPendency& pendency);
  void OnNewMessageComing(const im::ImMessage& message);
  // Raised with the other player's id when a friend accepted my request or ended the friendship while online.
  Signal<const std::string&> onFriendAcceptedByOtherOnline;
  Signal<const std::string&> OnFriendDeletedByOtherOnline;
  // The friend synchronisation and the presence-card loop, started with the start-up; they never end.
  Routine FriendSyncLoop();
  Routine PresenceCardLoop();
  // Longest wait between two rounds of either loop (unscaled seconds), unless the friends window opens or the
  // card is marked for writing.
  static constexpr double kFriendLoopSeconds = 8.0;

  // Bounds of the sign-in chain's waits (real seconds): the store's answers, the pause between two ticket
  // requests (each request is bounded by the signed endpoints' own wait), one cloud sign-in attempt, and the
  // instant-messaging sign-in after the cloud sign-in.
  static constexpr double kStoreAnswerSeconds = 10.0;
  static constexpr int kTicketRequests = 4;
  static constexpr double kTicketRetrySeconds = 2.0;
  static constexpr int kCloudSignInAttempts = 3;
  static constexpr double kCloudSignInSeconds = 30.0;
  static constexpr double kImSignInSeconds = 15.0;
  // The store's id of this game (configuration of the store's account service).
  static constexpr const char* kGameId = "quibbo";
  // Requests of the ban check at start-up.
  static constexpr int kBanRequests = 3;
  // The stored mark of the first-run consent (1 once given).
  static constexpr const char* kPrivacyKey = "privacy_first";
  // The sign-in chain or the ban check ended in its closing dialog, or the store no longer accepts this build:
  // start-up stops there.
  bool signInFailed = false;
  // The ban check has cleared the player; the network step waits for it.
  bool checkBanOK = true;
  // The word-list fetch is running.
  bool isFetchingDictionary = false;
  // The start-up waits for the player (the consent, the rejoin offer, the notice), not for a peer.
  bool waitingForPlayer = false;
  // The signed-in start-up is still on its way to the ready lobby (or to its closing dialog), waiting for a peer.
  bool StartingUp() const { return signIn && !gameReady && !signInFailed && !waitingForPlayer; }
  // The status line's text.
  const std::string& LaunchingStatus() const { return launchingStatus_; }
  // The word-list fetch's answer: the dictionary catalogue, and the start-up notice ("[version]text", or a text of
  // version 0) for the notice window.
  static void OnWordsInfo(const TcbUtil::WordsInfo& words);

  // Chat queue bound: lines from other players beyond this many drop the oldest entry.
  static constexpr std::size_t kMaxPendingChat = 20;
  // The wait for the first record after entering a room asks the server again this often (real seconds).
  static constexpr double kStageRequestInterval = 5.0;

protected:
  void Awake() override;
  void Start() override;
  void Update() override;
  void OnDestroy() override;

private:
  struct PendingChatLine {
    std::string sender; // empty: a system line
    std::string text;
  };

  Routine StartUp();
  Routine WaitForOverlay();
  Routine PrivacyConsent();
  Routine UpdateCheck();
  Routine BanCheck();
  Routine NetworkStart();
  Routine RejoinOffer();
  Routine StartUpNotice();
  Routine FetchDictionary();
  // The store's init and login (the local account), then the chain: ticket -> instant messaging -> cloud sign-in
  // with the player record -> the instant-messaging sign-in confirmed. A failure shows its closing dialog and sets
  // signInFailed.
  Routine StoreSignIn();
  Routine SignInChain();
  void ShowSignInFailure(const std::string& text);
  void SetLaunchingText(std::string text);
  void HandleServerRecords();
  void HandleServerRecord(const std::string& roomId, const std::string& text);
  void HandleChatLines();
  void ShowKickedOffDialog();
  static void SwitchMusic(const GameStateJson& record, bool isInRoom);
  Routine SendGetCurrentStage();
  // Whether this frame's pass of the main loop has anything to do: a room check asked for, the room entered or
  // left, a refused protocol version, or a new record. Most frames have none; skipping their pass spares its
  // coroutine frame.
  bool MainLoopHasWork(bool isInRoom);
  // One pass of the main loop; false when the pass ended early.
  Routine MainLoopPass(bool& isInRoom);
  // The protocol version of the room's current record; 0 without one.
  std::int32_t CurrentVersion(const std::string& roomID) const;
  Routine EnterRoom(std::string roomId, bool& isInRoom);
  Routine VersionDialog(std::int32_t version);

  // Records of the game server in arrival order: the first `count` slots, (room id, record JSON text). The slots'
  // strings are reused from record to record, so a record no longer than the earlier ones is queued without
  // taking memory; a slot that held an exceptionally long record gives its memory back once it has been handled.
  struct PendingRecords {
    std::vector<std::pair<std::string, std::string>> slots;
    std::size_t count = 0;
  };
  // `locker` guards pendingData, `locker2` guards pendingChat; no operation takes both.
  std::mutex locker;
  PendingRecords pendingData;
  std::mutex locker2;
  std::deque<PendingChatLine> pendingChat;

  // Scratch of the drains, kept so the queues keep their capacity.
  PendingRecords drainedData_;
  std::deque<PendingChatLine> drainedChat_;

  // The room whose protocol version was refused: it is left once and its dialog shown once, until the room is no
  // longer current.
  std::string versionRefusedRoom_;
  bool kickedOffDialogShown_ = false;

  void SubscribeToInstantMessaging();

  std::vector<Connection> connections_;
  std::vector<Connection> imConnections_;
  std::string launchingStatus_;
};

} // namespace qb
