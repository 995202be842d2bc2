// The game's thin layer over the instant-messaging client: initialises it with the application id and the user
// signature that the sign-in ticket hands out, signs in and out, and turns three of the client's listeners into
// the game's events (a friend application, a message, signed out elsewhere). The client delivers every listener
// call and completion on the main thread, once per frame (Install hooks its Pump into the frame), so the events
// are raised there.
#pragma once

#include "engine/core/Connection.h"
#include "engine/core/Signal.h"
#include "platform/im/ImClient.h"

#include <cstdint>
#include <filesystem>
#include <memory>
#include <string>

namespace qb {

class IMUtil {
public:
  static inline Signal<const im::FriendAddPendency&> OnNewFriendApplicationReceived;
  static inline Signal<const im::ImMessage&> OnNewMessageReceived;
  static inline Signal<> OnKickedOff;

  static inline std::int64_t sdk_app_id = 0;
  static inline std::string user_id;
  static inline std::string user_sig; // in memory only; never logged

  // The folder the client's configuration and log folders go under (the game's persistent data folder).
  static inline std::filesystem::path dataFolder;
  static constexpr const char* kConfigFolder = "im_config";
  static constexpr const char* kLogFolder = "im_logs";

  // Makes `client` the one the game talks to and pumps it once per frame of the current engine (when there is
  // one); nothing uninstalls the previous client's hook but this call or Uninstall.
  static void Install(std::shared_ptr<im::IImClient> client);
  // Installs the XMPP client of the server the settings name (host, port, the accounts' domain), its folders under
  // `folder`, which becomes dataFolder.
  static void InstallXmppFromSettings(std::filesystem::path folder);
  static void Uninstall();
  // The installed client, or null.
  static im::IImClient* Client() { return client_.get(); }

  // False when the application id is not a decimal int64 (nothing is kept then) or the client refuses to start.
  static bool InitIMSDK(const std::string& userId, const std::string& signature, const std::string& appId);
  // False when the client refuses the sign-in at once; the completion is only logged.
  static bool Login();
  static void Logout();
  static im::LoginStatus GetLoginStatus();

private:
  static void Pump();
  static inline std::shared_ptr<im::IImClient> client_;
  static inline Connection pumpHook_;
};

} // namespace qb
