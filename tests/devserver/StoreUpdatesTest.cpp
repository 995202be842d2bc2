// The store's update service, over HTTP and as the game's store SDK asks it: each build is answered by the
// policy's two versions; bad requests are refused; the SDK answers its listener on a later frame of the main
// thread, and a service that is not there is a failure the listener is told of, not a wait.
#include "devserver/cloud/StoreUpdates.h"
#include "devserver/cloud/CloudBackend.h"
#include "platform/store_sdk/StoreSdk.h"
#include "tests/support/ClosedPort.h"
#include "tests/support/FrameDriver.h"

#include <gtest/gtest.h>
#include <httplib.h>

#include <string>

namespace qb::devserver {
namespace {

struct Listener final : store::IInitListener {
  int answers = 0;
  std::int32_t code = -1; // 0 for success
  void OnInitSuccess() override {
    ++answers;
    code = 0;
  }
  void OnInitFailure(std::int32_t failure, const std::string&) override {
    ++answers;
    code = failure;
  }
};

class StoreUpdatesTest : public ::testing::Test {
protected:
  StoreUpdatesTest() {
    CloudBackendOptions options;
    options.port = 0;
    backend = std::make_unique<CloudBackend>(options);
    backend->AddRoutes(StoreUpdates(UpdatePolicy{"quibbo", "1.0", "1.2"}));
    backend->Start();
  }
  ~StoreUpdatesTest() override { store::StoreSdk::Reset(); }

  std::string Url() const { return "http://127.0.0.1:" + std::to_string(backend->Port()); }

  // What the store SDK of build `version` hears from the service at `url`.
  Listener Check(const std::string& url, const std::string& version) {
    store::StoreSdk::SetUpdateService(url, version);
    Listener listener;
    store::StoreSdk::Init("quibbo", store::StoreSdk::kUpdateModule, &listener);
    EXPECT_EQ(listener.answers, 0) << "the answer comes on a frame";
    EXPECT_TRUE(frames.PollUntil([&] { return listener.answers > 0; }, 20));
    frames.Step(3);
    EXPECT_EQ(listener.answers, 1);
    return listener;
  }

  test::FrameDriver frames;
  std::unique_ptr<CloudBackend> backend;
};

TEST_F(StoreUpdatesTest, EachBuildIsAnsweredByThePolicy) {
  httplib::Client client("127.0.0.1", backend->Port());
  struct Case {
    const char* query;
    int status;
    int code;
  };
  for (const Case& c : {Case{"gameId=quibbo&version=0.9.9", 200, 2001}, Case{"gameId=quibbo&version=1", 200, 1002},
                        Case{"gameId=quibbo&version=1.1.999", 200, 1002}, Case{"gameId=quibbo&version=1.2.0", 200, 0},
                        Case{"gameId=quibbo&version=10.0", 200, 0}, Case{"gameId=other&version=0.1", 200, 1001},
                        Case{"gameId=quibbo", 400, 0}, Case{"version=1.0", 400, 0},
                        Case{"gameId=quibbo&version=1..2", 400, 0}, Case{"gameId=quibbo&version=1.2.3.4.5", 400, 0},
                        Case{"gameId=quibbo&version=-1", 400, 0}, Case{"gameId=quibbo&version=1234567", 400, 0}}) {
    const httplib::Result res = client.Get(std::string("/store/v1/update-check?") + c.query);
    ASSERT_TRUE(res) << c.query;
    EXPECT_EQ(res->status, c.status) << c.query;
    if (c.status == 200) {
      EXPECT_NE(res->body.find("\"code\":" + std::to_string(c.code)), std::string::npos)
          << c.query << ": " << res->body;
    }
  }
}

TEST_F(StoreUpdatesTest, TheStoreSdkHearsTheServiceOnTheMainThread) {
  EXPECT_EQ(Check(Url(), "0.9").code, store::StoreSdk::kUpdateRequired);
  EXPECT_EQ(Check(Url(), "1.1").code, store::StoreSdk::kUpdateAvailable);
  EXPECT_EQ(Check(Url(), "1.2.0").code, 0);
}

TEST_F(StoreUpdatesTest, AServiceThatIsNotThereIsAFailureNotAWait) {
  EXPECT_EQ(Check("http://127.0.0.1:" + std::to_string(test::ClosedLoopbackPort()), "1.2").code,
            store::StoreSdk::kUpdateUnanswered);

  // An address that is neither https nor loopback is not asked, nor is a service that is not configured.
  for (const char* url : {"http://updates.example", ""}) {
    store::StoreSdk::SetUpdateService(url, "1.2");
    Listener listener;
    store::StoreSdk::Init("quibbo", store::StoreSdk::kUpdateModule, &listener);
    EXPECT_EQ(listener.answers, 1) << url;
    EXPECT_EQ(listener.code, store::StoreSdk::kUpdateUnknown) << url;
  }
}

} // namespace
} // namespace qb::devserver
