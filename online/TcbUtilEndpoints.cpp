// The four signed HTTP endpoints: signature inputs, URLs, requests and reply handling.
#include "online/EndpointHttp.h"
#include "online/TcbUtil.h"

#include "engine/core/Log.h"
#include "engine/routine/Routine.h"
#include "platform/json/JsonRecord.h"
#include "shell/DrawGameSettings.h"

#include <fmt/format.h>

#include <chrono>
#include <utility>
#include <vector>

namespace qb {

namespace {

using Pairs = std::vector<std::pair<std::string_view, std::string>>;

// "k:v##" for every signed pair, the salt and "###"; the URL carries timestamp, sign and the query pairs, each
// value percent-encoded (the signature is over the raw values).
SignedUrl Sign(std::string_view base, std::string_view path, std::int64_t ts, const Pairs& signedPairs,
               std::string_view salt, const Pairs& query) {
  // The order of the pairs is part of the signature. With player "a", timestamp "5" and salt "s"
  // the signed text is "player:a##timestamp:5##s###"; swapping the two pairs would give a
  // different hash.
  SignedUrl out;
  for (const auto& [key, value] : signedPairs) out.signInput += fmt::format("{}:{}##", key, value);
  out.signInput += salt;
  out.signInput += "###";
  const std::string sign = TcbUtil::ComputeContentMd5(out.signInput);
  // The timestamp is written from ts, while the signed one comes from the caller's pairs. Both
  // must be made from the same number, or the URL would not match its signature.
  out.url = fmt::format("{}/{}?timestamp={}&sign={}", base, path, ts, sign);
  for (const auto& [key, value] : query) out.url += fmt::format("&{}={}", key, EndpointHttp::EncodeQuery(value));
  return out;
}

// The ticket callback with two texts and two empty ones (a plain function: GCC 12 cannot keep string literals
// passed as std::string arguments inside a coroutine).
void AnswerTicket(const TcbUtil::TicketCallback& callback, std::string_view first, std::string_view second) {
  // The first text tells the receiver what happened: "Exception" when no request could be made,
  // "Error" when the transport failed, or empty when the request did not complete.
  callback(std::string(first), std::string(second), "", "");
}

// The report's form (built outside the coroutine, as above).
http::HttpRequest ReportRequest(std::string url, const std::string& paint, const std::string& note) {
  return http::HttpRequest::PostForm(std::move(url), {{"paint", paint}, {"note", note}});
}

// The result is always a multiple of 1000, so the milliseconds carry no part of a second.
std::int64_t TimestampMs() { return TcbUtil::GetTimeStamp(std::chrono::system_clock::now()) * 1000; }

// The settings a signed request needs, or why it cannot be made.
struct Signing {
  std::string base;
  std::string signSalt;
  std::string loginSalt;
  // Empty means the other three fields can be used. When it is set they may be empty or only
  // partly filled, so test it first.
  std::string problem;
};

// Reads the settings anew for each request and reports the first problem found. Both salts are
// required even though an endpoint signs with only one, so a missing login salt also stops the
// ban, word and report requests.
Signing CurrentSigning() {
  Signing s;
  const DrawGameSettings* settings = DrawGameSettings::Setting();
  if (!settings) {
    s.problem = "no settings";
    return s;
  }
  s.base = settings->tcbURL();
  s.signSalt = settings->signSalt();
  s.loginSalt = settings->loginSalt();
  if (s.base.empty()) s.problem = "no endpoint address configured";
  else if (!http::SecureEnough(s.base)) s.problem = "the endpoint address is neither https nor loopback";
  else if (s.signSalt.empty() || s.loginSalt.empty()) s.problem = "no signing salt configured";
  return s;
}

} // namespace

// The time is a parameter, not read here, so equal inputs give equal URLs. In the signed text the
// timestamp comes last, after ZeltId and AccessToken, and the login salt is used in place of the
// signing salt.
SignedUrl TcbUtil::LoginTicketUrl(std::string_view base, std::int64_t ts, std::string_view zeltId,
                                  std::string_view accessToken, std::string_view loginSalt) {
  const std::string t = std::to_string(ts);
  return Sign(base, "loginV2", ts,
              {{"ZeltId", std::string(zeltId)}, {"AccessToken", std::string(accessToken)}, {"timestamp", t}},
              loginSalt, {{"ZeltId", std::string(zeltId)}, {"AccessToken", std::string(accessToken)}});
}

SignedUrl TcbUtil::BanUrl(std::string_view base, std::int64_t ts, std::string_view player, std::string_view salt) {
  return Sign(base, "gb", ts, {{"player", std::string(player)}, {"timestamp", std::to_string(ts)}}, salt,
              {{"player", std::string(player)}});
}

// Signs the same pairs in the same order as BanUrl, so for equal inputs the two signatures are
// equal and only the path differs.
SignedUrl TcbUtil::KeyWordsUrl(std::string_view base, std::int64_t ts, std::string_view player,
                               std::string_view salt) {
  return Sign(base, "wd2", ts, {{"player", std::string(player)}, {"timestamp", std::to_string(ts)}}, salt,
              {{"player", std::string(player)}});
}

// The signed order is player, timestamp, targetPlayer, roomId. chainIndex goes into the query
// only; adding it to the signed pairs would change the signature that the endpoint has to match.
SignedUrl TcbUtil::ReportUrl(std::string_view base, std::int64_t ts, std::string_view player,
                             std::string_view targetPlayer, std::string_view roomId, std::int32_t chainIndex,
                             std::string_view salt) {
  return Sign(base, "report", ts,
              {{"player", std::string(player)},
               {"timestamp", std::to_string(ts)},
               {"targetPlayer", std::string(targetPlayer)},
               {"roomId", std::string(roomId)}},
              salt,
              {{"player", std::string(player)},
               {"targetPlayer", std::string(targetPlayer)},
               {"roomId", std::string(roomId)},
               {"chainIndex", std::to_string(chainIndex)}});
}

TcbUtil::TicketAnswer TcbUtil::ReadLoginTicketBody(std::string_view body) {
  constexpr std::string_view kError = "error_";
  // Keeps at most two characters after the prefix, so "error_12abc" gives "12" and a bare "error_"
  // gives an empty text. The prefix test guarantees that the start position lies within the body.
  if (body.starts_with(kError)) return {"Error", std::string(body.substr(kError.size(), 2)), "", ""};
  LoginTicketInfo info;
  std::string error;
  if (!json::FromText(body, info, error)) {
    // Reported as a failure to make the request, which the start-up retries.
    log::Warning(" GetTicket unreadable reply: {}", error);
    return {"Exception", "unreadable reply", "", ""};
  }
  // The callback takes these four by position, so their order must stay ticket, IMSign, IMId,
  // AToken.
  return {info.LoginTicket, info.IMSign, info.IMId, info.AToken};
}

// Turns every unusable reply into kBanCheckFailed, so callers need no separate error path.
std::int64_t TcbUtil::ReadBanBody(std::string_view body) {
  json::Json value;
  std::string error;
  // JSON of another type also fails: 1.5, true and a quoted "3" are all rejected. In that case the
  // parser has left no error text, hence the substitute in the log line.
  if (!json::Parse(body, value, error) || !value.is_number_integer()) {
    log::Warning("gb: the reply is not an integer ({})", error.empty() ? "another JSON value" : error);
    return kBanCheckFailed;
  }
  // Without this test 9223372036854775808 would turn into a negative number in the conversion
  // below. Negative replies are not stored as unsigned and pass through unchanged.
  if (value.is_number_unsigned() && value.get<std::uint64_t>() > static_cast<std::uint64_t>(INT64_MAX)) {
    log::Warning("gb: the reply is out of range");
    return kBanCheckFailed;
  }
  return value.get<std::int64_t>();
}

// The callback is called without a test for empty, so one must be given. Because of the wait for
// the next frame, even a request refused for its settings is answered later and not while the
// caller is still starting it.
Routine TcbUtil::GetLoginTicket(std::string zeltId, std::string accessToken, TicketCallback callback) {
  co_await WaitForNextFrame();
  const Signing signing = CurrentSigning();
  if (!signing.problem.empty()) {
    log::Error(" GetTicket cannot send: {}", signing.problem);
    AnswerTicket(callback, "Exception", signing.problem);
    co_return;
  }
  const SignedUrl request = LoginTicketUrl(signing.base, TimestampMs(), zeltId, accessToken, signing.loginSalt);
  const EndpointReply reply = co_await EndpointHttp::Send(http::HttpRequest::Get(request.url));
  switch (reply.kind) {
  case EndpointReply::Kind::FailedToStart:
    log::Error(" GetTicket cannot send: {}", reply.error);
    AnswerTicket(callback, "Exception", reply.error);
    break;
  case EndpointReply::Kind::NotCompleted:
    // The receiver gets four empty texts and nothing is logged, so an empty first text must not be
    // taken for a ticket.
    AnswerTicket(callback, "", "");
    break;
  case EndpointReply::Kind::TransportError:
    log::Error(" GetTicket SendReq Error  {}", reply.error);
    AnswerTicket(callback, "Error", reply.error);
    break;
  case EndpointReply::Kind::Done: {
    TicketAnswer answer = ReadLoginTicketBody(reply.body);
    callback(std::move(answer.first), std::move(answer.second), std::move(answer.third), std::move(answer.fourth));
    break;
  }
  }
}

Routine TcbUtil::GetBan(std::string player, BanCallback callback) {
  co_await WaitForNextFrame();
  const Signing signing = CurrentSigning();
  if (!signing.problem.empty()) {
    log::Error("gb cannot send: {}", signing.problem);
    callback(kBanCheckFailed);
    co_return;
  }
  const SignedUrl request = BanUrl(signing.base, TimestampMs(), player, signing.signSalt);
  const EndpointReply reply = co_await EndpointHttp::Send(http::HttpRequest::Get(request.url));
  // Stands unless a reply is read, so the three failing cases only log and the single callback at
  // the end serves all of them.
  std::int64_t ban = kBanCheckFailed;
  switch (reply.kind) {
  case EndpointReply::Kind::FailedToStart: log::Error("gb cannot send: {}", reply.error); break;
  case EndpointReply::Kind::NotCompleted: log::Warning("Request Not Done"); break;
  case EndpointReply::Kind::TransportError: log::Warning("gb: {}", reply.error); break;
  case EndpointReply::Kind::Done: ban = ReadBanBody(reply.body); break;
  }
  callback(ban);
}

Routine TcbUtil::GetKeyWords(std::string player, WordsCallback callback) {
  co_await WaitForNextFrame();
  const Signing signing = CurrentSigning();
  if (!signing.problem.empty()) {
    log::Error("wd2 cannot send: {}", signing.problem);
    callback(std::nullopt);
    co_return;
  }
  const SignedUrl request = KeyWordsUrl(signing.base, TimestampMs(), player, signing.signSalt);
  const EndpointReply reply = co_await EndpointHttp::Send(http::HttpRequest::Get(request.url));
  // Stays empty on every failure, which lets the receiver tell "no answer" from a record that was
  // read.
  std::optional<WordsInfo> words;
  switch (reply.kind) {
  case EndpointReply::Kind::FailedToStart: log::Error("wd2 cannot send: {}", reply.error); break;
  case EndpointReply::Kind::NotCompleted: log::Warning("Request Not Done"); break;
  case EndpointReply::Kind::TransportError: log::Warning("wd2: {}", reply.error); break;
  case EndpointReply::Kind::Done: {
    WordsInfo info;
    std::string error;
    // The record is read into a local and moved over only on success, so a partly filled one never
    // reaches the callback.
    if (json::FromText(reply.body, info, error)) words = std::move(info);
    else log::Warning("wd2: unreadable reply: {}", error);
    break;
  }
  }
  callback(std::move(words));
}

// There is no callback: the outcome shows only in the log, and the caller cannot tell a skipped
// report from a sent one.
Routine TcbUtil::Report(std::string player, std::int32_t chainIndex, std::string targetPlayer, std::string paint,
                        std::string roomId, std::string note) {
  co_await WaitForNextFrame();
  if (paint.empty()) {
    log::Info(" paint 为空 跳过");
    co_return;
  }
  // Dropped without a log line. Index 0 is valid and is sent.
  if (chainIndex < 0) co_return;
  const Signing signing = CurrentSigning();
  if (!signing.problem.empty()) {
    log::Error("report cannot send: {}", signing.problem);
    co_return;
  }
  const SignedUrl request =
      ReportUrl(signing.base, TimestampMs(), player, targetPlayer, roomId, chainIndex, signing.signSalt);
  // The paint and the note travel in the form body, so they are neither in the URL nor covered by
  // the signature.
  const EndpointReply reply =
      co_await EndpointHttp::Send(ReportRequest(request.url, paint, note));
  switch (reply.kind) {
  case EndpointReply::Kind::FailedToStart: log::Error("report cannot send: {}", reply.error); break;
  case EndpointReply::Kind::NotCompleted: log::Warning("Request Not Done"); break;
  case EndpointReply::Kind::TransportError: log::Warning("report: {}", reply.error); break;
  // The reply is only logged, not interpreted. It is text from the server, so it is escaped before
  // it enters the log.
  case EndpointReply::Kind::Done: log::Info(" 举报结果:{}", log::Escaped(reply.body)); break;
  }
}

} // namespace qb
