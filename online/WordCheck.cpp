// The text audit.
#include "online/EndpointHttp.h"
#include "online/TcbUtil.h"
#include "online/WordFilter.h"

#include "engine/core/Log.h"
#include "engine/routine/Routine.h"
#include "platform/crypto/Digest.h"
#include "platform/json/JsonRecord.h"
#include "shell/DrawGameSettings.h"

namespace qb {

namespace {

// A failure's answer (a plain function: GCC 12 cannot keep string literals passed as std::string arguments inside
// a coroutine).
void Fail(const WordCheck::Callback& callback, const char* message) { callback(WordCheck::kFailureCode, message); }

// The audit request (built outside the coroutine: GCC 12 cannot keep string literals in an initializer list there).
http::HttpRequest AuditRequest(const DrawGameSettings& settings, const std::string& text, const std::string& uid) {
  // The time stamp is made once because the same string is signed and sent in X-Api-Time; two
  // readings of the clock could differ. The signed input is refer, kPath and the stamp joined
  // without separators.
  const std::string ts = std::to_string(WordCheck::GetTimeStamp(std::chrono::system_clock::now()));
  const std::string sign = WordCheck::hash_hmac(std::string(WordCheck::refer) + WordCheck::kPath + ts,
                                                settings.wordCheckSecret());
  return http::HttpRequest::PostForm(
      settings.wordCheckURL(),
      {{"forumsId", settings.forumId()}, {"content", text}, {"uid", uid}, {"simpleMatch", "true"}},
      {{"X-Api-Time", ts}, {"X-Api-Sign", sign}});
}

} // namespace

std::int64_t WordCheck::GetTimeStamp(std::chrono::system_clock::time_point utc) { return TcbUtil::GetTimeStamp(utc); }

// The digest function takes the key first, the reverse of this signature; swapping the two would
// still compile and give a wrong signature.
std::string WordCheck::hash_hmac(std::string_view input, std::string_view key) { return crypto::HmacMd5Hex(key, input); }

std::pair<std::int32_t, std::string> WordCheck::ReadReply(std::string_view body) {
  checkResponse response;
  std::string error;
  if (!json::FromText(body, response, error)) {
    log::Warning("text audit: unreadable reply ({}): {}", error, log::Escaped(body.substr(0, 512)));
    return {kFailureCode, "解析数美检测返回数据异常"};
  }
  // A nested result outranks the outer code: code 0 with result 2 answers 2. The reason prefix is
  // added even when the nested result is 0, so the message means something only beside a non-zero
  // code.
  if (response.result) return {response.result->result, "未通过数美检测，理由:" + response.result->reason};
  return {response.code, response.message};
}

Routine WordCheck::Filt(std::string text, std::string uid, Callback callback) {
  co_await WaitForNextFrame();
  const DrawGameSettings* settings = DrawGameSettings::Setting();
  const std::string url = settings ? settings->wordCheckURL() : std::string();
  // Missing settings leave the url empty, and that test comes first, so the null pointer is not
  // dereferenced for the secret.
  if (url.empty() || !http::SecureEnough(url) || settings->wordCheckSecret().empty()) {
    log::Error("text audit: the audit service is not configured");
    Fail(callback, "数美检测异常");
    co_return;
  }
  const EndpointReply reply = co_await EndpointHttp::Send(AuditRequest(*settings, text, uid));
  // Each case calls the callback once. The failure code 900 is neither negative nor zero, so
  // TextScreening::Run takes a failed request as Refused and shows this message, instead of
  // waiting for its deadline.
  switch (reply.kind) {
  case EndpointReply::Kind::FailedToStart:
    log::Error("text audit cannot send: {}", reply.error);
    Fail(callback, "数美检测异常");
    break;
  case EndpointReply::Kind::NotCompleted:
    log::Warning("Request Not Done");
    Fail(callback, "请求数美检测失败");
    break;
  case EndpointReply::Kind::TransportError:
    log::Warning("text audit: {}", reply.error);
    Fail(callback, "数美检测异常");
    break;
  case EndpointReply::Kind::Done: {
    // Done only means that a body arrived; ReadReply still turns an unreadable one into the
    // failure code.
    std::pair<std::int32_t, std::string> answer = ReadReply(reply.body);
    callback(answer.first, std::move(answer.second));
    break;
  }
  }
}

} // namespace qb
