// An instant-messaging client for unit tests: records every call, answers it at once (by default) or when the test
// says, and delivers completions and listener calls at the next Pump, as the real client does.
#pragma once

#include "platform/im/ImClient.h"

#include <deque>
#include <functional>
#include <map>
#include <string>
#include <utility>
#include <vector>

namespace qb::test {

class FakeImClient : public im::IImClient {
public:
  struct Call {
    std::string op; // "Login", "AddFriend", "DeleteFriends", "Respond", "FriendList", "Pending", "Profiles",
                    // "SetSelfProfile", "SendText", "Logout"
    std::vector<std::string> ids;
    std::string text; // wording, message text, or the card of SetSelfProfile
    im::ImCompletion done;
    bool answered = false;
  };

  // The immediate result of the next calls of an operation (absent: 0).
  std::map<std::string, std::int32_t> refuse;
  // Answers given at once, by operation; an operation without one waits for Answer().
  std::map<std::string, im::ImResult> replies;
  std::vector<Call> calls;
  std::int32_t initResult = 0;
  int initCount = 0;
  im::LoginStatus status = im::LoginStatus::LoggedIn;
  std::int64_t serverTime = 1'800'000'000;
  im::ImListeners listeners;
  im::SelfProfile self;

  // Answers the oldest unanswered call of `op`; its completion runs at the next Pump.
  bool Answer(const std::string& op, im::ImResult result) {
    for (auto& call : calls) {
      if (call.op != op || call.answered) continue;
      call.answered = true;
      Queue([done = call.done, result] { done(result); });
      return true;
    }
    return false;
  }
  int Count(const std::string& op) const {
    int n = 0;
    for (const auto& c : calls) n += c.op == op;
    return n;
  }
  int Unanswered() const {
    int n = 0;
    for (const auto& c : calls) n += !c.answered;
    return n;
  }
  // Listener calls, delivered at the next Pump.
  void Kick() {
    Queue([this] {
      if (listeners.kickedOffline) listeners.kickedOffline();
    });
  }
  void Deliver(std::vector<im::ImMessage> messages) {
    Queue([this, messages] {
      if (listeners.newMessages) listeners.newMessages(messages);
    });
  }
  void Deliver(std::vector<im::FriendAddPendency> requests) {
    Queue([this, requests] {
      if (listeners.friendAddRequests) listeners.friendAddRequests(requests);
    });
  }

  std::int32_t Init(std::int64_t, const std::string&, const std::string&) override {
    ++initCount;
    return initResult;
  }
  void SetListeners(im::ImListeners l) override { listeners = std::move(l); }
  std::int32_t Login(const std::string& userId, const std::string&, im::ImCompletion done) override {
    return Record("Login", {userId}, "", std::move(done));
  }
  std::int32_t Logout(im::ImCompletion done) override { return Record("Logout", {}, "", std::move(done)); }
  im::LoginStatus GetLoginStatus() const override { return status; }
  std::int64_t GetServerTime() const override { return serverTime; }
  std::int32_t AddFriend(const std::string& userId, const std::string&, const std::string& wording,
                         im::ImCompletion done) override {
    return Record("AddFriend", {userId}, wording, std::move(done));
  }
  std::int32_t DeleteFriends(const std::vector<std::string>& userIds, im::ImCompletion done) override {
    return Record("DeleteFriends", userIds, "", std::move(done));
  }
  std::int32_t RespondFriendRequest(const std::string& userId, im::FriendResponse response,
                                    im::ImCompletion done) override {
    return Record("Respond", {userId}, response == im::FriendResponse::AgreeAndAdd ? "agree" : "reject",
                  std::move(done));
  }
  std::int32_t GetFriendList(im::ImCompletion done) override { return Record("FriendList", {}, "", std::move(done)); }
  std::int32_t GetPendingRequests(std::uint64_t, std::int64_t, std::int32_t, im::ImCompletion done) override {
    return Record("Pending", {}, "", std::move(done));
  }
  std::int32_t GetUserProfiles(const std::vector<std::string>& userIds, bool, im::ImCompletion done) override {
    return Record("Profiles", userIds, "", std::move(done));
  }
  std::int32_t SetSelfProfile(const im::SelfProfile& profile, im::ImCompletion done) override {
    self = profile;
    return Record("SetSelfProfile", {}, profile.faceUrl, std::move(done));
  }
  std::int32_t SendText(const std::string& receiverId, const std::string& text, bool, bool,
                        im::ImCompletion done) override {
    return Record("SendText", {receiverId}, text, std::move(done));
  }
  void Pump() override {
    auto now = std::move(queued_);
    queued_.clear();
    for (auto& call : now) call();
  }

private:
  void Queue(std::function<void()> call) { queued_.push_back(std::move(call)); }
  std::int32_t Record(const std::string& op, std::vector<std::string> ids, std::string text, im::ImCompletion done) {
    if (auto it = refuse.find(op); it != refuse.end() && it->second != 0) return it->second;
    calls.push_back({op, std::move(ids), std::move(text), std::move(done), false});
    if (auto it = replies.find(op); it != replies.end()) Answer(op, it->second);
    return 0;
  }

  std::deque<std::function<void()>> queued_;
};

} // namespace qb::test
