// Rewarded adverts over a fake advert SDK and the manual clock: the load timeline (first load 10 s after the SDK is
// ready, 45 s between loads after a failure or a close, three failures in a row stop loading), showing, one reward
// request per completed view with onEnd after the grant, no reward for an early close, the development mode, and the
// bound of the reward wait. The store-SDK poller quits at the first listener that asks for it.
#include "online/AdMgr.h"

#include "engine/core/GameObject.h"
#include "engine/core/Log.h"
#include "engine/store/MemorySettingsStore.h"
#include "online/TcbMsg.h"
#include "online/ZeltRunner.h"
#include "tests/support/FrameDriver.h"

#include <gtest/gtest.h>

#include <thread>

namespace qb {
namespace {

class FakeAdvert : public ads::RewardVideoAd {
public:
  bool IsReady() const override { return ready; }
  void Show() override { ++shown; }
  bool ready = false;
  int shown = 0;
  ads::RewardVideoCallbacks callbacks;
};

class FakeAdSdk : public ads::AdSdk {
public:
  void Init(std::string, std::function<void(bool, const std::string&)> callback) override { onInit = callback; }
  std::shared_ptr<ads::RewardVideoAd> CreateRewardVideo(std::string position, ads::RewardVideoCallbacks cb) override {
    EXPECT_EQ(position, "150");
    auto advert = std::make_shared<FakeAdvert>();
    advert->callbacks = std::move(cb);
    adverts.push_back(advert);
    return advert;
  }
  void Toast(std::string_view text) override { toasts.emplace_back(text); }

  std::function<void(bool, const std::string&)> onInit;
  std::vector<std::shared_ptr<FakeAdvert>> adverts;
  std::vector<std::string> toasts;
};

class AdMgrTest : public ::testing::Test {
protected:
  void SetUp() override {
    log::SetStderrEnabled(false);
    SettingsStore::SetCurrent(&store);
    GameObject& object = driver->ActiveScene().CreateObject("Services");
    object.SetActive(false);
    operations = &object.AddComponent<TcbMsg>();
    adverts = &object.AddComponent<AdMgr>();
    adverts->sdk = sdk;
    object.SetActive(true);
    driver.Step(3);
  }
  void TearDown() override {
    SettingsStore::SetCurrent(nullptr);
    log::SetStderrEnabled(true);
  }
  // The SDK reports success from a thread of its own; the next frames see it.
  void InitialiseAt(double seconds) {
    driver.AdvanceTo(seconds);
    std::thread([this] { sdk->onInit(true, ""); }).join();
    driver.Step();
  }
  double Now() { return driver.clock.Now(); }
  std::vector<OperationType> Queued() {
    std::vector<OperationType> types;
    for (const TcbRequest& r : operations->Queue()) types.push_back(r.OperationType);
    return types;
  }

