// The match and audit stand-ins.
#include "devserver/cloud/Moderation.h"

#include "engine/core/Log.h"
#include "engine/core/Utf8.h"
#include "platform/crypto/Digest.h"
#include "platform/json/JsonRecord.h"

#include <httplib.h>
#include <openssl/crypto.h>

#include <algorithm>
#include <charconv>
#include <chrono>

namespace qb::devserver {

namespace {

// Screens texts against a word list and answers two HTTP services from it. The constructor folds
// the built-in list once into words_; Matches searches a text folded the same way, and Verdict
// adds a length and a link test to Matches. Register hooks both services to a server, and each
// handler checks signature and time stamp before it looks for words in the text.
constexpr std::size_t kMaxText = 4096; // bytes of one screened text
// Counted in UTF-16 units, not bytes: 600 Chinese characters of three bytes each are 1800 bytes,
// so they pass kMaxText but not this limit.
constexpr std::size_t kMaxAuditUnits = 500;

std::int64_t NowSeconds() {
  return std::chrono::duration_cast<std::chrono::seconds>(std::chrono::system_clock::now().time_since_epoch()).count();
}

// CRYPTO_memcmp takes the same time wherever the texts differ; it needs equal lengths, hence the
// size test first.
bool SameText(std::string_view a, std::string_view b) {
  return a.size() == b.size() && CRYPTO_memcmp(a.data(), b.data(), a.size()) == 0;
}

// All of `ts` must be one decimal number of seconds. The window holds both ways, so a sender's
// clock may run ahead: with 300, a skew of 300 or -300 passes and 301 fails.
bool Fresh(const std::string& ts, std::int64_t window) {
  std::int64_t seconds = 0;
  const auto [end, ec] = std::from_chars(ts.data(), ts.data() + ts.size(), seconds);
  if (ts.empty() || ec != std::errc() || end != ts.data() + ts.size()) return false;
  const std::int64_t skew = NowSeconds() - seconds;
  return skew <= window && skew >= -window;
}

// Changes ASCII letters one unit for one, so a position in the folded text is the same position in
// the original. Text that is not UTF-8 gives an empty result.
std::u16string Folded(std::string_view text) {
  std::u16string units;
  if (!utf8::ToUtf16(text, units)) return {};
  for (char16_t& u : units)
    if (u >= u'A' && u <= u'Z') u = static_cast<char16_t>(u - u'A' + u'a');
  return units;
}

void Json(httplib::Response& res, int status, const json::Json& body) {
  res.status = status;
  res.set_content(json::Dump(body), "application/json");
}

} // namespace

Moderation::Moderation(ModerationOptions options) : options_(std::move(options)) {
  std::string_view text = BuiltinWords();
  while (!text.empty()) {
    const std::size_t eol = text.find('\n');
    std::string_view line = text.substr(0, eol);
    text = eol == std::string_view::npos ? std::string_view() : text.substr(eol + 1);
    while (!line.empty() && (line.back() == '\r' || line.back() == ' ')) line.remove_suffix(1);
    if (line.empty() || line.front() == '#') continue;
    // An empty word must not get into words_: find would hit it at every position and the search
    // in Matches, which steps on by the word's size, would never end.
    if (std::u16string word = Folded(line); !word.empty()) words_.push_back(std::move(word));
  }
}

std::vector<std::pair<std::size_t, std::size_t>> Moderation::Matches(std::string_view text) const {
  std::vector<std::pair<std::size_t, std::size_t>> spans;
  const std::u16string units = Folded(text);
  // The search goes on behind each hit, so hits of one word never overlap, though those of
  // different words may. With the word "ab", "xABab" gives (1,2) and (3,4).
  for (const std::u16string& word : words_)
    for (std::size_t at = units.find(word); at != std::u16string::npos; at = units.find(word, at + word.size()))
      spans.emplace_back(at, at + word.size() - 1);
  // Hits were gathered word by word; sorting puts them in text order.
  std::sort(spans.begin(), spans.end());
  return spans;
}

std::pair<std::int32_t, std::string> Moderation::Verdict(std::string_view text) const {
  if (!Matches(text).empty()) return {1, "含有违禁词"};
  if (utf8::Utf16Length(text) > kMaxAuditUnits) return {2, "内容过长"};
  const std::u16string folded = Folded(text);
  if (folded.find(u"http") != std::u16string::npos || folded.find(u"www.") != std::u16string::npos)
    return {3, "含有广告链接"};
  return {0, ""};
}

// The handlers keep `this`, so the object must outlive the server's use of them.
void Moderation::Register(httplib::Server& server) {
  server.Post(options_.filterPath, [this](const httplib::Request& req, httplib::Response& res) {
    const std::string appId = req.get_param_value("appid");
    const std::string ts = req.get_param_value("ts");
    const std::string sign = req.get_param_value("sign");
    const std::string text = req.get_param_value("toCheck");
    const bool signedWell =
        !options_.filterKey.empty() && appId == options_.filterAppId && Fresh(ts, options_.windowSeconds) &&
        SameText(crypto::Md5Hex("appid=" + appId + "&ts=" + ts + "&" + options_.filterKey), sign);
    if (!signedWell || text.size() > kMaxText) {
      log::Warning("word filter refused a request: {}", signedWell ? "text too long" : "bad signature or time stamp");
      res.status = 403;
      res.set_content("refused", "text/plain");
      return;
    }
    json::Json body = json::Json::object();
    std::size_t n = 0;
    // The answer is an object keyed "0", "1", ... and stays empty without a match. The mask has
    // one star per UTF-16 unit: span 3 to 5 gives "***".
    for (const auto& [start, end] : Matches(text)) {
      json::Json match = json::Json::object();
      match["app"] = appId;
      match["level"] = "1";
      match["startPos"] = std::to_string(start);
      match["endPos"] = std::to_string(end);
      match["maskWord"] = std::string(end - start + 1, '*');
      body[std::to_string(n++)] = std::move(match);
    }
    Json(res, 200, body);
  });

  server.Post(kAuditPath, [this](const httplib::Request& req, httplib::Response& res) {
    const std::string ts = req.get_header_value("X-Api-Time");
    const std::string sign = req.get_header_value("X-Api-Sign");
    const bool signedWell = !options_.auditSecret.empty() && Fresh(ts, options_.windowSeconds) &&
                            SameText(crypto::HmacMd5Hex(options_.auditSecret,
                                                        std::string("zelt_proxy_game") + kAuditPath + ts),
                                     sign);
    json::Json body = json::Json::object();
    // Unlike the match service with its 403, the audit reports refusals as HTTP 200 with a
    // non-zero code in the body.
    if (!signedWell) {
      log::Warning("text audit refused a request: bad signature or time stamp");
      body["code"] = 1902;
      body["message"] = "签名错误";
      Json(res, 200, body);
      return;
    }
    const std::string content = req.get_param_value("content");
    if (req.get_param_value("forumsId") != options_.forumId || content.size() > kMaxText) {
      body["code"] = 1001;
      body["message"] = "参数错误";
      Json(res, 200, body);
      return;
    }
    const auto [verdict, reason] = Verdict(content);
    json::Json result = json::Json::object();
    result["result"] = verdict;
    // Verdicts 1 to 3 become risk types 101 to 103.
    result["riskType"] = verdict == 0 ? 0 : 100 + verdict;
    result["reason"] = reason;
    result["detail"] = "{}";
    result["task_id"] = std::to_string(NowSeconds());
    result["uuid"] = req.get_param_value("uid");
    body["code"] = 0;
    body["message"] = "success";
    body["result"] = std::move(result);
    Json(res, 200, body);
  });
}

} // namespace qb::devserver
