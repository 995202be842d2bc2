// What the online services need of an HTTP client: send one request and poll its outcome. HttpClient is the real
// one; tests hand in a scripted sender.
#pragma once

#include "engine/core/Async.h"
#include "platform/http/HttpRequest.h"
#include "platform/http/HttpResponse.h"

namespace qb::http {

class HttpSender {
public:
  virtual ~HttpSender() = default;
  // Completes with the response (transport failures included); faults when the request cannot be started.
  // Canceling the Async abandons the transfer.
  virtual Async<HttpResponse> Send(HttpRequest request) = 0;
};

} // namespace qb::http
