// A scripted cloud-backend client for unit tests: sign-in accepts one ticket, the user and each function's answer
// are set by the test (completed, faulted, or held pending until the test settles it), and every call is recorded.
#pragma once

#include "platform/cloud/CloudClient.h"

#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace qb::test {

class FakeCloudClient : public cloud::CloudClient {
public:
  struct Call {
    std::string name;
    std::optional<std::string> argumentJson;
  };

  // --- Script --------------------------------------------------------------------------------------------
  std::string acceptedTicket = "ticket";
  cloud::CloudAuthState authState{"access-token", "refresh-token", "CUSTOM"};
  std::optional<std::string> signInFault; // set: sign-in faults with this text
  std::optional<cloud::CloudUser> user = cloud::CloudUser{std::string("uuid-1"), "CUSTOM"};
  // Each function answers from its queue front (the last answer repeats); unknown functions answer
  // FUNCTION_NOT_FOUND.
  using Answer = std::function<Async<cloud::CloudFunctionResult>()>;
  std::map<std::string, std::deque<Answer>> answers;

  void ReplyWith(const std::string& name, std::string json) {
    answers[name].push_back([json] { return MakeCompletedAsync(cloud::CloudFunctionResult{"", "", json}); });
  }
  void RefuseWith(const std::string& name, std::string code, std::string message) {
    answers[name].push_back([code, message] { return MakeCompletedAsync(cloud::CloudFunctionResult{code, message, ""}); });
  }
  void FaultWith(const std::string& name, std::string error) {
    answers[name].push_back([error] { return MakeFaultedAsync<cloud::CloudFunctionResult>(error); });
  }
  // The next call stays pending until the test settles the returned promise.
  std::shared_ptr<Promise<cloud::CloudFunctionResult>> Hold(const std::string& name) {
    auto promise = std::make_shared<Promise<cloud::CloudFunctionResult>>();
    answers[name].push_back([promise] { return promise->GetAsync(); });
    return promise;
  }

  // --- Record --------------------------------------------------------------------------------------------
  std::string envId;
  long timeoutMs = 0;
  int initCount = 0;
  std::vector<std::string> ticketsSeen;
  int refreshCount = 0;
  std::vector<Call> calls;
  bool signedIn = false;

  void Init(std::string env, long timeout) override {
    envId = std::move(env);
    timeoutMs = timeout;
    ++initCount;
  }

  Async<std::optional<cloud::CloudAuthState>> SignInWithTicket(std::string ticket) override {
    ticketsSeen.push_back(ticket);
    if (signInFault) return MakeFaultedAsync<std::optional<cloud::CloudAuthState>>(*signInFault);
    if (ticket != acceptedTicket) return MakeCompletedAsync(std::optional<cloud::CloudAuthState>());
    signedIn = true;
    return MakeCompletedAsync(std::optional<cloud::CloudAuthState>(authState));
  }

  Async<std::optional<cloud::CloudUser>> GetUser() override {
    return MakeCompletedAsync(signedIn ? user : std::optional<cloud::CloudUser>());
  }

  Async<std::optional<cloud::CloudAuthState>> RefreshAccessToken() override {
    ++refreshCount;
    return MakeCompletedAsync(signedIn ? std::optional<cloud::CloudAuthState>(authState)
                                       : std::optional<cloud::CloudAuthState>());
  }

protected:
  Async<cloud::CloudFunctionResult> CallFunctionText(std::string name, std::optional<std::string> argumentJson) override {
    calls.push_back({name, argumentJson});
    auto it = answers.find(name);
    if (it == answers.end() || it->second.empty())
      return MakeCompletedAsync(cloud::CloudFunctionResult{"FUNCTION_NOT_FOUND", "no such function", ""});
    Answer answer = it->second.front();
    if (it->second.size() > 1) it->second.pop_front();
    return answer();
  }
};

} // namespace qb::test
