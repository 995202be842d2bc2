// The desktop advert stand-in on the headless SDL renderer, driven by the advert manager: it loads, plays with its
// countdown (advert_stand_in.png), reports a completed view and closing at the end and only closing when the player
// closes it early; a failed load is reported and the next load follows on the timer.
#include "online/StandInAdSdk.h"

#include "engine/core/GameObject.h"
#include "engine/core/Log.h"
#include "engine/platform/sdl/SdlImageCodec.h"
#include "engine/store/MemorySettingsStore.h"
#include "engine/ui/Label.h"
#include "online/AdMgr.h"
#include "online/TcbMsg.h"
#include "tests/engine/screenshot/ScreenshotFixture.h"

namespace qb {
namespace {

class StandInAdSdkTest : public ui::test::ScreenshotTest {
protected:
  void SetUp() override {
    ScreenshotTest::SetUp();
    log::SetStderrEnabled(false);
    SettingsStore::SetCurrent(&store);
    sdk = StandInAdSdk::Build(*canvas);
    GameObject& services = engine->ActiveScene().CreateObject("Services");
    services.SetActive(false);
    operations = &services.AddComponent<TcbMsg>();
    adverts = &services.AddComponent<AdMgr>();
    adverts->sdk = sdk;
    services.SetActive(true);
    Shot();
    Shot();
  }
  void TearDown() override {
    ScreenshotTest::TearDown();
    SettingsStore::SetCurrent(nullptr);
    log::SetStderrEnabled(true);
  }
  void Wait(double seconds) {
    clock.Advance(seconds);
    Shot();
  }
  bool Showing() { return sdk->window->gameObject().activeSelf(); }

  MemorySettingsStore store;
  std::shared_ptr<StandInAdSdk> sdk;
  TcbMsg* operations = nullptr;
  AdMgr* adverts = nullptr;
};

TEST_F(StandInAdSdkTest, PlaysToTheEndOrClosesEarly) {
  Wait(11); // the first load starts
  ASSERT_TRUE(adverts->HasAdvert());
  Wait(2); // loaded
  int ended = 0;
  adverts->ShowGoldAddReward([&ended] { ++ended; });
  Shot();
  ASSERT_TRUE(Showing());
  Wait(2);
  EXPECT_EQ(sdk->window->countdown->text(), "广告剩余 3 秒");
  SdlImageCodec codec;
  ASSERT_TRUE(codec.SavePng(Shot(), "advert_stand_in.png"));
  Wait(3.5);
  EXPECT_FALSE(Showing());
  Shot();
  ASSERT_EQ(operations->Queue().size(), 1u);
  EXPECT_EQ(operations->Queue().front().OperationType, OperationType::AddGoldViaAd);

  // The next advert loads 45 s after the first load; closed early it grants nothing.
  Wait(40);
  Wait(2);
  adverts->ShowCreditAdReward([&ended] { ++ended; });
  Shot();
  ASSERT_TRUE(Showing());
  Wait(1);
  sdk->window->OnCloseClicked();
  Wait(1);
  EXPECT_FALSE(Showing());
  EXPECT_EQ(operations->Queue().size(), 1u);
}

TEST_F(StandInAdSdkTest, AFailedLoadIsReportedAndRetriedOnTheTimer) {
  sdk->failLoads = 1;
  Wait(11);
  Wait(2);
  EXPECT_EQ(adverts->RetriesLeft(), 1);
  EXPECT_GT(adverts->NextLoadMark(), 0);
  Wait(45);
  Wait(2);
  adverts->ShowCreditAdReward({});
  Shot();
  EXPECT_TRUE(Showing()) << "the second load succeeded";
}

} // namespace
} // namespace qb