  test::FrameDriver driver;
  MemorySettingsStore store;
  std::shared_ptr<FakeAdSdk> sdk = std::make_shared<FakeAdSdk>();
  TcbMsg* operations = nullptr;
  AdMgr* adverts = nullptr;
};

TEST_F(AdMgrTest, LoadsOnTheTimerAndStopsAfterThreeFailures) {
  ASSERT_TRUE(sdk->onInit);
  InitialiseAt(1);
  EXPECT_EQ(adverts->RetriesLeft(), 2);
  const double ready = Now();
  driver.AdvanceTo(ready + 10);
  EXPECT_TRUE(sdk->adverts.empty()) << "not before 10 s";
  driver.Step();
  ASSERT_EQ(sdk->adverts.size(), 1u);
  const double firstLoad = Now();

  // Fail, fail, close: the count is back to 2, and each next load starts 45 s after the one before.
  sdk->adverts.back()->callbacks.onLoadFailed();
  driver.AdvanceTo(firstLoad + 45);
  EXPECT_EQ(sdk->adverts.size(), 1u);
  driver.Step();
  ASSERT_EQ(sdk->adverts.size(), 2u);
  sdk->adverts.back()->callbacks.onLoadFailed();
  EXPECT_EQ(adverts->RetriesLeft(), 0);
  driver.AdvanceTo(Now() + 46);
  ASSERT_EQ(sdk->adverts.size(), 3u);
  sdk->adverts.back()->callbacks.onClosed();
  EXPECT_EQ(adverts->RetriesLeft(), 2);

  // Three failures in a row: no load is scheduled again.
  for (int i = 0; i < 3; ++i) {
    driver.AdvanceTo(Now() + 46);
    sdk->adverts.back()->callbacks.onLoadFailed();
  }
  const std::size_t made = sdk->adverts.size();
  driver.AdvanceTo(Now() + 200, 0.25);
  EXPECT_EQ(sdk->adverts.size(), made);
  EXPECT_EQ(adverts->RetriesLeft(), -1);
}

TEST_F(AdMgrTest, OneRewardPerCompletedViewAndNoneForAnEarlyClose) {
  int ended = 0;
  adverts->ShowCreditAdReward([&ended] { ++ended; });
  EXPECT_EQ(sdk->toasts, std::vector<std::string>{"请先初始化"});
  InitialiseAt(1);
  driver.AdvanceTo(12);
  ASSERT_EQ(sdk->adverts.size(), 1u);
  FakeAdvert& advert = *sdk->adverts.back();
  adverts->ShowCreditAdReward([&ended] { ++ended; });
  EXPECT_EQ(advert.shown, 0) << "not ready: only the toast";

  // Closed before the end: nothing is granted.
  advert.ready = true;
  adverts->ShowGoldAddReward([&ended] { ++ended; });
  EXPECT_EQ(advert.shown, 1);
  advert.callbacks.onClosed();
  driver.Step(5);
  EXPECT_TRUE(Queued().empty());

  // Watched to the end (reported from the SDK's thread): one credit reward, onEnd once after the grant.
  adverts->ShowCreditAdReward([&ended] { ++ended; });
  std::thread([&advert] {
    advert.callbacks.onViewCompleted("done");
    advert.callbacks.onClosed();
  }).join();
  driver.Step(5);
  ASSERT_EQ(Queued(), std::vector<OperationType>{OperationType::AddCreditViaAd});
  EXPECT_EQ(ended, 0);
  operations->Queue().front().cb(true);
  driver.Step(3);
  EXPECT_EQ(ended, 1);
  EXPECT_EQ(Queued().size(), 1u) << "no second request";
}

TEST_F(AdMgrTest, DevelopmentModeGrantsAtOnceAndTheWaitIsBounded) {
  adverts->sdk = nullptr;
  int ended = 0;
  adverts->ShowGoldAddReward([&ended] { ++ended; });
  ASSERT_EQ(Queued(), std::vector<OperationType>{OperationType::AddGoldViaAd});
  // No answer at all: after the bound the wait ends without the reward's action.
  driver.AdvanceTo(Now() + AdMgr::kRewardWaitSeconds + 1, 0.25);
  EXPECT_EQ(ended, 0);
  operations->Queue().front().cb(true); // a late answer runs nothing
  driver.Step(2);
  EXPECT_EQ(ended, 0);
}

struct Listener : ZeltRunner::IZELTComponent {
  explicit Listener(bool asksToQuit) : quit(asksToQuit) {}
  void Update(bool& shouldQuit) override {
    ++polls;
    shouldQuit = quit;
  }
  bool quit;
  int polls = 0;
};

TEST(ZeltRunnerTest, QuitsAtTheFirstListenerThatAsks) {
  test::FrameDriver driver;
  Listener calm(false), quitting(true), later(false);
  ZeltRunner::AddComponent(calm);
  ZeltRunner::AddComponent(quitting);
  ZeltRunner::AddComponent(later);
  driver.Step();
  EXPECT_TRUE(driver.engine->IsQuitting());
  EXPECT_EQ(calm.polls, 1);
  EXPECT_EQ(quitting.polls, 1);
  EXPECT_EQ(later.polls, 0);
}

} // namespace
} // namespace qb
