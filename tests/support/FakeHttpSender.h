// A scripted HTTP sender for unit tests: every request is recorded; each answer comes from the queue front (the
// last answer repeats): a response, a fault (the request could not start), or held pending until the test settles
// it. Without answers a request stays pending.
#pragma once

#include "platform/http/HttpSender.h"

#include <deque>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace qb::test {

class FakeHttpSender : public http::HttpSender {
public:
  using Answer = std::function<Async<http::HttpResponse>()>;
  std::deque<Answer> answers;
  std::vector<http::HttpRequest> requests;

  void ReplyWith(std::string body, long status = 200) {
    answers.push_back([body, status] { return MakeCompletedAsync(http::HttpResponse{status, body, ""}); });
  }
  void TransportError(std::string error) {
    answers.push_back([error] { return MakeCompletedAsync(http::HttpResponse{0, "", error}); });
  }
  void CannotStart(std::string error) {
    answers.push_back([error] { return MakeFaultedAsync<http::HttpResponse>(error); });
  }
  std::shared_ptr<Promise<http::HttpResponse>> Hold() {
    auto promise = std::make_shared<Promise<http::HttpResponse>>();
    answers.push_back([promise] { return promise->GetAsync(); });
    return promise;
  }

  Async<http::HttpResponse> Send(http::HttpRequest request) override {
    requests.push_back(std::move(request));
    if (answers.empty()) {
      held_.push_back(std::make_shared<Promise<http::HttpResponse>>());
      return held_.back()->GetAsync();
    }
    Answer answer = answers.front();
    if (answers.size() > 1) answers.pop_front();
    return answer();
  }

private:
  std::vector<std::shared_ptr<Promise<http::HttpResponse>>> held_;
};

} // namespace qb::test
