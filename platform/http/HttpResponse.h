// What came back for one HTTP request: the status and body, or the transport error that stopped it.
#pragma once

#include <string>

namespace qb::http {

struct HttpResponse {
  long status = 0;           // HTTP status; 0 when the transfer failed
  std::string body;
  std::string transportError; // empty when a response arrived; otherwise libcurl's generic text (no URL in it)

  bool TransportFailed() const { return !transportError.empty(); }
};

} // namespace qb::http
