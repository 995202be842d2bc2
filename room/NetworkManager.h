// The one facade through which views and controllers reach the room the player is in: room creation, joining and
// leaving, kicks, room and player properties, game commands (one frame late), chat and the owner's timer (at
// once), the current room, the ten room events, player look-ups and the estimate of the game server's clock.
// Main thread only.
#pragma once

#include "engine/core/Async.h"
#include "engine/core/Component.h"
#include "engine/core/Signal.h"
#include "engine/routine/Task.h"
#include "room/ChangeRoomEvent.h"
#include "room/DismissRoomEvent.h"
#include "online/CreateRoomResponse.h"
#include "online/RoomListResponse.h"
#include "online/SearchRoomResponse.h"
#include "room/DrawGameRoomCustomProperties.h"
#include "room/IC2SMsg.h"
#include "room/JoinRoomEvent.h"
#include "room/LeaveRoomEvent.h"
#include "room/wire/AvatarRepresent.h"
#include "room/wire/MsgId.h"
#include "room/AvatarItem.h"
#include "room/PlayerCustomStatusEvent.h"
#include "room/PlayerMessageEvent.h"
#include "room/PlayerMessageJson.h"
#include "room/PlayerNetworkStateEvent.h"
#include "room/PlayerProfileEvent.h"
#include "room/RemovePlayerEvent.h"
#include "room/RoomCellInfo.h"
#include "room/RoomV3.h"
#include "room/ServerMessageEvent.h"
#include "room/UserProperties.h"
#include "room/UserSharedBooleanMask.h"
#include "online/FriendListContainer.h"
#include "online/FriendRequestData.h"
#include "online/SystemMessageData.h"
#include "platform/im/ImRecords.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace qb {

class IErrorHandler;
class OverlayToken;

// The slot an instant-messaging call's completion fills; polled once per frame by the routine that made the call.
struct AwaitIMResponse {
  bool hasResponded = false;
  std::string json;    // the completion's data
  std::string message; // its description
  std::int32_t code = 0;
  // "[ Code = .., Message = .., JsonData = .. ]", or "[ Uninitialized Response]" before the completion.
  std::string ToString() const;
};

class NetworkManager : public Component {
public:
  ~NetworkManager() override;

  // --- State ------------------------------------------------------------------------------------------------
  // The current room's holder: set by the room-server client when the server confirms a join.
  static inline std::shared_ptr<RoomV3> roomV3;
  static inline NetworkManager* instance = nullptr;
  // The last server-time sample: a UTC date-time in ticks and the real time (seconds since start) it was taken.
  static inline std::int64_t lastSyncServerUTC = 0;
  static inline double lastSyncGameTime = 0;
  static inline bool friendListSyncing = false;

  // Stand-ins for the room cloud functions (create, search by number, list) the room operations call; each
  // returns the reply to poll once per frame. A call that is not set goes to TcbUtil's cloud function.
  struct RoomCloudCalls {
    std::function<Async<CreateRoomResponse>(std::uint32_t maxPlayer, bool isPrivate,
                                            const DrawGameRoomCustomProperties& properties)>
        CreateRoom;
    std::function<Async<SearchRoomResponse>(const std::string& roomID)> SearchRoom;
    std::function<Async<RoomListResponse>(std::int32_t cursor)> RoomList;
  };
  static inline RoomCloudCalls roomCloud;

  // --- Creation ---------------------------------------------------------------------------------------------
  // Creates the manager's object (kept across scene loads) once. The arguments are not used.
  static Routine Initialize(std::string playerID, std::string gameID, std::string secretKey, std::string url,
                            IErrorHandler* errorHandler, std::function<void()> onSucceed);
  static NetworkManager* GetInstance() { return instance; }

