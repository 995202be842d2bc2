// The store's account service as the game sees it: the sign-in module's init, its user listener, the login and
// the current user. This machine has no store client, so the account is a local one per profile, kept in the
// settings store: a store user id, a nickname and an access token made at the first login. The backend binds the
// token to the id the first time it sees them, so a profile keeps being the same player.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

namespace qb {
class SettingsStore;
}

namespace qb::store {

struct StoreUser {
  std::string userId;
  std::string nickname;
  std::string accessToken; // a credential: never logged or shown
};

class IInitListener {
public:
  virtual ~IInitListener() = default;
  virtual void OnInitSuccess() = 0;
  virtual void OnInitFailure(std::int32_t code, const std::string& message) = 0;
};

class ILoginListener {
public:
  virtual ~ILoginListener() = default;
  virtual void OnLoginSuccess(const StoreUser& user) = 0;
  virtual void OnLoginFailure(std::int32_t code, const std::string& message) = 0;
};

class StoreSdk {
public:
  static constexpr const char* kUserIdKey = "store_user_id";
  static constexpr const char* kNicknameKey = "store_nickname";
  static constexpr const char* kTokenKey = "store_access_token";
  static constexpr std::int32_t kNotInitialised = 1001; // login before a successful init

  // Initialises the sign-in module of `gameId`; answers the listener before returning.
  static void Init(const std::string& gameId, std::int32_t module, IInitListener* listener);
  static void SetUserListener(ILoginListener* listener);
  // Signs in with the profile's local account (made and saved on first use) and answers the user listener.
  static void Login();
  // The signed-in user; empty before a successful login.
  static const std::optional<StoreUser>& CurrentUser();
  // Forgets the signed-in user and the init (the account in the settings store stays).
  static void Reset();

  // The profile's account in `store`, made and saved when it has none.
  static StoreUser LocalAccount(SettingsStore& store);
};

} // namespace qb::store
