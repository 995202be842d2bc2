// The start-up's store listeners as the poller sees them: which answers end the game, and the game ending
// through ZeltRunner at the first listener that asks, a listener registered twice being polled once.
#include "game/StoreSdkListeners.h"

#include "tests/support/FrameDriver.h"

#include <gtest/gtest.h>

namespace qb {
namespace {

TEST(StoreSdkListenersTest, OnlyTheInitCodes1102And2005EndTheGame) {
  const std::pair<std::int32_t, bool> rows[] = {{0, false}, {1102, true}, {2005, true}, {1101, false}, {-1, false}};
  for (const auto& [code, quits] : rows) {
    ZELTDrawGameInitListener init;
    init.isInitiating = true;
    if (code == 0) init.OnInitSuccess();
    else init.OnInitFailure(code, "refused");
    EXPECT_FALSE(init.isInitiating) << code;
    bool shouldQuit = !quits;
    init.Update(shouldQuit);
    EXPECT_EQ(shouldQuit, quits) << code;
  }
  ZELTDrawGameLoginListener login;
  login.OnLoginFailure(1102, "refused");
  bool shouldQuit = true;
  login.Update(shouldQuit);
  EXPECT_FALSE(shouldQuit);
  EXPECT_EQ(login.loginErrorCode, 1102);
}

TEST(StoreSdkListenersTest, ARefusedInitEndsTheGameThroughThePoller) {
  test::FrameDriver driver;
  ZELTDrawGameLoginListener login;
  ZELTDrawGameInitListener init;
  ZeltRunner::AddComponent(login);
  ZeltRunner::AddComponent(init);
  ZeltRunner::AddComponent(init); // a second start-up registers again
  ASSERT_NE(ZeltRunner::runner, nullptr);
  EXPECT_EQ(ZeltRunner::runner->components.size(), 2u);
  driver.Step();
  EXPECT_FALSE(driver.engine->IsQuitting());
  store::StoreSdk::Init("quibbo", 1, &init); // the local store always accepts
  init.OnInitFailure(2005, "this game is closed"); // as a store could answer later, from its own side
  driver.Step();
  EXPECT_TRUE(driver.engine->IsQuitting());
  store::StoreSdk::Reset();
}

} // namespace
} // namespace qb