  // --- Rooms ------------------------------------------------------------------------------------------------
  // `busy` is the caller's busy-circle request, or none: released on a failure, left with the caller on success.
  static Routine CreateRoom(std::string playerDisplayName, const UserProperties* playerIconPath,
                            UserSharedBooleanMask playerData, std::string roomName, std::string gameMode,
                            std::uint32_t maxPlayer, bool isPrivate, DrawGameRoomCustomProperties properties,
                            IErrorHandler* errorHandler, std::function<void()> onSucceed, OverlayToken* busy);
  static Routine JoinRoom(std::string playerDisplayName, const UserProperties* playerProperties,
                          UserSharedBooleanMask playerData, std::string roomID, IErrorHandler* errorHandler,
                          std::function<void()> onSucceed, std::string host = "", std::int32_t port = 0);
  static Routine LeaveRoom(IErrorHandler* errorHandler, std::function<void()> onSucceed);
  static Routine KickOutRoom(std::string playerID, IErrorHandler* errorHandler, std::function<void()> onSucceed);
  static Routine ChangeRoomProperties(std::string roomName, std::optional<std::string> ownerID,
                                      std::optional<bool> isForbidJoin, std::optional<bool> isPrivate,
                                      std::optional<DrawGameRoomCustomProperties> customProperties, bool muteError,
                                      IErrorHandler* errorHandler, std::function<void()> onSucceed);
  static Routine ChangePlayerProperties(UserSharedBooleanMask playerData, bool muteError, IErrorHandler* errorHandler,
                                        std::function<void()> onSucceed);
  static Routine ChangePlayerIconPath(std::string iconPath, bool muteError, IErrorHandler* errorHandler,
                                      std::function<void()> onSucceed);
  // Calls `onResult` one frame later with the room named by the rejoin record (only its id set), its host and
  // port, or (none, "", 0).
  static Routine GetMyPreviousRoom(
      std::function<void(std::shared_ptr<RoomRecord> room, std::string ip, std::int32_t port)> onResult);
  // What the room server said of the player's seat in the current room.
  enum class RoomPresence {
    StillIn,  // the server answered with the room's game state: the player holds a seat
    NotIn,    // the server answered the heartbeat sent behind the question first: it dropped the question as from
              // a player without a seat
    NoAnswer, // no room, no introduced connection, the connection changed, or no answer within the heartbeat
              // time-out: the reconnect path decides
  };
  // Asks the room server whether the player still holds a seat in the current room: sends "GCS" and a heartbeat
  // behind it. The server answers in order and drops the messages of a player without a seat silently, so the
  // game state for the room arriving first means a seat, the heartbeat's answer arriving first means none.
  // `onResult` is called once, at the latest after NetClient::HeartbeatTimeout.
  static Routine AskStillInRoom(std::function<void(RoomPresence)> onResult);
  static Routine GetAllRoomsV3(std::int32_t cursor, std::vector<RoomCellInfo>& roomList,
                               std::function<void(std::int32_t nextCursor)> cb);
  // Appends the entries of a room-list reply's values (in reply order) to `roomList`, skipping short values,
  // values whose fields do not parse and rooms already listed.
  static void AppendRoomList(const std::vector<std::string>& values, std::vector<RoomCellInfo>& roomList);
  // Tears the local room state down at once and sends nothing.
  static void LeaveRoomV3();

  // --- Sending ----------------------------------------------------------------------------------------------
  // One frame later: the record's bytes are computed then.
  Routine SendToServerV3(MsgId msgId, std::shared_ptr<const IC2SMsg> msg);
  Routine SendToServerV3(MsgId msgId, std::vector<std::uint8_t> data);
  // A game command (message 94) queued on the connection at once, without allocating; without a client, logged
  // and dropped. For commands sent again and again (the replay's votes); the round views' one-off commands go
  // one frame later (RoundSends).
  static void SendGameCommand(std::string_view payload);
  static void SendChat(const std::string& message);
  static void SendMessageToOthers(const PlayerMessageJson& json);

