// The outcome of one cloud-function call that reached the backend: an error code and message, or the function's
// JSON result.
#pragma once

#include <string>

namespace qb::cloud {

struct CloudFunctionResult {
  std::string code;    // empty on success; otherwise the backend's error code, e.g. "TOKEN_EXPIRED"
  std::string message; // the backend's message for the code; empty on success
  // The function's JSON result exactly as it arrived (empty when the function returned nothing). Kept as text:
  // some results carry strings with lone UTF-16 surrogates in \u escapes, which only their reader can keep.
  std::string json;

  bool Ok() const { return code.empty(); }
};

} // namespace qb::cloud
