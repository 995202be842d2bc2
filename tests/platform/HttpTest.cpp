// The libcurl client against a raw loopback peer: headers and bodies as sent, responses and transport failures as
// received, time-outs and cancels; and the cloud client's reading of odd replies over the same peer.
#include "platform/cloud/HttpCloudClient.h"
#include "platform/http/HttpClient.h"

#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <functional>
#include <mutex>
#include <thread>
#include <vector>

namespace qb::http {
namespace {

// Accepts connections on 127.0.0.1 at a run-time port and answers each request with `respond(request)`; an empty
// answer keeps the connection open without replying until the peer is destroyed.
class LoopbackPeer {
public:
  // The port in the zeroed address is 0, so the system picks a free one and getsockname reads it
  // back. The socket listens before the thread starts, so a client may connect as soon as the
  // constructor returns; up to the backlog, connections queue until Serve accepts them.
  explicit LoopbackPeer(std::function<std::string(const std::string&)> respond) : respond_(std::move(respond)) {
    listener_ = socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    bind(listener_, reinterpret_cast<sockaddr*>(&address), sizeof address);
    listen(listener_, 8);
    socklen_t size = sizeof address;
    getsockname(listener_, reinterpret_cast<sockaddr*>(&address), &size);
    port = ntohs(address.sin_port);
    // Started in the constructor body, when all members are initialised, including those declared
    // after thread_ that Serve uses.
    thread_ = std::thread([this] { Serve(); });
  }
  // The order matters: the flag is set first, shutdown wakes a blocked accept, and only after the
  // join is the listener closed, so the serving thread never works on a closed descriptor.
  ~LoopbackPeer() {
    stopping_ = true;
    shutdown(listener_, SHUT_RDWR);
    thread_.join();
    close(listener_);
    // held_ belongs to the serving thread until the join, so it needs no lock here.
    for (int fd : held_) close(fd);
  }

  std::string Url(const std::string& path) const { return "http://127.0.0.1:" + std::to_string(port) + path; }
  // Returns a copy made under the lock, because the serving thread may be storing the next
  // request.
  std::string LastRequest() {
    std::lock_guard lock(mutex_);
    return last_;
  }

  // In host byte order; set before the thread starts and not changed after, so it is read without
  // the lock.
  std::uint16_t port = 0;

private:
  // Serves one connection at a time with one request each. A failed accept, such as the one the
  // destructor provokes, ends the loop.
  void Serve() {
    while (!stopping_) {
      const int fd = accept(listener_, nullptr, nullptr);
      if (fd < 0) return;
      std::string request = ReadRequest(fd);
      {
        // The request is stored before the answer is written, so a test that has its reply already
        // finds that request in LastRequest.
        std::lock_guard lock(mutex_);
        last_ = request;
      }
      const std::string answer = respond_(request);
      if (answer.empty()) {
        // Only the descriptor is kept and the loop goes on, so several unanswered requests can
        // hang side by side.
        held_.push_back(fd);
        continue;
      }
      (void)!write(fd, answer.data(), answer.size());
      // The close also marks the end of the body for answers that carry no Content-Length.
      close(fd);
    }
  }
  // Reads until the blank line after the headers and then as many bytes as Content-Length names.
  // With the headers ending at offset 50 and a length of 10 it returns at 64 bytes or more.
  // Without that header the body counts as empty, and a closed or failed connection returns what
  // came so far.
  static std::string ReadRequest(int fd) {
    std::string data;
    char buffer[4096];
    for (;;) {
      const auto headerEnd = data.find("\r\n\r\n");
      if (headerEnd != std::string::npos) {
        std::size_t length = 0;
        const auto at = data.find("Content-Length: ");
        // The 16 skips the header's name, colon and space, and stoul stops at the line end. The
        // comparison with headerEnd keeps the same words inside a body from being taken for the
        // header.
        if (at != std::string::npos && at < headerEnd) length = std::stoul(data.substr(at + 16));
        if (data.size() >= headerEnd + 4 + length) return data;
      }
      const ssize_t n = read(fd, buffer, sizeof buffer);
      if (n <= 0) return data;
      data.append(buffer, static_cast<std::size_t>(n));
    }
  }

