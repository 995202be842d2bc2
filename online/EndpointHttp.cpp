// The polled request and the URL scrubber.
#include "online/EndpointHttp.h"

#include "engine/routine/Routine.h"
#include "platform/http/HttpClient.h"

#include <fmt/format.h>

namespace qb {

namespace {

// Wraps the response in a routine, the form in which Send hands it to WithTimeout.
Routine AwaitResponse(Async<http::HttpResponse> response) { co_await response; }

} // namespace

http::HttpSender& EndpointHttp::Sender() {
  if (!sender_) sender_ = std::make_unique<http::HttpClient>();
  return *sender_;
}

void EndpointHttp::SetSender(std::unique_ptr<http::HttpSender> sender) { sender_ = std::move(sender); }

Task<EndpointReply> EndpointHttp::Send(http::HttpRequest request) {
  EndpointReply reply;
  // Overwrites any time-out the caller set. At 15 s it is shorter than the 20 s wait below, so a
  // slow transfer has the chance to end with its own error before the wait gives up.
  request.timeoutMs = kTransferTimeoutMs;
  Async<http::HttpResponse> response = Sender().Send(std::move(request));
  if (response.IsFaulted()) {
    reply.kind = EndpointReply::Kind::FailedToStart;
    reply.error = ScrubUrls(response.Error());
    co_return reply;
  }
  const bool inTime = co_await WithTimeout(AwaitResponse(response), kWaitSeconds, TimeoutClock::Real);
  // The status is read after this cancel. Pending and Canceled both map to NotCompleted, so the
  // reply is the same whichever of them the response shows by then.
  if (!inTime) response.Cancel();
  switch (response.Status()) {
  case AsyncStatus::Pending:
  case AsyncStatus::Canceled:
    reply.kind = EndpointReply::Kind::NotCompleted;
    break;
  case AsyncStatus::Faulted:
    reply.kind = EndpointReply::Kind::FailedToStart;
    reply.error = ScrubUrls(response.Error());
    break;
  case AsyncStatus::Completed: {
    const http::HttpResponse& r = response.Result();
    // Tested before the status, so that the transfer's own error text is reported rather than an
    // HTTP number.
    if (r.TransportFailed()) {
      reply.kind = EndpointReply::Kind::TransportError;
      reply.error = ScrubUrls(r.transportError);
    } else if (r.status != 200) {
      reply.kind = EndpointReply::Kind::TransportError;
      reply.error = fmt::format("HTTP {}", r.status);
    } else {
      reply.kind = EndpointReply::Kind::Done;
      reply.body = r.body;
    }
    break;
  }
  }
  co_return reply;
}

std::string EndpointHttp::ScrubUrls(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  std::size_t i = 0;
  while (i < text.size()) {
    const std::string_view rest = text.substr(i);
    const bool url = rest.starts_with("http://") || rest.starts_with("https://") || rest.starts_with("HTTP://") ||
                     rest.starts_with("HTTPS://");
    if (!url) {
      out.push_back(text[i++]);
      continue;
    }
    // Stops at the closing quote or blank without consuming it. The next pass copies that
    // character, so the text around the URL keeps its shape.
    while (i < text.size() && text[i] != ' ' && text[i] != '\t' && text[i] != '\n' && text[i] != '\r' &&
           text[i] != '"' && text[i] != '\'')
      ++i;
    out += "<url>";
  }
  return out;
}

} // namespace qb
