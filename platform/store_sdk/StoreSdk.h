// The store's services as the game sees them: the sign-in module (its init, user listener, login and current
// user) and the update-check module. This machine has no store client, so the account is a local one per profile,
// kept in the settings store: a store user id, a nickname and an access token made at the first login. The backend
// binds the token to the id the first time it sees them, so a profile keeps being the same player. The update
// check asks the store's update service (the local backend) over HTTP whether this build may still be played.
#pragma once

#include <cstddef>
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
  static constexpr std::int32_t kForumPage = 1;

  // The modules Init knows.
  static constexpr std::int32_t kUpdateModule = 0;
  static constexpr std::int32_t kSignInModule = 1;
  // The update check's failure codes: the first two let the build be played, the third does not; a service that
  // does not answer (or answers what cannot be read) is kUpdateUnanswered.
  static constexpr std::int32_t kUpdateUnknown = 1001;   // the store has no version information for this game
  static constexpr std::int32_t kUpdateAvailable = 1002; // a newer build exists; this one is still accepted
  static constexpr std::int32_t kUpdateRequired = 2001;  // this build is no longer accepted: the player must update
  static constexpr std::int32_t kUpdateUnanswered = 3001;
  // The update check's HTTP request: its whole transfer, and the largest answer read.
  static constexpr long kUpdateTimeoutMs = 5000;
  static constexpr std::size_t kUpdateAnswerBytes = 4096;

  // Initialises a module of `gameId`. The sign-in module answers the listener before returning. The update-check
  // module asks the update service and answers on the main thread, on a later frame (an engine must be running),
  // within kUpdateTimeoutMs; without an update service it answers kUpdateUnknown at once.
  static void Init(const std::string& gameId, std::int32_t module, IInitListener* listener);
  // The store's update service (its base address: https, or http on this machine's loopback) and the version of
  // this build ("1.2.3") the update check names. Empty: no update service.
  static void SetUpdateService(std::string baseUrl, std::string buildVersion);
  static void SetUserListener(ILoginListener* listener);
  // Signs in with the profile's local account (made and saved on first use) and answers the user listener.
  static void Login();
  // The signed-in user; empty before a successful login.
  static const std::optional<StoreUser>& CurrentUser();
  // Forgets the signed-in user, the init, a pending update check, the update service and the community pages (the
  // account in the settings store stays).
  static void Reset();

  // The store's community pages of this game: its forum and the page that joins a players' chat group by its
  // key (the key is appended). This machine's store has none of its own: the game names them from its settings.
  static void SetCommunityPages(std::string forumPage, std::string groupPage);
  // Opens one of the game's pages in the store (1: the forum) with the desktop's opener; false when it has none.
  static bool OpenPageDetail(std::int32_t page);
  // Opens the page that joins the players' chat group of `groupKey`; false when there is none.
  static bool JoinGroup(const std::string& groupKey);

  // The profile's account in `store`, made and saved when it has none.
  static StoreUser LocalAccount(SettingsStore& store);
};

} // namespace qb::store
