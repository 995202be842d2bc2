// The instant-messaging client over XMPP (libstrophe), one connection on a worker thread of its own. The game's
// operations map onto standard XMPP:
//   sign-in              SASL with the user id's account and the signature as its password, resource "game";
//                        the same account signing in again replaces the old stream (conflict: signed out elsewhere)
//   friends              the roster: every contact with a presence subscription either way
//   add / accept / reject  subscribe (the wording as its status, the nickname as XEP-0172) / subscribed and
//                        subscribe / unsubscribed; a contact's subscribe is approved at once when we asked first
//   delete               roster removal (the server ends the subscriptions both ways)
//   pending requests     the subscribe requests the server delivered since sign-in (it delivers the stored ones
//                        at sign-in), kept by this client with the time they arrived
//   profiles             one PEP item per player (nickname, presence card, location), readable by its contacts
//   online-only messages `headline` messages, which servers never store for offline receivers
//   server time          XEP-0202, asked at sign-in
// Results, events and completions are queued by the worker and delivered by Pump() on the caller's thread. The
// signature is only handed to the library's SASL step and never logged (the library's own debug output, which
// shows the exchange, is never enabled).
#pragma once

#include "platform/im/ImClient.h"

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace qb::im {

struct XmppEndpoint {
  std::string host = "127.0.0.1"; // where the server listens
  std::uint16_t port = 5222;
  std::string domain = "localhost"; // the accounts' domain
  // Seconds an answer from the server may take before the call fails with kTimedOut.
  double requestTimeoutSeconds = 10;
};

class XmppImClient final : public IImClient {
public:
  explicit XmppImClient(XmppEndpoint endpoint);
  ~XmppImClient() override;
  XmppImClient(const XmppImClient&) = delete;
  XmppImClient& operator=(const XmppImClient&) = delete;

  std::int32_t Init(std::int64_t appId, const std::string& configDir, const std::string& logDir) override;
  void SetListeners(ImListeners listeners) override;
  std::int32_t Login(const std::string& userId, const std::string& userSig, ImCompletion done) override;
  std::int32_t Logout(ImCompletion done) override;
  LoginStatus GetLoginStatus() const override { return status_.load(); }
  std::int64_t GetServerTime() const override;

  std::int32_t AddFriend(const std::string& userId, const std::string& source, const std::string& wording,
                         ImCompletion done) override;
  std::int32_t DeleteFriends(const std::vector<std::string>& userIds, ImCompletion done) override;
  std::int32_t RespondFriendRequest(const std::string& userId, FriendResponse response, ImCompletion done) override;
  std::int32_t GetFriendList(ImCompletion done) override;
  std::int32_t GetPendingRequests(std::uint64_t startSeq, std::int64_t startTimeTicks, std::int32_t maxCount,
                                  ImCompletion done) override;
  std::int32_t GetUserProfiles(const std::vector<std::string>& userIds, bool forceFetch, ImCompletion done) override;
  std::int32_t SetSelfProfile(const SelfProfile& profile, ImCompletion done) override;
  std::int32_t SendText(const std::string& receiverId, const std::string& text, bool onlineOnly,
                        bool excludedFromUnread, ImCompletion done) override;

  void Pump() override;

  struct Session; // the worker's state (XmppImClient.cpp)

private:
  using Command = std::function<void(Session&)>;
  // Queues work for the worker; false (and nothing queued) once the client is shutting down.
  bool Post(Command command);
  // Refuses a call that needs a signed-in client.
  std::int32_t PostSignedIn(Command command);
  void Deliver(std::function<void()> call);
  void Run();

  XmppEndpoint endpoint_;
  bool inited_ = false;
  std::atomic<LoginStatus> status_{LoginStatus::LoggedOut};
  std::atomic<std::int64_t> serverTimeOffset_{0}; // service time minus local time, seconds

  std::mutex inboxMutex_;
  std::condition_variable inboxReady_;
  std::deque<Command> inbox_;
  bool stopping_ = false;

  std::mutex outboxMutex_;
  std::vector<std::function<void()>> outbox_;
  std::vector<std::function<void()>> delivering_;

  ImListeners listeners_; // main thread only
  std::thread worker_;
};

} // namespace qb::im
