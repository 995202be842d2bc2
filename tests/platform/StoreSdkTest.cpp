// The local store account: made once per profile and kept; a login before the init is refused.
#include "engine/store/MemorySettingsStore.h"
#include "platform/store_sdk/StoreSdk.h"

#include <gtest/gtest.h>

#include <string>

namespace qb::store {
namespace {

// Counts the callbacks, so the tests can tell a refused login from one that never reported. Init
// failures aren't counted.
struct Listener final : IInitListener, ILoginListener {
  int inits = 0, logins = 0, refusals = 0;
  std::string userId;
  void OnInitSuccess() override { ++inits; }
  void OnInitFailure(std::int32_t, const std::string&) override {}
  void OnLoginSuccess(const StoreUser& user) override {
    ++logins;
    userId = user.userId;
  }
  void OnLoginFailure(std::int32_t, const std::string&) override { ++refusals; }
};

class StoreSdkTest : public ::testing::Test {
protected:
  // The SDK sees the fixture's settings through a global pointer. The destructor resets the SDK
  // and clears that pointer while settings still exists, so no test leaves it dangling.
  StoreSdkTest() { SettingsStore::SetCurrent(&settings); }
  ~StoreSdkTest() override {
    StoreSdk::Reset();
    SettingsStore::SetCurrent(nullptr);
  }
  MemorySettingsStore settings;
  Listener listener;
};

TEST_F(StoreSdkTest, TheProfileKeepsOneAccountAcrossLogins) {
  StoreSdk::SetUserListener(&listener);
  // Comes before Init on purpose: the listener hears one refusal and no user is set.
  StoreSdk::Login();
  EXPECT_EQ(listener.refusals, 1);
  EXPECT_FALSE(StoreSdk::CurrentUser());

  StoreSdk::Init("game", 1, &listener);
  EXPECT_EQ(listener.inits, 1);
  StoreSdk::Login();
  ASSERT_TRUE(StoreSdk::CurrentUser());
  const StoreUser first = *StoreSdk::CurrentUser();
  EXPECT_EQ(first.userId, listener.userId);
  EXPECT_EQ(first.userId.rfind("zelt-", 0), 0u);
  EXPECT_EQ(first.accessToken.size(), 64u);

  // Stands for a restart: the listener and the init are given again while settings lives on, so
  // the same id and token must come from the stored profile.
  StoreSdk::Reset();
  StoreSdk::SetUserListener(&listener);
  StoreSdk::Init("game", 1, &listener);
  StoreSdk::Login();
  ASSERT_TRUE(StoreSdk::CurrentUser());
  EXPECT_EQ(StoreSdk::CurrentUser()->userId, first.userId);
  EXPECT_EQ(StoreSdk::CurrentUser()->accessToken, first.accessToken);

  // Another profile (another settings store) is another player.
  MemorySettingsStore other;
  EXPECT_NE(StoreSdk::LocalAccount(other).userId, first.userId);
}

} // namespace
} // namespace qb::store
