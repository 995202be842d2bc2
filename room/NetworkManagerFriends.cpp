// The network manager's friends: requests, answers and deletes over the instant-messaging client, the system
// messages that tell the other player, the synchronisations that fill the friend caches (one at a time, under
// `friendListSyncing`) and the presence card written into the player's own profile.
#include "room/NetworkManager.h"

#include "engine/core/Log.h"
#include "engine/routine/Waits.h"
#include "online/FriendListContainer.h"
#include "online/FriendRequestData.h"
#include "online/IMUtil.h"
#include "online/TcbData.h"
#include "platform/json/JsonRecord.h"
#include "room/UserInfo.h"
#include "shell/IErrorHandler.h"

#include <algorithm>
#include <chrono>

namespace qb {

namespace {

// Ticks of 100 nanoseconds from the start of year 1 to the start of 1970. Added to a Unix time in
// ticks, it gives the time base that SyncPendingFriendList passes to the client.
constexpr std::int64_t kTicksTo1970 = 621355968000000000;

// Starts a client call whose completion fills `slot`; the client's immediate result (kNotInitialized without one).
template <class Start> std::int32_t StartIM(const std::shared_ptr<AwaitIMResponse>& slot, Start start) {
  *slot = AwaitIMResponse{};
  im::IImClient* client = IMUtil::Client();
  // No completion will come in this case and the slot stays unanswered, so callers must check the
  // returned code before they await Responded.
  if (!client) return im::kNotInitialized;
  // The completion holds its own reference to the slot, so a reply that arrives after the calling
  // routine was stopped still writes to live memory.
  return start(*client, [slot](const im::ImResult& r) {
    slot->code = r.code;
    slot->message = r.desc;
    slot->json = r.json;
    // Set last, because Responded polls this flag and its callers read the code, message and JSON
    // as soon as it turns true.
    slot->hasResponded = true;
  });
}

// Waits until the completion has filled the slot. The caller keeps the slot alive.
auto Responded(const AwaitIMResponse* slot) {
  return WaitUntil([slot] { return slot->hasResponded; });
}

// Shows a failure through the handler, when one is given.
Routine ShowError(IErrorHandler* handler, std::int32_t code, std::string message) {
  // Callers may pass a null handler to keep a failure silent; the routine then ends without
  // showing anything.
  if (!handler) co_return;
  // No OutResult is passed, so whatever the handler answers about retrying is not read here. The
  // routine resumes once the handler's own routine has ended.
  Routine shown = handler->DisplayErrorToUser(code, std::move(message), ErrorConsequence::CanRetryManually);
  co_await std::move(shown);
}

void Report(const std::function<void(bool)>& result, bool value) {
  // Calling an empty std::function throws, and callers do pass nullptr for the callback, so it is
  // tested first.
  if (result) result(value);
}

void LogSucceeded(std::string_view operation, const AwaitIMResponse& slot) {
  log::Info("{} Succeed Code = {}, MSG = {}, DATA = {}", operation, slot.code, slot.message, slot.json);
}

// A friend operation the service refused: logs the reply, shows `code` through the handler, then tells the caller
// `settled` (false: the operation failed; true: it is over either way).
Routine Refused(std::shared_ptr<AwaitIMResponse> slot, std::int32_t code, IErrorHandler* handler,
                std::function<void(bool)> result, bool settled = false) {
  log::Error("IMERROR Code = {}, MSG = {}, DATA = {}", slot->code, slot->message, slot->json);
  // The code shown can differ from the slot's own: callers also pass the code of a single entry,
  // while the message still comes from the reply as a whole. The callback runs after the handler
  // has finished.
  Routine shown = ShowError(handler, code, slot->message);
  co_await std::move(shown);
  Report(result, settled);
}

// Waits for the reply to a friend operation; a refusal (a completion code other than 0) goes through Refused and
// answers false.
Task<bool> Completed(std::shared_ptr<AwaitIMResponse> slot, IErrorHandler* handler, std::function<void(bool)> result) {
  // The slot is taken by value, so this routine's frame keeps it alive while Responded watches it
  // through a raw pointer.
  co_await Responded(slot.get());
  // On true the callback has not run, and the caller still has to report. On false Refused has
  // already reported, so the caller must just return or the callback would run twice.
  if (slot->code == 0) co_return true;
  Routine refused = Refused(slot, slot->code, handler, result);
  co_await std::move(refused);
  co_return false;
}

// Reads a JSON list of records; false (logged) when the text is not such a list.
template <class T> bool DecodeList(const std::string& text, std::vector<T>& out, std::string_view what) {
  std::string error;
  if (json::FromText(text, out, error)) return true;
  // The logged reply is cut to its first 512 bytes, so a long list does not flood the log.
  log::Error("{}: the reply does not decode ({}): {}", what, error, text.substr(0, 512));
  return false;
}

// The first entry's code of a friend-operation result (a list for deletes, one record for answers); -1 when the
// data does not decode.
std::int32_t EntryCode(const std::string& data, bool list) {
  // A reply has two levels: the completion code for the call and a code inside the data for the
  // friend concerned. The call can complete with 0 while the entry holds a refusal, so callers
  // check both.
  if (list) {
    std::vector<im::FriendResultData> entries;
    // Only the first entry is read, which is enough because RemoveFriend sends a single ID. An
    // empty list gives -1, which differs from 0 and so ends as a refusal.
    if (DecodeList(data, entries, "FriendResultData") && !entries.empty()) return entries.front().friend_result_code;
    return -1;
  }
  im::FriendResultData entry;
  std::string error;
  if (json::FromText(data, entry, error)) return entry.friend_result_code;
  log::Error("FriendResultData: the reply does not decode ({}): {}", error, data.substr(0, 512));
  return -1;
}

// The card fields every form shares: avatar, credit, likes and cups from the player record.
FriendRequestData CardFromRecord() {
  // The remaining fields are left to the callers: SendFriendRequest adds the requester's ID, and
  // BuildPresenceCard adds the room, its stage and the time.
  FriendRequestData card;
  card.representBase64 = NetworkManager::GetCurrentRepresent().ToBase64Str();
  card.credit = NetworkManager::GetCurrentCredit();
  card.likes = NetworkManager::GetCurrentLikes();
  card.golden = NetworkManager::GetCurrentGoldenCount();
  card.silver = NetworkManager::GetCurrentSilverCount();
  card.brown = NetworkManager::GetCurrentBrownCount();
  return card;
}

// Holds the shared synchronisation flag for the life of a synchronisation routine, so it is cleared on every way
// out (also when the routine is stopped). Taken after waiting for `SyncFree()`.
struct SyncFlagHold {
  // Construct this directly after awaiting SyncFree, with no suspension in between. Otherwise
  // another routine could see the flag clear as well, and two synchronisations would overlap.
  SyncFlagHold() { NetworkManager::friendListSyncing = true; }
  ~SyncFlagHold() { NetworkManager::friendListSyncing = false; }
  // A copy would clear the flag in its destructor while the original still counts on it.
  SyncFlagHold(const SyncFlagHold&) = delete;
  SyncFlagHold& operator=(const SyncFlagHold&) = delete;
};
auto SyncFree() {
  // A routine that already holds a SyncFlagHold must not await another synchronisation: that one
  // would wait here for a flag which its own waiter keeps set.
  return WaitUntil([] { return !NetworkManager::friendListSyncing; });
}

} // namespace

std::string AwaitIMResponse::ToString() const {
  if (!hasResponded) return "[ Uninitialized Response]";
  return fmt::format("[ Code = {}, Message = {}, JsonData = {} ]", code, message, json);
}

// --- Look-ups -------------------------------------------------------------------------------------------------

void NetworkManager::GetFriendList(std::vector<std::string>& resultBuffer, FriendListContainer::FriendListType type) {
  FriendListContainer::FillCurrentFriendIntoList(resultBuffer, type);
}

bool NetworkManager::TryGetFriendDetail(const std::string& friendID, im::FriendProfile& detail) {
  return FriendListContainer::TryGetFriend(friendID, detail);
}

bool NetworkManager::TryGetFriendRequest(const std::string& friendID, im::FriendAddPendency& detail) {
  return FriendListContainer::TryGetFriendRequest(friendID, detail);
}

bool NetworkManager::HasFriend(const std::string& friendID) {
  im::FriendProfile ignored;
  return FriendListContainer::TryGetFriend(friendID, ignored);
}

bool NetworkManager::IsFriendListDataReady() {
  // This turns false again during every later synchronisation, including the fetch of a single
  // user, even though the caches were filled before.
  return !friendListSyncing && FriendListContainer::IsFriendListEverSynced();
}

// --- Friend operations ----------------------------------------------------------------------------------------

Routine NetworkManager::SendFriendRequest(std::string friendID, IErrorHandler* errorHandler,
                                          std::function<void(bool)> result) {
  FriendRequestData wording = CardFromRecord();
  wording.requesterZELTID = TcbData::myPlayerData.ZeltId;
  auto slot = std::make_shared<AwaitIMResponse>();
  const std::string text = wording.ToJson();
  // Capturing by reference works because StartIM runs this lambda before it returns. Only the
  // completion is called later, and it holds the slot alone. The other operations rely on the same
  // order.
  const std::int32_t immediate = StartIM(slot, [&](im::IImClient& c, im::ImCompletion done) {
    return c.AddFriend(friendID, "game", text, std::move(done));
  });
  if (immediate != 0) {
    log::Error("添加好友失败");
    co_return;
  }
  Task<bool> completed = Completed(slot, errorHandler, result);
  if (!co_await std::move(completed)) co_return;
  LogSucceeded("Add Friend", *slot);
  Report(result, true);
}

Routine NetworkManager::RemoveFriend(std::string friendID, IErrorHandler* errorHandler,
                                     std::function<void(bool)> result) {
  auto slot = std::make_shared<AwaitIMResponse>();
  const std::int32_t immediate = StartIM(slot, [&](im::IImClient& c, im::ImCompletion done) {
    return c.DeleteFriends({friendID}, std::move(done));
  });
  if (immediate != 0) {
    log::Error("删除好友出现错误，{}", im::ResultName(immediate));
    co_return;
  }
  Task<bool> completed = Completed(slot, errorHandler, result);
  if (!co_await std::move(completed)) co_return;
  const std::int32_t entry = EntryCode(slot->json, true);
  // Not being friends any more is the state the caller asked for, so it takes the success path.
  // Removing someone who is already gone therefore reports true.
  if (entry == 0 || entry == im::kFriendNotFriends) {
    LogSucceeded("Remove Friend", *slot);
    co_await WaitForNextFrame();
    // The message is sent with no handler and no callback, so a failure to deliver it is only
    // logged and the removal still reports true. The caller's callback waits until this send is
    // over.
    Routine told =
        SendInvalidSystemChatToAnotherUser(friendID, SystemMessageData(SystemMessageType::FriendDeleted), nullptr, nullptr);
    co_await std::move(told);
    Report(result, true);
    co_return;
  }
  Routine refused = Refused(slot, entry, errorHandler, result);
  co_await std::move(refused);
}

Routine NetworkManager::AnswerFriend(std::string friendID, bool accept, IErrorHandler* errorHandler,
                                     std::function<void(bool)> result) {
  auto slot = std::make_shared<AwaitIMResponse>();
  const std::int32_t immediate = StartIM(slot, [&](im::IImClient& c, im::ImCompletion done) {
    return c.RespondFriendRequest(friendID, accept ? im::FriendResponse::AgreeAndAdd : im::FriendResponse::Reject,
                                  std::move(done));
  });
  if (immediate != 0) {
    if (accept) log::Error("接受好友请求出现错误，{}", im::ResultName(immediate));
    else log::Error("拒绝好友请求出现错误，{}", im::ResultName(immediate));
    co_return;
  }
  Task<bool> completed = Completed(slot, errorHandler, result);
  if (!co_await std::move(completed)) co_return;
  // An answer returns one record where a delete returns a list, hence the false.
  const std::int32_t entry = EntryCode(slot->json, false);
  // A request that is no longer pending is treated like an accepted answer. When accepting, the
  // other player is then still told and their profile still fetched.
  if (entry != 0 && entry != im::kFriendNoPendingRequest) {
    // Settled either way: the friends window drops the request from its list.
    Routine refused = Refused(slot, entry, errorHandler, result, true);
    co_await std::move(refused);
    co_return;
  }
  LogSucceeded(accept ? "Accept Friend" : "Reject Friend", *slot);
  // A rejection ends here: the other player gets no message, and no profile is fetched.
  if (!accept) {
    Report(result, true);
    co_return;
  }
  co_await WaitForNextFrame();
  Routine told =
      SendInvalidSystemChatToAnotherUser(friendID, SystemMessageData(SystemMessageType::FriendAccepted), nullptr, nullptr);
  co_await std::move(told);
  // The string argument selects the single-user overload. It waits for a running synchronisation
  // to end, and the callback comes after it, so the fetch has been tried by the time the caller
  // hears true.
  Routine fetched = UpdateSingleUserProperty(friendID);
  co_await std::move(fetched);
  Report(result, true);
}

Routine NetworkManager::AcceptFriend(std::string friendID, IErrorHandler* errorHandler,
                                     std::function<void(bool)> result) {
  Routine answer = AnswerFriend(std::move(friendID), true, errorHandler, std::move(result));
  co_await std::move(answer);
}

Routine NetworkManager::RejectFriend(std::string friendID, IErrorHandler* errorHandler,
                                     std::function<void(bool)> result) {
  Routine answer = AnswerFriend(std::move(friendID), false, errorHandler, std::move(result));
  co_await std::move(answer);
}

Routine NetworkManager::SendInvalidSystemChatToAnotherUser(std::string friendID, SystemMessageData jsonData,
                                                           IErrorHandler* errorHandler,
                                                           std::function<void(bool)> onSent) {
  auto slot = std::make_shared<AwaitIMResponse>();
  const std::string text = jsonData.ToJson();
  const std::int32_t immediate = StartIM(slot, [&](im::IImClient& c, im::ImCompletion done) {
    return c.SendText(friendID, text, true, true, std::move(done));
  });
  // Each of the three ways out reports exactly once: false for an immediate failure, true for code
  // 0, false for any other code. With a handler, the false is reported after the error display has
  // ended.
  if (immediate != 0) {
    const std::string name = im::ResultName(immediate);
    log::Error("发送C2C消息失败，失败CODE={}。", name);
    Routine shown = ShowError(errorHandler, IErrorHandler::kNoErrorCode, fmt::format("发送C2C消息失败，失败CODE = {}", name));
    co_await std::move(shown);
    Report(onSent, false);
    co_return;
  }
  co_await Responded(slot.get());
  if (slot->code == 0) {
    log::Info("发送消息成功 {}", slot->ToString());
    Report(onSent, true);
    co_return;
  }
  log::Error("发送消息失败 {}", slot->ToString());
  Routine shown = ShowError(errorHandler, slot->code, slot->message);
  co_await std::move(shown);
  Report(onSent, false);
}

// --- Readiness and synchronisation ----------------------------------------------------------------------------

Routine NetworkManager::WaitForTCBReady() {
  // The player record counts as ready once it holds an ID; the other fields are not checked.
  co_await WaitUntil([] { return !TcbData::myPlayerData.ZeltId.empty(); });
}

Routine NetworkManager::WaitForIMSDKReady() {
  // The status is tested after the wait, so at least one frame passes even when the client is
  // already logged in.
  do {
    co_await WaitForNextFrame();
  } while (IMUtil::GetLoginStatus() != im::LoginStatus::LoggedIn);
}

Routine NetworkManager::SyncFriendList() {
  co_await SyncFree();
  // The hold lives in the coroutine frame, so the flag stays set across the wait for the reply and
  // is cleared on the early return too.
  const SyncFlagHold hold;
  auto slot = std::make_shared<AwaitIMResponse>();
  if (StartIM(slot, [](im::IImClient& c, im::ImCompletion done) { return c.GetFriendList(std::move(done)); }) != 0) {
    log::Error("获取好友列表错误");
    co_return;
  }
  co_await Responded(slot.get());
  std::vector<im::FriendProfile> friends;
  // A reply that does not decode leaves the friend cache as it was.
  if (DecodeList(slot->json, friends, "SyncFriendList")) FriendListContainer::SyncFriendData(friends, true);
}

Routine NetworkManager::SyncPendingFriendList() {
  co_await SyncFree();
  const SyncFlagHold hold;
  auto slot = std::make_shared<AwaitIMResponse>();
  // The start of the window is two days ago, in ticks since year 1. At Unix second 1000000000,
  // taking off 172800 leaves 999827200; times 10000000 that is 9998272000000000, and adding
  // kTicksTo1970 gives 631354240000000000.
  const std::int64_t since = (std::chrono::duration_cast<std::chrono::seconds>(
                                  std::chrono::system_clock::now().time_since_epoch())
                                  .count() -
                              2 * 86400) *
                                 10000000 +
                             kTicksTo1970;
  if (StartIM(slot, [since](im::IImClient& c, im::ImCompletion done) {
        return c.GetPendingRequests(0, since, 50, std::move(done));
      }) != 0) {
    log::Error("获取好友请求列表错误");
    co_return;
  }
  co_await Responded(slot.get());
  im::FriendPendencyCollection page;
  std::string error;
  // The reply is one record that wraps the array of requests, so it is decoded directly rather
  // than through DecodeList, which expects a bare list.
  if (json::FromText(slot->json, page, error)) {
    FriendListContainer::SyncFriendPendingData(page.pendency_page_pendency_info_array, true);
  } else {
    log::Error("SyncPendingFriendList: the reply does not decode ({}): {}", error, slot->json.substr(0, 512));
  }
}

Routine NetworkManager::UpdateSingleUserProperty(int batchCount) {
  co_await SyncFree();
  const SyncFlagHold hold;
  std::vector<std::string> ids;
  FriendListContainer::FillLoopUpdateUserID(ids, batchCount);
  // With nobody to refresh, the routine ends before any client call, and the hold clears the flag
  // on the way out.
  if (ids.empty()) co_return;
  auto slot = std::make_shared<AwaitIMResponse>();
  const std::int32_t immediate = StartIM(slot, [&](im::IImClient& c, im::ImCompletion done) {
    return c.GetUserProfiles(ids, true, std::move(done));
  });
  if (immediate != 0) {
    log::Error("常规同步用户数据出错。错误{}", im::ResultName(immediate));
    co_return;
  }
  co_await Responded(slot.get());
  if (slot->code != 0) {
    log::Error("常规同步用户数据出错。错误CODE = {}, MSG ={}", slot->code, slot->message);
    co_return;
  }
  // The index moves on only after the service has answered with code 0, so a failed call leaves it
  // in place. It does move when the profiles then fail to decode, so one unreadable reply cannot
  // hold up the loop.
  FriendListContainer::IncrementLoopUpdateIndex(batchCount);
  std::vector<im::UserProfile> profiles;
  if (DecodeList(slot->json, profiles, "UpdateSingleUserProperty")) FriendListContainer::SyncFriendData(profiles, false);
}

Routine NetworkManager::UpdateSingleUserProperty(std::string userID) {
  // Unlike the batch overload, this one leaves the loop index alone, so fetching one user does not
  // disturb the regular rotation.
  co_await SyncFree();
  const SyncFlagHold hold;
  auto slot = std::make_shared<AwaitIMResponse>();
  const std::int32_t immediate = StartIM(slot, [&](im::IImClient& c, im::ImCompletion done) {
    return c.GetUserProfiles({userID}, true, std::move(done));
  });
  if (immediate != 0) {
    log::Error("单用户同步用户数据出错。错误{}", im::ResultName(immediate));
    co_return;
  }
  co_await Responded(slot.get());
  if (slot->code != 0) {
    log::Error("单用户同步数据出错。错误CODE = {}, MSG ={}", slot->code, slot->message);
    co_return;
  }
  std::vector<im::UserProfile> profiles;
  if (DecodeList(slot->json, profiles, "UpdateSingleUserProperty")) FriendListContainer::SyncFriendData(profiles, true);
}

FriendRequestData NetworkManager::BuildPresenceCard() {
  FriendRequestData card = CardFromRecord();
  std::shared_ptr<RoomRecord> room;
  // Outside a room, roomID and gamingState keep the card's defaults.
  if (TryGetCurrentRoom(room)) {
    card.roomID = room->id;
    // currentStageOf is an optional callback. While it is unset, the card names the room but keeps
    // the default stage.
    if (currentStageOf) card.gamingState = static_cast<std::uint8_t>(currentStageOf(room->id));
  }
  const im::IImClient* client = IMUtil::Client();
  // The time comes from the client's server clock, not the device clock, and is 0 when there is no
  // client.
  card.lastSyncTime = client ? client->GetServerTime() : 0;
  return card;
}

Routine NetworkManager::SyncPropertiesWithIMSDK() {
  const FriendRequestData card = BuildPresenceCard();
  im::SelfProfile profile;
  profile.nickName = UserInfo::userCustomName;
  // The profile's face URL field carries the whole card as JSON, not an image address. Code that
  // reads this field must parse it as a card.
  profile.faceUrl = card.ToJson();
  profile.location = TcbData::myPlayerData.City;
  profile.addNeedsConfirmation = true;
  auto slot = std::make_shared<AwaitIMResponse>();
  const std::int32_t immediate = StartIM(slot, [&](im::IImClient& c, im::ImCompletion done) {
    return c.SetSelfProfile(profile, std::move(done));
  });
  // This routine has no handler or callback, so a failure here or in the reply is only logged and
  // its caller is not told.
  if (immediate != 0) {
    log::Warning("与IM同步用户数据失败 {}", im::ResultName(immediate));
    co_return;
  }
  co_await Responded(slot.get());
  if (slot->code != 0) log::Error("与IM同步用户数据失败 CODE = {}, MSG = {}", slot->code, slot->message);
}

} // namespace qb
