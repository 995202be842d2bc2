// The cloud side's HTTP front against raw sockets, as a hostile peer would use them: bodies bounded before they
// are read, the error shape on the server's own answers, and slow request heads that never hold up others.
#include "devserver/cloud/CloudBackend.h"
#include "tests/support/RawSocket.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <chrono>
#include <string>
#include <vector>

namespace qb::devserver {
namespace {

using test::RawSocket;

int Status(const std::string& answer) {
  return answer.size() > 12 && answer.starts_with("HTTP/1.1 ") ? std::stoi(answer.substr(9, 3)) : 0;
}

std::string ErrorCode(const std::string& answer) {
  const auto body = answer.find("\r\n\r\n");
  if (body == std::string::npos) return {};
  const auto j = nlohmann::json::parse(answer.substr(body + 4), nullptr, false);
  return j.is_object() && j.contains("code") && j["code"].is_string() ? j["code"].get<std::string>() : std::string();
}

class HttpFrontTest : public ::testing::Test {
protected:
  HttpFrontTest() {
    CloudBackendOptions options;
    options.port = 0;
    options.front.headerTimeout = std::chrono::milliseconds(500);
    options.front.maxPendingPerAddress = 32;
    backend = std::make_unique<CloudBackend>(options);
    backend->Start();
  }
  std::unique_ptr<CloudBackend> backend;
};

TEST_F(HttpFrontTest, OversizedAndUnroutedRequestsAreAnsweredInTheErrorShapeBeforeAnyBody) {
  const struct {
    const char* head;
    int status;
    const char* code;
  } cases[] = {
      {"GET /no/such/route HTTP/1.1\r\nHost: x\r\n\r\n", 404, "NOT_FOUND"},
      // The bodies below are never sent: the answer comes from the head alone.
      {"POST /cloud/v1/functions/cl_getInitData HTTP/1.1\r\nHost: x\r\nTransfer-Encoding: chunked\r\n\r\n", 411,
       "LENGTH_REQUIRED"},
      {"POST /cloud/v1/functions/cl_getInitData HTTP/1.1\r\nHost: x\r\nContent-Length: 104857600\r\n\r\n", 413,
       "PAYLOAD_TOO_LARGE"},
  };
  for (const auto& c : cases) {
    RawSocket socket(backend->Port());
    ASSERT_TRUE(socket.Connected());
    ASSERT_TRUE(socket.Send(c.head));
    const std::string answer = socket.ReadToClose();
    EXPECT_EQ(Status(answer), c.status) << c.head;
    EXPECT_EQ(ErrorCode(answer), c.code) << answer;
    EXPECT_TRUE(socket.Closed()) << "the connection closes after the answer";
  }
}

TEST_F(HttpFrontTest, ARequestIsServedWhileSlowHeadsAndBodiesHangOnAndTheSlowOnesAreCut) {
  std::vector<std::unique_ptr<RawSocket>> slow;
  for (int i = 0; i < 200; ++i) {
    slow.push_back(std::make_unique<RawSocket>(backend->Port()));
    ASSERT_TRUE(slow.back()->Connected());
    ASSERT_TRUE(slow.back()->Send("GET /cloud/v1/user HTTP/1.1\r\n"));
  }
  for (int i = 0; i < 20; ++i) { // more than there are workers: whole heads whose small bodies never come
    slow.push_back(std::make_unique<RawSocket>(backend->Port()));
    ASSERT_TRUE(slow.back()->Send("POST /cloud/v1/auth/ticket HTTP/1.1\r\nHost: x\r\nX-Cloud-Env: quibbo-dev\r\n"
                                  "Content-Length: 100\r\n\r\n{"));
  }
  RawSocket good(backend->Port());
  ASSERT_TRUE(good.Send("GET /cloud/v1/user HTTP/1.1\r\nHost: x\r\nX-Cloud-Env: quibbo-dev\r\n\r\n"));
  const std::string answer = good.ReadToClose(2);
  EXPECT_EQ(Status(answer), 401) << "served at once, not after the slow ones";
  EXPECT_EQ(ErrorCode(answer), "UNAUTHENTICATED");
  // The newest slow head is cut by its time-out (the older ones made room for newer connections).
  slow.back()->ReadToClose(3);
  EXPECT_TRUE(slow.back()->Closed());
}

} // namespace
} // namespace qb::devserver