  // --- Events -----------------------------------------------------------------------------------------------
  static inline Signal<const JoinRoomEvent&> onJoinRoom;
  static inline Signal<const LeaveRoomEvent&> onLeaveRoom;
  static inline Signal<const DismissRoomEvent&> onDismissRoom;
  static inline Signal<const ChangeRoomEvent&> onRoomPropertyChanged;
  static inline Signal<const RemovePlayerEvent&> onPlayerBeenKickedOut;
  static inline Signal<const PlayerNetworkStateEvent&> onPlayerNetworkStatusChanged;
  static inline Signal<const PlayerCustomStatusEvent&> onPlayerCustomStatusChanged;
  static inline Signal<const PlayerProfileEvent&> onPlayerProfileChanged;
  static inline Signal<const PlayerMessageEvent&, const PlayerMessageJson&> onMessageFromOtherPlayer;
  static inline Signal<const ServerMessageEvent&> onMessageFromServer;
  // A line for the chat's system messages (the chat-ban notice); the game controller shows it.
  static inline Signal<const std::string&> onSystemMessage;
  // The player leaves the room on purpose (raised before the request goes): the dismissal that may follow is not
  // announced as news.
  static inline Signal<> onLeavingRoom;
  // The stage of a room's game as the game controller keeps it, for the presence card; set by the controller
  // while it lives (unset: the card says 0).
  static inline std::function<std::int32_t(const std::string& roomId)> currentStageOf;
  // The item catalogue's look-up by runtime id (nullptr for an id it does not hold), for the profile operations that
  // take an id; set by the catalogue while it lives (unset: no id is found).
  static inline const AvatarItem* (*findCatalogueItem)(std::int32_t itemID) = nullptr;
  static const AvatarItem* CatalogueItem(std::int32_t itemID) {
    return findCatalogueItem ? findCatalogueItem(itemID) : nullptr;
  }

  static void TriggerOnJoinRoomV3(const JoinRoomEvent& e) { onJoinRoom.Raise(e); }
  static void TriggerOnLeaveRoomV3(const LeaveRoomEvent& e) { onLeaveRoom.Raise(e); }
  static void TriggerOnDismissRoomV3(const DismissRoomEvent& e) { onDismissRoom.Raise(e); }
  static void TriggerOnChangeRoomV3(const ChangeRoomEvent& e) { onRoomPropertyChanged.Raise(e); }
  static void TriggerOnRemovePlayerV3(const RemovePlayerEvent& e) { onPlayerBeenKickedOut.Raise(e); }
  static void TriggerOnPlayerNetworkStatusChangedV3(const PlayerNetworkStateEvent& e) {
    onPlayerNetworkStatusChanged.Raise(e);
  }
  static void TriggerOnCustomPlayerStatusChangedV3(const PlayerCustomStatusEvent& e) {
    onPlayerCustomStatusChanged.Raise(e);
  }
  static void TriggerOnPlayerProfileChangedV3(const PlayerProfileEvent& e) { onPlayerProfileChanged.Raise(e); }
  // Decodes the message text; a text that does not decode, or a subscriber that throws, is logged.
  static void TriggerOnReceiveDataFromOtherPlayerV3(const PlayerMessageEvent& e);
  static void TriggerOnReceiveDataFromServerV3(const ServerMessageEvent& e) { onMessageFromServer.Raise(e); }

  // --- Look-ups ---------------------------------------------------------------------------------------------
  static bool TryGetCurrentRoomV3(std::shared_ptr<RoomV3>& room);
  static bool TryGetCurrentRoom(std::shared_ptr<RoomRecord>& room);
  static bool TryFindPlayerInfo(const std::string& playerID, std::shared_ptr<RoomPlayerRecord>& info);
  static bool IsMeV3(const std::string& playerId);
  static bool IsMe(const RoomPlayerRecord& player) { return IsMeV3(player.id); }
  static bool IsMe(const std::string& playerId) { return IsMeV3(playerId); }
  static bool TryGetMyPlayerInfo(std::shared_ptr<RoomPlayerRecord>& info);
  static bool AmIOwner();
  static bool IsOwnerReady();
  static bool TryGetPlayerZeltID(const std::string& playerID, std::string& zeltID);
  static bool TryGetPlayerNickName(const std::string& playerID, std::string& nickName);
  static int GetPlayerCount();

  // --- Profile --------------------------------------------------------------------------------------------
  // The avatar the player wears for `previewSex` (the record's sex when none): the empty avatar of that sex when the
  // record has no equipment for it.
  static AvatarRepresent GetCurrentRepresent(std::optional<AvatarSex> previewSex = std::nullopt);
  // The same avatar with one item tried on (the record is not changed): only when the sexes match; for the other
  // sex, that sex's plain avatar.
  static AvatarRepresent GetCurrentRepresent(const AvatarItem& toPreviewPart, std::optional<AvatarSex> previewSex);
  // The player record's name (empty until the record is read), adverts watched and sex.
  static std::string GetUserCharacterName();
  static std::int32_t GetAdsWatchedCount();
  static AvatarSex GetCurrentSex();
  static bool IsItemUnlocked(std::int32_t itemID);
  static bool IsItemUnlocked(const AvatarItem& item) { return IsItemUnlocked(item.id); }
  // The catalogue knows the item and the record wears it at its body part.
  static bool IsItemWearing(std::int32_t itemID);
  static bool IsItemWearing(const AvatarItem& item);
  static std::int32_t GetCurrentGold();
  static std::uint8_t GetCurrentCredit(); // clamped to 0..100
  static const std::string& GetCity();
  static std::uint64_t GetCurrentLikes(); // positive minus negative feedback, 0 when the negatives are more
  static std::uint32_t GetCurrentGoldenCount();
  static std::uint32_t GetCurrentSilverCount();
  static std::uint32_t GetCurrentBrownCount();