  std::function<std::string(const std::string&)> respond_;
  int listener_ = -1;
  std::thread thread_;
  std::atomic<bool> stopping_{false};
  std::mutex mutex_;
  std::string last_;
  std::vector<int> held_;
};

// The length counts bytes, so "hello" announces 5. Connection: close matches the peer, which gives
// each connection a single reply.
std::string Answer(int status, const std::string& body) {
  return "HTTP/1.1 " + std::to_string(status) + " X\r\nContent-Length: " + std::to_string(body.size()) +
         "\r\nConnection: close\r\n\r\n" + body;
}

// Polls against a steady clock, so a change of the wall clock can't shorten the wait. The state is
// read once more at the end, so a request that finishes right at the deadline still counts as
// done.
template <class T> bool WaitDone(const Async<T>& async, double seconds = 10) {
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
  while (!async.IsDone() && std::chrono::steady_clock::now() < deadline) std::this_thread::yield();
  return async.IsDone();
}

TEST(HttpTest, GetSendsHeadersAndReadsStatusAndBody) {
  LoopbackPeer peer([](const std::string&) { return Answer(201, "hello"); });
  HttpClient client;
  auto result = client.Send(HttpRequest::Get(peer.Url("/a?b=1"), {{"X-Test", "yes"}}));
  ASSERT_TRUE(WaitDone(result));
  ASSERT_TRUE(result.IsCompleted()) << result.Error();
  EXPECT_EQ(result.Result().status, 201);
  EXPECT_EQ(result.Result().body, "hello");
  EXPECT_FALSE(result.Result().TransportFailed());
  const std::string request = peer.LastRequest();
  // rfind from position 0 can match only at the very start, which makes it a test for a prefix.
  EXPECT_EQ(request.rfind("GET /a?b=1 HTTP/1.1\r\n", 0), 0u) << request;
  EXPECT_NE(request.find("X-Test: yes\r\n"), std::string::npos);
}

TEST(HttpTest, PostFormPercentEncodesFields) {
  LoopbackPeer peer([](const std::string&) { return Answer(200, "ok"); });
  HttpClient client;
  auto result = client.Send(HttpRequest::PostForm(peer.Url("/report"), {{"paint", "a+b=c&d"}, {"note", "好 1"}}));
  ASSERT_TRUE(WaitDone(result));
  ASSERT_TRUE(result.IsCompleted());
  const std::string request = peer.LastRequest();
  EXPECT_NE(request.find("Content-Type: application/x-www-form-urlencoded\r\n"), std::string::npos);
  // The leading blank line ties the match to the start of the body. The separators inside the
  // value are encoded, so "a+b=c&d" stays one field; 好 becomes its three UTF-8 bytes and the space
  // becomes %20, not a plus sign.
  EXPECT_NE(request.find("\r\n\r\npaint=a%2Bb%3Dc%26d&note=%E5%A5%BD%201"), std::string::npos) << request;
}

// A reply longer than the request's bound ends with a clear error, whether its length is announced or not.
TEST(HttpTest, AReplyBodyOverTheBoundIsRefused) {
  const std::string body(5000, 'x');
  struct Case {
    std::string answer;
    std::size_t bound;
    bool refused;
  };
  // The body has 5000 bytes, so the bounds 4999 and 5000 sit on either side of the limit: a body
  // of exactly the bound is still accepted.
  const Case cases[] = {
      {Answer(200, body), 4999, true},
      {Answer(200, body), 5000, false},
      {"HTTP/1.1 200 X\r\nConnection: close\r\n\r\n" + body, 4999, true}, // no length: counted as it arrives
      {"HTTP/1.1 200 X\r\nConnection: close\r\n\r\n" + body, 5000, false},
  };
  for (const Case& c : cases) {
    LoopbackPeer peer([&](const std::string&) { return c.answer; });
    HttpClient client;
    HttpRequest request = HttpRequest::Get(peer.Url("/big"));
    request.maxBodyBytes = c.bound;
    auto result = client.Send(std::move(request));
    ASSERT_TRUE(WaitDone(result));
    // An oversized reply completes like other transport failures and carries its reason in
    // transportError; it doesn't fault.
    ASSERT_TRUE(result.IsCompleted()) << result.Error();
    EXPECT_EQ(result.Result().TransportFailed(), c.refused) << c.bound;
    if (c.refused)
      EXPECT_EQ(result.Result().transportError, "the reply body is over the bound of 4999 bytes");
    else
      EXPECT_EQ(result.Result().body, body);
  }
}

TEST(HttpTest, TransportFailuresCompleteWithAGenericErrorText) {
  // A port that was just free: nothing listens there.
  std::uint16_t closedPort = 0;
  { LoopbackPeer peer([](const std::string&) { return Answer(200, ""); }); closedPort = peer.port; }
  HttpClient client;
  // The query carries a marker, so the check below can show that the error text doesn't repeat the
  // URL's secrets.
  auto refused = client.Send(HttpRequest::Get("http://127.0.0.1:" + std::to_string(closedPort) + "/secret?token=t0k"));
  ASSERT_TRUE(WaitDone(refused));
  ASSERT_TRUE(refused.IsCompleted());
  EXPECT_TRUE(refused.Result().TransportFailed());
  // No response line came, so the status stays 0.
  EXPECT_EQ(refused.Result().status, 0);
  EXPECT_EQ(refused.Result().transportError.find("t0k"), std::string::npos);

  LoopbackPeer silent([](const std::string&) { return std::string(); });
  HttpRequest slow = HttpRequest::Get(silent.Url("/"));
  // Far below the ten seconds of WaitDone, so it is the request's own time-out that ends the wait.
  slow.timeoutMs = 200;
  auto timedOut = client.Send(std::move(slow));
  ASSERT_TRUE(WaitDone(timedOut));
  ASSERT_TRUE(timedOut.IsCompleted());
  EXPECT_TRUE(timedOut.Result().TransportFailed());
}

// There is no WaitDone here: the fault must be there when Send returns. A request that started and
// then failed on the wire completes with a transport error instead.
TEST(HttpTest, RequestsThatCannotStartFaultAtOnce) {
  HttpClient client;
  EXPECT_TRUE(client.Send(HttpRequest::Get("file:///etc/passwd")).IsFaulted());
  HttpRequest put = HttpRequest::Get("http://127.0.0.1:1/");
  put.method = "PUT";
  EXPECT_TRUE(client.Send(std::move(put)).IsFaulted());
}

// The peer never answers, so neither request can finish by itself. Both handles are declared
// outside the inner block because they are examined after the client is gone.
TEST(HttpTest, CancelingStopsWaitingAndDestroyingTheClientFaultsWhatIsLeft) {
  LoopbackPeer silent([](const std::string&) { return std::string(); });
  Async<HttpResponse> canceled;
  Async<HttpResponse> abandoned;
  {
    HttpClient client;
    canceled = client.Send(HttpRequest::Get(silent.Url("/1")));
    EXPECT_TRUE(canceled.Cancel());
    abandoned = client.Send(HttpRequest::Get(silent.Url("/2")));
  }
  // Destroying the client must not turn a canceled request into a faulted one.
  EXPECT_TRUE(canceled.IsCanceled());
  EXPECT_TRUE(abandoned.IsFaulted());
}

// The cloud client's side of odd replies; the regular wire is tested against the dev backend.
TEST(HttpCloudClientTest, RefusalsAreEmptyResultsAndNonsenseIsAFault) {
  // The peer's lambda reads both variables by reference from its own thread, so they are changed
  // only after WaitDone has seen the previous request finish.
  int status = 401;
  std::string body = R"({"code":"INVALID_TICKET","message":"no"})";
  LoopbackPeer peer([&](const std::string&) { return Answer(status, body); });
  cloud::HttpCloudClient client("http://127.0.0.1:" + std::to_string(peer.port));
  client.Init("env-1", 5000);

  auto refused = client.SignInWithTicket("t");
  ASSERT_TRUE(WaitDone(refused));
  ASSERT_TRUE(refused.IsCompleted());
  // A 401 is an answer, not a failure: the call completes with an empty optional.
  EXPECT_FALSE(refused.Result().has_value());
  EXPECT_NE(peer.LastRequest().find("X-Cloud-Env: env-1\r\n"), std::string::npos);

  status = 200;
  body = "<html>";
  auto nonsense = client.SignInWithTicket("t");
  ASSERT_TRUE(WaitDone(nonsense));
  // A success status with a body that isn't JSON has no usable meaning, so this one faults.
  EXPECT_TRUE(nonsense.IsFaulted());

  status = 500;
  body = "oops";
  auto failed = client.CallFunction("cl_x");
  ASSERT_TRUE(WaitDone(failed));
  ASSERT_TRUE(failed.IsCompleted());
  // The body holds no code to pass on, so the code is built from the status: 500 gives HTTP_500.
  EXPECT_EQ(failed.Result().code, "HTTP_500");
  EXPECT_EQ(peer.LastRequest().find("Content-Type: application/json"), std::string::npos) << "no argument, no body";

  // The name would lead to another path, so the call faults at once.
  EXPECT_TRUE(client.CallFunction("../auth/ticket").IsFaulted());
}

} // namespace
} // namespace qb::http
