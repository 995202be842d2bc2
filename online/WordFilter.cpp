// The forbidden-word mask.
#include "online/WordFilter.h"

#include "engine/core/Log.h"
#include "engine/core/Utf8.h"
#include "engine/routine/Routine.h"
#include "online/EndpointHttp.h"
#include "online/TcbUtil.h"
#include "platform/json/JsonRecord.h"
#include "shell/DrawGameSettings.h"

#include <fmt/format.h>

#include <charconv>

namespace qb {

namespace {

// The whole text must be digits that fit a size_t: "12" is read, while "", "-1", "12x" and an
// overflowing number are refused. The end check is what catches "12x", since from_chars by itself
// stops after the 12 and reports success.
bool ReadPosition(const std::string& text, std::size_t& out) {
  const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), out);
  return !text.empty() && ec == std::errc() && end == text.data() + text.size();
}

// A position as the reply gives it: decimal text, or a plain JSON number.
bool PositionText(const json::Json& value, std::string& out) {
  // Both forms become text so that ApplyMasks has a single path to check. A string is taken as it
  // is, so "abc" passes here and fails later in ReadPosition; a negative or fractional JSON number
  // is refused at once.
  if (value.is_string()) out = value.get<std::string>();
  else if (value.is_number_unsigned()) out = std::to_string(value.get<std::uint64_t>());
  else return false;
  return true;
}

// UTF-16 units back to UTF-8; a unit of a broken pair (only a mask that cut a pair leaves one) becomes "*".
std::string ToUtf8(const std::u16string& units) {
  std::string out;
  out.reserve(units.size());
  for (std::size_t i = 0; i < units.size(); ++i) {
    const char32_t unit = units[i];
    // The bound is tested before the next unit is read, since a high surrogate may be the last
    // one. A whole pair uses up two units, hence the extra step. If a mask covered just the second
    // unit of D83D DE00, the D83D left over becomes "*" too, giving two stars for one character.
    if (utf8::IsHighSurrogate(unit) && i + 1 < units.size() && utf8::IsLowSurrogate(units[i + 1])) {
      utf8::Append(out, utf8::CombineSurrogates(unit, units[i + 1]));
      ++i;
    } else if (utf8::IsHighSurrogate(unit) || utf8::IsLowSurrogate(unit)) {
      out.push_back('*');
    } else {
      utf8::Append(out, unit);
    }
  }
  return out;
}

// The match request (built outside the coroutine: GCC 12 cannot keep string literals in an initializer list there).
http::HttpRequest MatchRequest(std::string url, const std::string& text) {
  return http::HttpRequest::PostForm(std::move(url),
                                     {{"toCheck", text}, {"level", "1"}, {"byPinyin", "true"}, {"simpleMatch", "true"}});
}

} // namespace

std::int64_t WordFilter::GetTimeStamp(std::chrono::system_clock::time_point utc) { return TcbUtil::GetTimeStamp(utc); }

std::string WordFilter::ComputeContentMd5(std::string_view bytes) { return TcbUtil::ComputeContentMd5(bytes); }

std::string WordFilter::SignedUrl(std::string_view url, std::string_view appId, std::int64_t ts, std::string_view key) {
  // The signature covers the raw application id, while the URL carries it encoded; signing the
  // encoded form would change the digest for an id that needs escaping. The key enters the digest
  // but not the URL.
  const std::string sign = ComputeContentMd5(fmt::format("appid={}&ts={}&{}", appId, ts, key));
  return fmt::format("{}?appid={}&ts={}&sign={}", url, EndpointHttp::EncodeQuery(appId), ts, sign);
}

