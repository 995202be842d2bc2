// The four signed endpoints: signature inputs and URLs, the reply tables of loginV2 and gb, the word lists, the
// report guards, the failure shapes (could not start, no answer, transport error) and that no salt, token,
// signature or URL reaches the log.
#include "online/TcbUtil.h"
#include "tests/online/EndpointFixture.h"

#include <gtest/gtest.h>

#include <tuple>

namespace qb {
namespace {

using test::EndpointFixture;

// One row of the signature table: the exact text that is signed, its MD5 and the tail of the URL.
// The URL builders take the time stamp and salt as arguments, so their results are fixed and can
// be checked without a sender. The endpoint tests further down run the whole routines instead,
// over the scripted sender of EndpointFixture, and recompute the signature from the URL that was
// sent.
struct SignRow {
  const char* name;
  SignedUrl request;
  const char* input;
  const char* sign;
  const char* query; // the URL after the base
};

TEST(SignedUrls, SignatureInputsAndUrls) {
  constexpr std::int64_t ts = 1700000000000;
  // In the first row the token is signed as "tok/+=" but travels as "tok%2F%2B%3D". Signing the
  // encoded form would give another hash.
  const SignRow rows[] = {
      {"loginV2", TcbUtil::LoginTicketUrl("B", ts, "u123", "tok/+=", "abcdefghij_XYZ"),
       "ZeltId:u123##AccessToken:tok/+=##timestamp:1700000000000##abcdefghij_XYZ###", "fb56066462d8341ed03200c7951cf00e",
       "/loginV2?timestamp=1700000000000&sign=fb56066462d8341ed03200c7951cf00e&ZeltId=u123&AccessToken=tok%2F%2B%3D"},
      {"gb", TcbUtil::BanUrl("B", ts, "u123", "abcdefghij"), "player:u123##timestamp:1700000000000##abcdefghij###",
       "0d6479e05d5037fb419659dabc73b8ca", "/gb?timestamp=1700000000000&sign=0d6479e05d5037fb419659dabc73b8ca&player=u123"},
      // Signed over the raw value; the URL carries it percent-encoded.
      {"wd2", TcbUtil::KeyWordsUrl("B", ts, "玩家 1", "abcdefghij"),
       "player:玩家 1##timestamp:1700000000000##abcdefghij###", "db0fcd6bd249be4819ffb32c18d39587",
       "/wd2?timestamp=1700000000000&sign=db0fcd6bd249be4819ffb32c18d39587&player=%E7%8E%A9%E5%AE%B6%201"},
      // The chain index rides in the URL but is not signed.
      {"report", TcbUtil::ReportUrl("B", ts, "u123", "u456", "r789", 4, "abcdefghij"),
       "player:u123##timestamp:1700000000000##targetPlayer:u456##roomId:r789##abcdefghij###",
       "a971685ac69da5ba79dae4d4df84601a",
       "/report?timestamp=1700000000000&sign=a971685ac69da5ba79dae4d4df84601a&player=u123&targetPlayer=u456&roomId=r789"
       "&chainIndex=4"},
  };
  for (const SignRow& row : rows) {
    SCOPED_TRACE(row.name);
    // The input is compared before its hash, because a wrong MD5 alone would not show which part
    // of the text differs.
    EXPECT_EQ(row.request.signInput, row.input);
    EXPECT_EQ(TcbUtil::ComputeContentMd5(row.request.signInput), row.sign);
    EXPECT_EQ(row.request.url, std::string("B") + row.query);
  }
}

TEST(SignedUrls, LoginTicketBodies) {
  using Answer = std::tuple<std::string, std::string, std::string, std::string>;
  // At most two characters after "error_" are kept: "error_2" gives "2" and "error_301" gives
  // "30". A good body comes out in the order ticket, IM signature, IM id, room token, whatever the
  // order of its keys.
  const std::pair<const char*, Answer> rows[] = {
      {"error_20", {"Error", "20", "", ""}},
      {"error_", {"Error", "", "", ""}},
      {"error_2", {"Error", "2", "", ""}},
      {"error_301", {"Error", "30", "", ""}},
      {R"({"IMSign":"sig","IMId":"1400000000","LoginTicket":"T","AToken":"GS"})", {"T", "sig", "1400000000", "GS"}},
      {"<html>", {"Exception", "unreadable reply", "", ""}},
      {R"({"IMSign":5})", {"Exception", "unreadable reply", "", ""}},
  };
  for (const auto& [body, expected] : rows) {
    const TcbUtil::TicketAnswer a = TcbUtil::ReadLoginTicketBody(body);
    EXPECT_EQ(std::tie(a.first, a.second, a.third, a.fourth), expected) << body;
  }
}

TEST(SignedUrls, BanBodies) {
  log::SetStderrEnabled(false);
  // Blanks and a line break around the number are accepted. Quotes, fractions, values beyond the
  // signed 64-bit range and an empty body give -1, the same value as a body of "-1".
  const std::pair<const char*, std::int64_t> rows[] = {
      {"0", 0},    {"1735689600000", 1735689600000}, {" 0\n", 0}, {"-1", -1}, {"abc", -1},
      {"\"0\"", -1}, {"1.5", -1}, {"18446744073709551615", -1}, {"", -1},
  };
  for (const auto& [body, expected] : rows) EXPECT_EQ(TcbUtil::ReadBanBody(body), expected) << body;
  log::SetStderrEnabled(true);
}

TEST(SignedUrls, ScrubsUrlsOutOfErrorTexts) {
  EXPECT_EQ(EndpointHttp::ScrubUrls("Failed to connect to http://h/loginV2?sign=abc&AccessToken=t ok"),
            "Failed to connect to <url> ok");
  // An address ends at a quote as well as at a blank, and the scheme is matched in either case.
  EXPECT_EQ(EndpointHttp::ScrubUrls("'https://x/y?a=1' and HTTP://z"), "'<url>' and <url>");
  EXPECT_EQ(EndpointHttp::ScrubUrls("no address"), "no address");
  EXPECT_TRUE(http::SecureEnough("https://game.example"));
  EXPECT_TRUE(http::SecureEnough("http://127.0.0.1:8998"));
  // This host merely begins like the loopback address, so comparing a prefix would wrongly let
  // plain HTTP through.
  EXPECT_FALSE(http::SecureEnough("http://127.0.0.1.example"));
  EXPECT_FALSE(http::SecureEnough("http://game.example"));
}

class SignedEndpointsTest : public EndpointFixture {
protected:
  // The count sits beside the four texts so that a test can tell a callback with empty texts from
  // one that did not run.
  struct Ticket {
    int calls = 0;
    std::string a, b, c, d;
  };
  Ticket GetTicket() {
    Ticket t;
    // The callback writes to a local by reference, which works because Run steps the routine to
    // its end before the function returns. The id contains a blank, so raw and encoded forms
    // differ.
    EXPECT_TRUE(Run(TcbUtil::GetLoginTicket("u 1", "secret-access-token", [&t](std::string a, std::string b,
                                                                               std::string c, std::string d) {
      ++t.calls;
      t.a = a, t.b = b, t.c = c, t.d = d;
    })));
    return t;
  }
};

TEST_F(SignedEndpointsTest, TicketRequestIsSignedWithTheTimeStampOfItsUrl) {
  http->ReplyWith(R"({"IMSign":"im-pass","IMId":"1400000000","LoginTicket":"the-ticket","AToken":"room-token"})");
  const Ticket t = GetTicket();
  EXPECT_EQ(t.calls, 1);
  EXPECT_EQ(std::tie(t.a, t.b, t.c, t.d), std::make_tuple("the-ticket", "im-pass", "1400000000", "room-token"));
  ASSERT_EQ(http->requests.size(), 1u);
  const http::HttpRequest& r = http->requests[0];
  EXPECT_EQ(r.method, "GET");
  EXPECT_TRUE(r.url.starts_with("http://127.0.0.1:8998/loginV2?"));
  auto q = Query(r.url);
  // Thirteen digits ending in 000: milliseconds cut to whole seconds.
  ASSERT_EQ(q["timestamp"].size(), 13u);
  EXPECT_TRUE(q["timestamp"].ends_with("000"));
  EXPECT_EQ(q["ZeltId"], "u%201");
  // The hash is rebuilt from the time stamp found in the URL and the raw id "u 1", though the URL
  // carries "u%201". A second clock reading for the signature could differ from the one sent.
  EXPECT_EQ(q["sign"], TcbUtil::ComputeContentMd5("ZeltId:u 1##AccessToken:secret-access-token##timestamp:" +
                                                  q["timestamp"] + "##" + kLoginSalt + "###"));
  // The values of the reply count as secrets too, and "loginV2?" would catch a logged URL.
  ExpectLogFree({"secret-access-token", "the-ticket", "im-pass", "room-token", kLoginSalt, q["sign"], "loginV2?"});
}

TEST_F(SignedEndpointsTest, TicketFailureShapes) {
  // The transport text quotes the full URL with the token in it, so it has to be scrubbed before
  // it reaches either the callback or the log.
  http->TransportError("Could not connect to http://127.0.0.1:8998/loginV2?AccessToken=secret-access-token");
  Ticket t = GetTicket();
  EXPECT_EQ(std::tie(t.a, t.b, t.c, t.d), std::make_tuple("Error", "Could not connect to <url>", "", ""));
  EXPECT_TRUE(sink.Contains(" GetTicket SendReq Error  Could not connect to <url>"));

  http->answers.clear();
  // For a status other than success the body is dropped and the code itself becomes the text.
  http->ReplyWith("busy", 503);
  t = GetTicket();
  EXPECT_EQ(std::tie(t.a, t.b), std::make_tuple("Error", "HTTP 503"));

  http->answers.clear();
  // A request that cannot start is told apart from one that failed on the way: "Exception" here,
  // "Error" above.
  http->CannotStart("unsupported URL scheme");
  t = GetTicket();
  EXPECT_EQ(std::tie(t.a, t.b, t.c, t.d), std::make_tuple("Exception", "unsupported URL scheme", "", ""));

  // No answer within the bound: four empty texts, and the transfer is abandoned.
  http->answers.clear();
  auto held = http->Hold();
  t.calls = 0;
  // Started by hand instead of through Run, since the test must look at the routine while it waits
  // and move the clock itself.
  RoutineHandle routine = host.StartRoutine(TcbUtil::GetLoginTicket("u1", "tok", [&t](std::string a, std::string,
                                                                                       std::string, std::string) {
    ++t.calls;
    t.a = a;
  }));
  driver.Step(3);
  EXPECT_EQ(t.calls, 0);
  // A single frame as long as the whole wait brings on the time-out; the next two let the routine
  // finish.
  driver.Step(1, EndpointHttp::kWaitSeconds);
  driver.Step(2);
  EXPECT_EQ(t.calls, 1);
  EXPECT_EQ(t.a, "");
  EXPECT_TRUE(held->IsSettled()) << "canceled";
  EXPECT_FALSE(routine.IsRunning());
  ExpectLogFree({"secret-access-token", kLoginSalt});
}

TEST_F(SignedEndpointsTest, ReleaseSettingsRefuseAPlainHttpBase) {
  // With devServer off the zelt fields are used instead of the dev ones. Their base is plain HTTP
  // to a host that is not loopback, so nothing may be sent.
  settings->devServer = false;
  settings->zeltTcbURL = "http://game.example";
  settings->zeltSignSalt = kSignSalt;
  settings->zeltLoginSalt = kLoginSalt;
  const Ticket t = GetTicket();
  EXPECT_EQ(t.a, "Exception");
  EXPECT_TRUE(http->requests.empty());
}

TEST_F(SignedEndpointsTest, BanOutcomes) {
  struct Row {
    std::function<void()> script;
    std::int64_t expected;
  };
  const Row rows[] = {
      {[&] { http->ReplyWith("0"); }, 0},
      {[&] { http->ReplyWith("1735689600000"); }, 1735689600000},
      {[&] { http->ReplyWith("nonsense"); }, -1},
      {[&] { http->TransportError("Connection refused"); }, -1},
      {[&] { http->ReplyWith("0", 500); }, -1},
      {[&] { http->CannotStart("no"); }, -1},
  };
  for (const Row& row : rows) {
    http->answers.clear();
    row.script();
    int calls = 0;
    // 99 is not among the expected results, so a callback that did not run cannot pass for an
    // answer.
    std::int64_t ban = 99;
    ASSERT_TRUE(Run(TcbUtil::GetBan("玩家 1", [&](std::int64_t v) {
      ++calls;
      ban = v;
    })));
    EXPECT_EQ(calls, 1);
    EXPECT_EQ(ban, row.expected);
  }
  const auto q = Query(http->requests.back().url);
  EXPECT_EQ(q.at("player"), "%E7%8E%A9%E5%AE%B6%201");
  EXPECT_EQ(q.at("sign"), TcbUtil::ComputeContentMd5("player:玩家 1##timestamp:" + q.at("timestamp") + "##" +
                                                     kSignSalt + "###"));
  ExpectLogFree({kSignSalt, q.at("sign")});
}

TEST_F(SignedEndpointsTest, WordListsOrNothing) {
  http->ReplyWith(R"({"wordKey":{"动物":["A","B"],"食物":["C"]},"hotWD":["B"],"newWD":["C"],"notice":"[12]hello"})");
  std::optional<TcbUtil::WordsInfo> words;
  int calls = 0;
  ASSERT_TRUE(Run(TcbUtil::GetKeyWords("本地名", [&](std::optional<TcbUtil::WordsInfo> w) {
    ++calls;
    words = std::move(w);
  })));
  ASSERT_TRUE(words);
  ASSERT_EQ(words->wordKey.size(), 2u);
  // The categories are checked by position, so their order in the reply matters.
  EXPECT_EQ(words->wordKey[0].first, "动物");
  EXPECT_EQ(words->wordKey[0].second, (std::vector<std::string>{"A", "B"}));
  EXPECT_EQ(words->hotWD, std::vector<std::string>{"B"});
  EXPECT_EQ(words->notice, "[12]hello");
  EXPECT_TRUE(http->requests[0].url.find("/wd2?") != std::string::npos);

  for (auto script : {std::function<void()>([&] { http->ReplyWith(R"({"wordKey":[1]})"); }),
                      std::function<void()>([&] { http->TransportError("reset"); })}) {
    http->answers.clear();
    script();
    // Filled beforehand, so only the callback can have emptied it.
    words = TcbUtil::WordsInfo{};
    ASSERT_TRUE(Run(TcbUtil::GetKeyWords("p", [&](std::optional<TcbUtil::WordsInfo> w) {
      ++calls;
      words = std::move(w);
    })));
    EXPECT_FALSE(words);
  }
  // One good reply and two failures: the callback runs once for each, also when there are no words
  // to give.
  EXPECT_EQ(calls, 3);
}

TEST_F(SignedEndpointsTest, ReportGuardsAndForm) {
  // One answer is scripted for the one report that gets through; the empty paint and the negative
  // chain index must both stop before the sender.
  http->ReplyWith("ok");
  ASSERT_TRUE(Run(TcbUtil::Report("u1", 2, "u2", "", "r1", "2bad")));
  EXPECT_TRUE(sink.Contains(" paint 为空 跳过"));
  ASSERT_TRUE(Run(TcbUtil::Report("u1", -1, "u2", "paint", "r1", "-1bad")));
  EXPECT_TRUE(http->requests.empty());

  ASSERT_TRUE(Run(TcbUtil::Report("u1", 2, "u2", "aGk+/w==", "r1", "2很丑")));
  ASSERT_EQ(http->requests.size(), 1u);
  const http::HttpRequest& r = http->requests[0];
  EXPECT_EQ(r.method, "POST");
  EXPECT_EQ(r.contentType, "application/x-www-form-urlencoded");
  // The paint holds "+", "/" and "=" on purpose. In a form body a bare "+" is read as a blank,
  // which would damage the Base64 text, so all three are percent-encoded.
  EXPECT_EQ(r.body, "paint=aGk%2B%2Fw%3D%3D&note=2%E5%BE%88%E4%B8%91");
  const auto q = Query(r.url);
  EXPECT_EQ(q.at("chainIndex"), "2");
  EXPECT_EQ(q.at("targetPlayer"), "u2");
  EXPECT_TRUE(sink.Contains(" 举报结果:ok"));
}

} // namespace
} // namespace qb
