// The local store account.
#include "platform/store_sdk/StoreSdk.h"

#include "engine/core/Log.h"
#include "engine/store/SettingsStore.h"

#include <fmt/format.h>

#include <random>

namespace qb::store {

namespace {

struct State {
  bool inited = false;
  ILoginListener* userListener = nullptr;
  std::optional<StoreUser> user;
};

State& Current() {
  static State state;
  return state;
}

// `count` random bytes as lower-case hexadecimal digits, from the system's random source.
std::string RandomHex(int count) {
  std::random_device source;
  std::string text;
  for (int i = 0; i < count; ++i) text += fmt::format("{:02x}", source() & 0xFF);
  return text;
}

} // namespace

void StoreSdk::Init(const std::string& gameId, std::int32_t module, IInitListener* listener) {
  Current().inited = true;
  log::Info("store: module {} of game {} ready (local accounts)", module, gameId);
  if (listener) listener->OnInitSuccess();
}

void StoreSdk::SetUserListener(ILoginListener* listener) { Current().userListener = listener; }

void StoreSdk::Login() {
  State& state = Current();
  if (!state.inited) {
    log::Warning("store: login before init");
    if (state.userListener) state.userListener->OnLoginFailure(kNotInitialised, "not initialised");
    return;
  }
  state.user = LocalAccount(SettingsStore::Current());
  log::Info("store: signed in as {}", state.user->userId);
  if (state.userListener) state.userListener->OnLoginSuccess(*state.user);
}

const std::optional<StoreUser>& StoreSdk::CurrentUser() { return Current().user; }

void StoreSdk::Reset() { Current() = State{}; }

StoreUser StoreSdk::LocalAccount(SettingsStore& store) {
  StoreUser user{store.GetString(kUserIdKey, ""), store.GetString(kNicknameKey, ""), store.GetString(kTokenKey, "")};
  if (!user.userId.empty() && !user.accessToken.empty()) return user;
  user.userId = "zelt-" + RandomHex(6);
  user.nickname = "玩家" + user.userId.substr(5, 4);
  user.accessToken = RandomHex(32);
  store.SetString(kUserIdKey, user.userId);
  store.SetString(kNicknameKey, user.nickname);
  store.SetString(kTokenKey, user.accessToken);
  store.Save();
  return user;
}

} // namespace qb::store
