// The instant-messaging client the game signs in to for friends, friend requests, presence cards and the small
// one-to-one system messages between friends. Every operation returns an immediate result (0: accepted) and, when
// accepted, later calls its completion exactly once with a code (0: success), a description and JSON data (the
// records of ImRecords.h). Completions and listener calls are delivered on the thread that calls Pump(): the game
// pumps once per frame on the main thread.
#pragma once

#include "platform/im/ImRecords.h"

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace qb::im {

// Immediate results and completion codes of the client itself (the service's own codes pass through as they are).
enum ImCode : std::int32_t {
  kOk = 0,
  kInvalidParameter = 6017,   // an empty or malformed id or text
  kNotInitialized = 6013,     // Init has not succeeded
  kNotLoggedIn = 6014,        // the call needs a signed-in client
  kTimedOut = 6012,           // the service did not answer in time
  kServiceError = 6010,       // the service refused; the description says why
  kConnectionLost = 6015,     // the connection ended before the answer
  kAuthFailed = 6206,         // the user id and signature were refused
};

// Per-user results of friend operations, beside 0.
inline constexpr std::int32_t kFriendNotFriends = 31704;     // delete: the user was not a friend
inline constexpr std::int32_t kFriendNoPendingRequest = 30614; // answer: no request from that user is pending

struct ImResult {
  std::int32_t code = kOk;
  std::string desc;
  std::string json;
};
using ImCompletion = std::function<void(const ImResult&)>;

enum class LoginStatus { LoggedOut = 0, LoggedIn = 1, LoggingIn = 2, LoggingOut = 3 };

enum class ConversationType { OneToOne = 1, Group = 2, System = 3 };
enum class ElementType { Text = 0, Other = 1 };

struct MessageElement {
  ElementType type = ElementType::Text;
  std::string content; // text of a text element
};

// A message as the new-message listener delivers it.
struct ImMessage {
  ConversationType conversation = ConversationType::OneToOne;
  std::string sender; // the sender's user id
  std::vector<MessageElement> elements;
  UserProfile senderProfile; // as far as the client knows it (at least the identifier)
  // The sender is on the receiver's contact list: a friend, or a player who asked or was asked to be one.
  bool senderIsContact = false;
};

enum class FriendResponse { AgreeAndAdd, Reject };

struct ImListeners {
  std::function<void()> kickedOffline;                               // signed in elsewhere
  std::function<void(const std::vector<ImMessage>&)> newMessages;    // in arrival order
  std::function<void(const std::vector<FriendAddPendency>&)> friendAddRequests;
};

// The profile fields the player writes about itself.
struct SelfProfile {
  std::string nickName;
  std::string faceUrl; // the presence card JSON
  std::string location;
  bool addNeedsConfirmation = true;
};

class IImClient {
public:
  virtual ~IImClient() = default;

  // Configuration and log folders for the client's own files; 0 on success.
  virtual std::int32_t Init(std::int64_t appId, const std::string& configDir, const std::string& logDir) = 0;
  // Replaces every listener.
  virtual void SetListeners(ImListeners listeners) = 0;
  virtual std::int32_t Login(const std::string& userId, const std::string& userSig, ImCompletion done) = 0;
  virtual std::int32_t Logout(ImCompletion done) = 0;
  virtual LoginStatus GetLoginStatus() const = 0;
  // The service's current time, seconds since 1970 UTC (the local clock until the service has told its time).
  virtual std::int64_t GetServerTime() const = 0;

  // Friends. Data: none (add), a JSON list of FriendResultData (delete), one FriendResultData (answer), a JSON
  // list of FriendProfile (list), a FriendPendencyCollection (pending), a JSON list of UserProfile (profiles).
  virtual std::int32_t AddFriend(const std::string& userId, const std::string& source, const std::string& wording,
                                 ImCompletion done) = 0;
  virtual std::int32_t DeleteFriends(const std::vector<std::string>& userIds, ImCompletion done) = 0;
  virtual std::int32_t RespondFriendRequest(const std::string& userId, FriendResponse response,
                                            ImCompletion done) = 0;
  virtual std::int32_t GetFriendList(ImCompletion done) = 0;
  // Incoming requests received since `startTimeTicks` (100-ns ticks since 0001-01-01), from `startSeq`, at most
  // `maxCount`.
  virtual std::int32_t GetPendingRequests(std::uint64_t startSeq, std::int64_t startTimeTicks, std::int32_t maxCount,
                                          ImCompletion done) = 0;
  virtual std::int32_t GetUserProfiles(const std::vector<std::string>& userIds, bool forceFetch,
                                       ImCompletion done) = 0;
  virtual std::int32_t SetSelfProfile(const SelfProfile& profile, ImCompletion done) = 0;

  // A one-to-one text message; `onlineOnly` ones are never stored for a receiver who is offline.
  virtual std::int32_t SendText(const std::string& receiverId, const std::string& text, bool onlineOnly,
                                bool excludedFromUnread, ImCompletion done) = 0;

  // Runs the completions and listener calls that have arrived; the owner calls it once per frame.
  virtual void Pump() = 0;
};

// The name of a result code for logs ("NotLoggedIn" and so on, or the number).
std::string ResultName(std::int32_t code);

} // namespace qb::im
