// One HTTP request as the HTTP client sends it: GET, a form POST, or a POST of a body with its content type.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace qb::http {

using HeaderList = std::vector<std::pair<std::string, std::string>>;

struct HttpRequest {
  std::string method = "GET"; // "GET" or "POST"
  std::string url;            // http:// or https:// only
  HeaderList headers;
  std::string body;           // POST only
  std::string contentType;    // POST only; empty sends no Content-Type
  long timeoutMs = 30000;     // whole transfer, connection included
  // The largest reply body accepted: a longer one (announced or as it arrives) ends the transfer with a transport
  // error, so a peer cannot make the client hold an unbounded reply in memory.
  std::size_t maxBodyBytes = kDefaultMaxBodyBytes;
  static constexpr std::size_t kDefaultMaxBodyBytes = std::size_t{16} << 20;

  static HttpRequest Get(std::string url, HeaderList headers = {});
  // application/x-www-form-urlencoded: each name and value percent-encoded as UTF-8.
  static HttpRequest PostForm(std::string url, const std::vector<std::pair<std::string, std::string>>& fields,
                              HeaderList headers = {});
  static HttpRequest Post(std::string url, std::string body, std::string contentType, HeaderList headers = {});
};

// Whether a base address may carry credentials or answers the program acts on: https, or http on this machine's
// loopback only.
bool SecureEnough(std::string_view baseUrl);

// Percent-encodes a form name or value: letters, digits and "-._~" stay, a space and every other byte become %XX.
std::string FormEncode(std::string_view text);

} // namespace qb::http