bool WordFilter::ReadReply(std::string_view body, std::vector<ForbiddenWords>& matches, std::string& error) {
  json::Json root;
  if (!json::Parse(body, root, error)) return false;
  if (!root.is_object()) {
    error = "the reply is not an object";
    return false;
  }
  // Cleared only once the body has proved to be an object, so an earlier failure leaves the
  // caller's list as it was. A bad match further on returns false with the matches before it
  // already stored. An empty object succeeds with no matches.
  matches.clear();
  for (const auto& [key, value] : root.items()) {
    if (!value.is_object()) {
      error = "a match is not an object";
      return false;
    }
    ForbiddenWords match;
    const auto start = value.find("startPos");
    const auto end = value.find("endPos");
    if (start == value.end() || end == value.end() || !PositionText(*start, match.startPos) ||
        !PositionText(*end, match.endPos)) {
      error = "a match lacks its positions";
      return false;
    }
    // These three are optional: a missing or non-string one stays empty and does not fail the
    // reply, as ApplyMasks reads only the positions.
    for (auto [name, member] : {std::pair{"app", &ForbiddenWords::app}, std::pair{"level", &ForbiddenWords::level},
                                std::pair{"maskWord", &ForbiddenWords::maskWord}}) {
      const auto it = value.find(name);
      if (it != value.end() && it->is_string()) match.*member = it->get<std::string>();
    }
    matches.push_back(std::move(match));
  }
  return true;
}

std::optional<std::string> WordFilter::ApplyMasks(std::string_view text, const std::vector<ForbiddenWords>& matches,
                                                  std::string& error) {
  // Without matches the text goes back byte for byte, before any check that it is UTF-8.
  if (matches.empty()) return std::string(text);
  std::u16string units;
  if (!utf8::ToUtf16(text, units)) {
    error = "the text is not UTF-8";
    return std::nullopt;
  }
  // Masking overwrites units and never adds or removes one, so the positions of later matches stay
  // valid and overlapping spans do no harm. One bad span discards the whole result, not just that
  // match.
  for (const ForbiddenWords& match : matches) {
    std::size_t start = 0;
    std::size_t end = 0;
    if (!ReadPosition(match.startPos, start) || !ReadPosition(match.endPos, end)) {
      error = "a position is not a number";
      return std::nullopt;
    }
    // The end is inclusive, so it must be below the unit count. In "abcd" the span 1..2 gives
    // "a**d", while 1..4 is refused.
    if (end < start || end >= units.size()) {
      error = fmt::format("span {}..{} outside a text of {} units", start, end, units.size());
      return std::nullopt;
    }
    for (std::size_t i = start; i <= end; ++i) units[i] = u'*';
  }
  return ToUtf8(units);
}

Routine WordFilter::Filt(std::string text, Callback callback) {
  co_await WaitForNextFrame();
  const DrawGameSettings* settings = DrawGameSettings::Setting();
  const std::string url = settings ? settings->wordFilterURL() : std::string();
  // The empty url also stands for missing settings, so it must be tested before the settings
  // pointer is used.
  if (url.empty() || !http::SecureEnough(url) || settings->wordFilterKey().empty()) {
    log::Error("word filter: the match service is not configured");
    callback(std::nullopt);
    co_return;
  }
  const std::int64_t ts = GetTimeStamp(std::chrono::system_clock::now());
  const std::string requestUrl = SignedUrl(url, settings->wordFilterAppId(), ts, settings->wordFilterKey());
  const EndpointReply reply = co_await EndpointHttp::Send(MatchRequest(requestUrl, text));
  // Every failure answers with nothing and leaves the coroutine, so the callback at the end cannot
  // run a second time. TextScreening::Run reads that answer as NoFilter.
  switch (reply.kind) {
  case EndpointReply::Kind::FailedToStart:
    log::Error("word filter cannot send: {}", reply.error);
    callback(std::nullopt);
    co_return;
  case EndpointReply::Kind::NotCompleted:
    log::Warning("Request Not Done");
    callback(std::nullopt);
    co_return;
  case EndpointReply::Kind::TransportError:
    log::Warning("word filter: {}", reply.error);
    callback(std::nullopt);
    co_return;
  case EndpointReply::Kind::Done: break;
  }
  std::vector<ForbiddenWords> matches;
  std::string error;
  if (!ReadReply(reply.body, matches, error)) {
    log::Warning("word filter: unreadable reply ({}): {}", error, log::Escaped(reply.body.substr(0, 512)));
    callback(std::nullopt);
    co_return;
  }
  // A failed mask is passed on as nothing, never as the unmasked text.
  std::optional<std::string> masked = ApplyMasks(text, matches, error);
  if (!masked) log::Warning("Request Not Done: {}", error);
  callback(std::move(masked));
}

} // namespace qb
