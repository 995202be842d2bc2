// The moderation stand-in of the local backend, on the cloud side's server: a forbidden-word match service that
// answers the matched stretches of a text as UTF-16 spans, and a text-audit service that answers a verdict, each
// request signed (MD5 in the query, HMAC-MD5 in headers) and its time stamp checked. Words from ForbiddenWords.txt.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace httplib {
class Server;
}

namespace qb::devserver {

struct ModerationOptions {
  std::string filterPath = "/moderation/v1/match";
  std::string filterAppId;
  std::string filterKey;   // mixed into the match requests' signature
  std::string auditSecret; // the HMAC key of the audit requests
  std::string forumId;
  std::int64_t windowSeconds = 300;
};

class Moderation {
public:
  static constexpr const char* kAuditPath = "/v1.0/zelt_proxy_game/check/text.json";

  explicit Moderation(ModerationOptions options);
  void Register(httplib::Server& server);

  // Every occurrence of a forbidden word in `text` as a UTF-16 span (first and last unit, inclusive), in text order.
  std::vector<std::pair<std::size_t, std::size_t>> Matches(std::string_view text) const;
  // The audit's verdict and reason for a text: 0 passed.
  std::pair<std::int32_t, std::string> Verdict(std::string_view text) const;

  static std::string_view BuiltinWords();

private:
  ModerationOptions options_;
  std::vector<std::u16string> words_; // ASCII letters folded to lower case
};

} // namespace qb::devserver
