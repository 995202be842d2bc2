// The forbidden-word mask and the text audit: the mask table (UTF-16 spans, bad spans), the signatures, the
// request forms and headers, the audit reply table and every failure answered once.
#include "online/WordFilter.h"
#include "platform/crypto/Digest.h"
#include "tests/online/EndpointFixture.h"

#include <gtest/gtest.h>

namespace qb {
namespace {

using test::EndpointFixture;
using Match = WordFilter::ForbiddenWords;

// Builds a match in which only the positions vary. They are passed as text so that rows can hold
// values that are not numbers, such as "x".
Match Span(std::string start, std::string end) { return {"x", "1", std::move(start), std::move(end), "*"}; }

TEST(WordFilterMasks, SpansInUtf16Units) {
  struct Row {
    const char* text;
    std::vector<Match> matches;
    std::optional<std::string> expected;
  };
  // Positions count from zero and the end is inclusive: 1 to 3 in "abcdef" covers b, c and d, so
  // three stars replace them. On "abc" the last valid position is 2, which is why 0 to 3 is
  // refused. A refused span gives nullopt, not the unmasked text.
  const Row rows[] = {
      {"abcdef", {Span("1", "3")}, "a***ef"},
      {"abcdef", {Span("1", "1"), Span("4", "5")}, "a*cd**"},
      {"abcdef", {Span("1", "3"), Span("2", "4")}, "a****f"}, // overlapping spans keep the length
      {"abcdef", {}, "abcdef"},
      {"你好世界", {Span("1", "2")}, "你**界"},
      {"a😀b", {Span("1", "2")}, "a**b"},  // the emoji is two units
      {"a😀b", {Span("1", "1")}, "a**b"},  // half of it masks it whole (two stars: two units)
      {"abc", {Span("x", "1")}, std::nullopt},
      {"abc", {Span("1", "99")}, std::nullopt},
      {"abc", {Span("2", "1")}, std::nullopt},
      {"abc", {Span("-1", "1")}, std::nullopt},
      {"abc", {Span("0", "3")}, std::nullopt},
  };
  for (const Row& row : rows) {
    std::string error;
    EXPECT_EQ(WordFilter::ApplyMasks(row.text, row.matches, error), row.expected) << row.text;
  }
}

TEST(WordFilterMasks, ReplyReading) {
  std::vector<Match> matches;
  std::string error;
  // The second entry has numeric positions and no mask word, and is accepted all the same. Its
  // endPos of 1 must come out as the text "1", the same form as a quoted position.
  ASSERT_TRUE(WordFilter::ReadReply(
      R"({"0":{"app":"g","level":"1","startPos":"4","endPos":"5","maskWord":"**"},"1":{"startPos":1,"endPos":1}})",
      matches, error))
      << error;
  ASSERT_EQ(matches.size(), 2u);
  EXPECT_EQ(matches[0].startPos, "4");
  EXPECT_EQ(matches[1].endPos, "1");
  // The vector still holds the two matches read above, so its being empty afterwards shows that
  // old matches are dropped. An empty object is a valid reply with no matches, not a failure.
  EXPECT_TRUE(WordFilter::ReadReply("{}", matches, error));
  EXPECT_TRUE(matches.empty());
  // In order: an array instead of an object, text that is not JSON, an entry that is not an
  // object, and an entry without endPos.
  for (const char* bad : {"[]", "nope", R"({"0":5})", R"({"0":{"startPos":"1"}})"})
    EXPECT_FALSE(WordFilter::ReadReply(bad, matches, error)) << bad;
}

TEST(WordCheckReplies, VerdictsAndFailures) {
  log::SetStderrEnabled(false);
  // With a result object, the answer is the inner result and the prefixed reason, and the prefix
  // stays even when the reason is empty. Without one, the outer code and message pass through, as
  // with 1902. Unreadable text, or a code sent as a string, becomes 900.
  const std::pair<const char*, std::pair<std::int32_t, std::string>> rows[] = {
      {R"({"code":0,"message":"ok","result":{"result":0,"riskType":0,"reason":"","detail":"{}","task_id":"t","uuid":"u"}})",
       {0, "未通过数美检测，理由:"}},
      {R"({"code":0,"message":"ok","result":{"result":2,"riskType":100,"reason":"辱骂"}})", {2, "未通过数美检测，理由:辱骂"}},
      {R"({"code":0,"message":"通过"})", {0, "通过"}},
      {R"({"code":1902,"message":"签名错误"})", {1902, "签名错误"}},
      {"not json", {900, "解析数美检测返回数据异常"}},
      {R"({"code":"0"})", {900, "解析数美检测返回数据异常"}},
  };
  for (const auto& [body, expected] : rows) EXPECT_EQ(WordCheck::ReadReply(body), expected) << body;
  log::SetStderrEnabled(true);
}

TEST(WordCheckReplies, HmacMd5) {
  // The message comes first and the key second here, the reverse of crypto::HmacMd5Hex. Swapping
  // them would still compile but give another digest.
  EXPECT_EQ(WordCheck::hash_hmac("what do ya want for nothing?", "Jefe"), "750c783e6ab0b503eaa86e310a5db738");
  EXPECT_EQ(WordFilter::ComputeContentMd5(""), "d41d8cd98f00b204e9800998ecf8427e");
}

// Both helpers return the number of callback calls along with the answer, so comparing one tuple
// also proves that the callback ran exactly once.
class TextModerationTest : public EndpointFixture {
protected:
  std::pair<int, std::optional<std::string>> Mask(const std::string& text) {
    int calls = 0;
    // A marker value, since starting from nullopt would make a callback that never ran look like a
    // refusal.
    std::optional<std::string> out = "unset";
    EXPECT_TRUE(Run(WordFilter::Filt(text, [&](std::optional<std::string> masked) {
      ++calls;
      out = std::move(masked);
    })));
    return {calls, out};
  }
  std::tuple<int, std::int32_t, std::string> Audit(const std::string& text) {
    int calls = 0;
    std::int32_t code = -1;
    std::string message;
    // The space in the user id is deliberate: it must appear as %20 in the form body.
    EXPECT_TRUE(Run(WordCheck::Filt(text, "u 1", [&](std::int32_t c, std::string m) {
      ++calls;
      code = c;
      message = std::move(m);
    }), 2000));
    return {calls, code, message};
  }
};

TEST_F(TextModerationTest, MaskRequestIsSignedAndFormed) {
  http->ReplyWith(R"({"0":{"startPos":"1","endPos":"3"}})");
  EXPECT_EQ(Mask("abcdef"), std::make_pair(1, std::optional<std::string>("a***ef")));
  ASSERT_EQ(http->requests.size(), 1u);
  const http::HttpRequest& r = http->requests[0];
  EXPECT_EQ(r.method, "POST");
  EXPECT_TRUE(r.url.starts_with("http://127.0.0.1:8998/moderation/v1/match?appid=1000001&ts="));
  const auto q = Query(r.url);
  EXPECT_EQ(q.at("ts").size(), 10u) << "seconds";
  // The signature is the MD5 of the query before sign, then "&" and the key. The timestamp is
  // taken from the request because it changes from run to run.
  EXPECT_EQ(q.at("sign"), WordFilter::ComputeContentMd5("appid=1000001&ts=" + q.at("ts") + "&" + kFilterKey));
  EXPECT_EQ(r.body, "toCheck=abcdef&level=1&byPinyin=true&simpleMatch=true");
  ExpectLogFree({kFilterKey, q.at("sign")});
}

TEST_F(TextModerationTest, MaskFailuresGiveNothing) {
  const std::function<void()> scripts[] = {
      [&] { http->ReplyWith("{}"); },
      [&] { http->ReplyWith("<html>"); },
      [&] { http->ReplyWith(R"({"0":{"startPos":"1","endPos":"99"}})"); },
      [&] { http->TransportError("reset"); },
      [&] { http->CannotStart("no"); },
      [&] { http->ReplyWith("{}", 502); },
  };
  // Matched to scripts by index. Only the empty reply returns the text unchanged. The last row
  // sends the same body with status 502 and must give nullopt, so the body alone does not decide.
  const std::optional<std::string> expected[] = {"abc", std::nullopt, std::nullopt, std::nullopt, std::nullopt,
                                                 std::nullopt};
  for (std::size_t i = 0; i < std::size(scripts); ++i) {
    // Clears the previous row's answer so that it cannot serve this one.
    http->answers.clear();
    scripts[i]();
    EXPECT_EQ(Mask("abc"), std::make_pair(1, expected[i])) << i;
  }
}

TEST_F(TextModerationTest, AuditRequestCarriesItsSignatureInHeaders) {
  http->ReplyWith(R"({"code":0,"message":"ok","result":{"result":0,"reason":""}})");
  EXPECT_EQ(Audit("你好"), std::make_tuple(1, 0, "未通过数美检测，理由:"));
  const http::HttpRequest& r = http->requests.at(0);
  EXPECT_EQ(r.url, "http://127.0.0.1:8998/v1.0/zelt_proxy_game/check/text.json");
  EXPECT_EQ(r.body, "forumsId=7&content=%E4%BD%A0%E5%A5%BD&uid=u%201&simpleMatch=true");
  ASSERT_EQ(r.headers.size(), 2u);
  EXPECT_EQ(r.headers[0].first, "X-Api-Time");
  const std::string ts = r.headers[0].second;
  EXPECT_EQ(ts.size(), 10u) << "seconds, not milliseconds";
  // The signed message is the service name, the URL path and the timestamp, joined without a
  // separator before the timestamp. The form body is not part of it.
  EXPECT_EQ(r.headers[1], std::make_pair(std::string("X-Api-Sign"),
                                         crypto::HmacMd5Hex(kAuditSecret,
                                                            "zelt_proxy_game/v1.0/zelt_proxy_game/check/text.json" + ts)));
  ExpectLogFree({kAuditSecret, r.headers[1].second});
}

TEST_F(TextModerationTest, AuditFailuresAre900) {
  http->TransportError("reset");
  EXPECT_EQ(Audit("x"), std::make_tuple(1, 900, "数美检测异常"));
  http->answers.clear();
  http->CannotStart("no");
  EXPECT_EQ(Audit("x"), std::make_tuple(1, 900, "数美检测异常"));
  http->answers.clear();
  http->ReplyWith("garbage");
  EXPECT_EQ(Audit("x"), std::make_tuple(1, 900, "解析数美检测返回数据异常"));
  // No answer within the bound.
  http->answers.clear();
  int calls = 0;
  std::tuple<std::int32_t, std::string> answer;
  // Started on the host instead of through Run, so that the test can move time itself. With no
  // answer scripted, the step of kWaitSeconds takes the routine past its bound, and it must then
  // answer once and end.
  RoutineHandle routine = host.StartRoutine(WordCheck::Filt("x", "u", [&](std::int32_t c, std::string m) {
    ++calls;
    answer = {c, m};
  }));
  driver.Step(2);
  driver.Step(1, EndpointHttp::kWaitSeconds);
  driver.Step(2);
  EXPECT_EQ(calls, 1);
  EXPECT_EQ(answer, std::make_tuple(900, "请求数美检测失败"));
  EXPECT_FALSE(routine.IsRunning());
}

TEST_F(TextModerationTest, UnconfiguredServicesRefuse) {
  // An empty key stops the mask, and a URL outside the loopback address stops the audit. Each
  // still calls back once, and the empty request list shows that nothing was sent.
  settings->devWordFilterKey.clear();
  settings->devWordCheckURL = "http://moderation.example/v1.0/zelt_proxy_game/check/text.json";
  EXPECT_EQ(Mask("abc"), std::make_pair(1, std::optional<std::string>()));
  EXPECT_EQ(Audit("abc"), std::make_tuple(1, 900, "数美检测异常"));
  EXPECT_TRUE(http->requests.empty());
}

} // namespace
} // namespace qb
