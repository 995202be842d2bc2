// A small HTTP client over libcurl: requests run on one worker thread (libcurl's multi interface, so slow requests
// do not hold up others) and their results arrive as Async values or worker-thread callbacks.
// Nothing about a request (URL, headers, body) is ever logged: they carry tokens and signatures.
#pragma once

#include "engine/core/Async.h"
#include "platform/http/HttpRequest.h"
#include "platform/http/HttpResponse.h"
#include "platform/http/HttpSender.h"

#include <functional>
#include <memory>

namespace qb::http {

class HttpClient final : public HttpSender {
public:
  // Called once on the worker thread with the outcome; a canceled request is not called back.
  using Completion = std::function<void(HttpResponse)>;

  HttpClient();
  ~HttpClient() override; // stops the worker; requests still running are canceled and their results faulted
  HttpClient(const HttpClient&) = delete;
  HttpClient& operator=(const HttpClient&) = delete;

  // Completes with the response (transport failures included, as `transportError`); faults only when the request
  // cannot be started (an unsupported method or scheme) or the client is destroyed first. Canceling the Async
  // aborts the transfer.
  Async<HttpResponse> Send(HttpRequest request) override;
  // The same, with the outcome handed to `done` on the worker thread. Returns false (and never calls `done`) when
  // the request cannot be started; `error` then says why.
  bool Send(HttpRequest request, Completion done, std::string& error);

private:
  struct Worker;
  std::unique_ptr<Worker> worker_;
};

} // namespace qb::http