  // Profile changes: each applies to the player record at once and queues its operation (TcbMsg); none waits for
  // the server. A sex change only when the sex differs; an equipment change switches to the item's sex first and
  // queues nothing when the item is worn already; an id the catalogue does not hold does nothing.
  static void ChangeSex(AvatarSex sex);
  static void ChangeEquipment(std::int32_t dataID);
  static void ChangeEquipment(const AvatarItem& data);
  // Buys an item not owned yet for its price times the server's gold factor (logged and nothing else without
  // enough gold) and wears it when it is for the current sex.
  static void BuyAndWearEquipment(const AvatarItem& data);
  // The gold an item costs: its price times the server's gold factor.
  static std::int64_t ItemCost(const AvatarItem& item);
  // Queues the name change and ends one frame after the server's answer has been handled.
  static Routine ChangeUserName(std::string userName);
  // The local player's profile as it travels into rooms.
  static UserProperties GetCurrentUserPropertyForGaming();

  // --- Friends (over the instant-messaging client) ----------------------------------------------------------------
  static void GetFriendList(std::vector<std::string>& resultBuffer, FriendListContainer::FriendListType type);
  static bool TryGetFriendDetail(const std::string& friendID, im::FriendProfile& detail);
  static bool TryGetFriendRequest(const std::string& friendID, im::FriendAddPendency& detail);
  static bool HasFriend(const std::string& friendID);
  // No synchronisation runs and the cache has been filled at least once.
  static bool IsFriendListDataReady();
  // The friend operations: `result` (optional) tells whether the operation succeeded; a call the client refuses
  // at once ends without calling it. Errors are shown through `errorHandler` when one is given.
  static Routine SendFriendRequest(std::string friendID, IErrorHandler* errorHandler, std::function<void(bool)> result);
  static Routine RemoveFriend(std::string friendID, IErrorHandler* errorHandler, std::function<void(bool)> result);
  static Routine AcceptFriend(std::string friendID, IErrorHandler* errorHandler, std::function<void(bool)> result);
  static Routine RejectFriend(std::string friendID, IErrorHandler* errorHandler, std::function<void(bool)> result);
  // Sends the system message to one user, online only.
  static Routine SendInvalidSystemChatToAnotherUser(std::string friendID, SystemMessageData jsonData,
                                                    IErrorHandler* errorHandler, std::function<void(bool)> onSent);
  // Ends once the cloud player record carries a store id (checked at once, then once per frame).
  static Routine WaitForTCBReady();
  // Ends on the frame after the client reports that it is signed in; at least one frame.
  static Routine WaitForIMSDKReady();
  // The four synchronisations run one at a time (`friendListSyncing`).
  static Routine SyncFriendList();
  static Routine SyncPendingFriendList();
  static Routine UpdateSingleUserProperty(int batchCount);
  static Routine UpdateSingleUserProperty(std::string userID);
  // Writes my nickname, presence card and city into my profile on the service.
  static Routine SyncPropertiesWithIMSDK();
  // My presence card as it is now.
  static FriendRequestData BuildPresenceCard();

  // --- Server time ------------------------------------------------------------------------------------------
  // `currentServerTime` in UTC date-time ticks.
  static void SyncServerTime(std::int64_t currentServerTime);
  // The last sample plus the real time since it, in ticks with millisecond resolution.
  static std::int64_t GetCurrentServerUTC();

protected:
  void OnDestroy() override;

private:
  static Routine AnswerFriend(std::string friendID, bool accept, IErrorHandler* errorHandler,
                              std::function<void(bool)> result);
};

} // namespace qb
