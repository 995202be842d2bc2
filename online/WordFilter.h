// Screening of texts other players will see. WordFilter sends a text to the forbidden-word match service and hands
// back the text with every matched stretch masked by "*"; WordCheck sends it to the text-audit service and hands
// back its verdict code (0 passed) and a reason. Each Filt waits one frame, sends one request and calls its callback
// exactly once. The services' addresses, ids and keys come from the settings; keys and signatures are never logged.
#pragma once

#include "engine/routine/Task.h"
#include "platform/json/JsonFields.h"

#include <chrono>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace qb {

class WordFilter {
public:
  // One match of the service's reply; the positions are decimal UTF-16 offsets, zero-based and inclusive.
  struct ForbiddenWords {
    std::string app, level, startPos, endPos, maskWord;
  };
  using Callback = std::function<void(std::optional<std::string> masked)>;

  // The callback gets the masked text, the text itself when nothing matched, or nothing on any failure.
  static Routine Filt(std::string text, Callback callback);

  static std::int64_t GetTimeStamp(std::chrono::system_clock::time_point utc);
  static std::string ComputeContentMd5(std::string_view bytes);
  // The request's URL for the service address, application id, time stamp (s) and key.
  static std::string SignedUrl(std::string_view url, std::string_view appId, std::int64_t ts, std::string_view key);
  // Reads the reply's matches in reply order; false when the body is not a JSON object of match records.
  static bool ReadReply(std::string_view body, std::vector<ForbiddenWords>& matches, std::string& error);
  // `text` with each match's UTF-16 span replaced by as many "*"; nothing when a position is not a decimal number,
  // the end comes before the start, or the span leaves the text. A span that cuts a character written as two
  // UTF-16 units masks the whole character (its units stay counted as two).
  static std::optional<std::string> ApplyMasks(std::string_view text, const std::vector<ForbiddenWords>& matches,
                                               std::string& error);
};

class WordCheck {
public:
  static constexpr const char* kPath = "/v1.0/zelt_proxy_game/check/text.json";
  static constexpr const char* refer = "zelt_proxy_game";
  static constexpr std::int32_t kFailureCode = 900;

  struct checkData {
    std::int32_t result = 0; // the verdict; 0 passed
    std::int32_t riskType = 0;
    std::string reason;
    static constexpr auto Fields() {
      return json::FieldList(json::F("result", &checkData::result), json::F("riskType", &checkData::riskType),
                             json::F("reason", &checkData::reason, 4096));
    }
  };
  struct checkResponse {
    std::int32_t code = 0;
    std::string message;
    std::optional<checkData> result;
    static constexpr auto Fields() {
      return json::FieldList(json::F("code", &checkResponse::code), json::F("message", &checkResponse::message, 4096),
                             json::F("result", &checkResponse::result));
    }
  };
  using Callback = std::function<void(std::int32_t code, std::string message)>;

  // Audits `text` for the store user `uid`.
  static Routine Filt(std::string text, std::string uid, Callback callback);

  static std::int64_t GetTimeStamp(std::chrono::system_clock::time_point utc);
  // HMAC-MD5 of the UTF-8 input with the UTF-8 key, as 32 lower-case hexadecimal digits.
  static std::string hash_hmac(std::string_view input, std::string_view key);
  // The callback's arguments for a reply body that arrived.
  static std::pair<std::int32_t, std::string> ReadReply(std::string_view body);
};

} // namespace qb
