// The HTTP requests of the signed endpoints and the moderation services: one shared sender, a request polled once
// per frame with a bound on its wait, and the four outcomes the callers tell apart. Error texts handed back have
// every URL scrubbed out (a URL may carry a token or a signature). Main thread only.
#pragma once

#include "engine/routine/Task.h"
#include "platform/http/HttpRequest.h"
#include "platform/http/HttpSender.h"

#include <memory>
#include <string>
#include <string_view>

namespace qb {

struct EndpointReply {
  enum class Kind {
    FailedToStart,  // the request could not be sent; `error` says why
    NotCompleted,   // no answer within the bound, or the request was canceled
    TransportError, // the transfer failed or the server answered a status other than 200; `error` says which
    Done,           // `body` holds the answer
  };
  Kind kind = Kind::NotCompleted;
  std::string error; // URLs scrubbed
  std::string body;
};

class EndpointHttp {
public:
  // The transfer's own time-out, and the bound of the polled wait around it (real time).
  static constexpr long kTransferTimeoutMs = 15000;
  static constexpr double kWaitSeconds = 20;

  // The sender every request goes through; a real HTTP client unless a test has set another.
  static http::HttpSender& Sender();
  static void SetSender(std::unique_ptr<http::HttpSender> sender);

  // Sends and waits, polling each frame. Never throws.
  static Task<EndpointReply> Send(http::HttpRequest request);

  // `text` with every "http://…" or "https://…" run (up to white space or a quote) replaced by "<url>".
  static std::string ScrubUrls(std::string_view text);
  // A query value, percent-encoded as UTF-8 (RFC 3986 unreserved characters kept).
  static std::string EncodeQuery(std::string_view value) { return http::FormEncode(value); }

private:
  static inline std::unique_ptr<http::HttpSender> sender_;
};

} // namespace qb
