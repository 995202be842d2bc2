// The settings asset "game_settings": every deployment endpoint in a store twin and a development twin, chosen by
// one flag. Loaded once, on first use, from assets/game_settings.json or from the deployment file named by the
// environment (docs/settings.md). The room keys, salts and moderation keys are
// secrets: never log them.
#pragma once

#include "platform/json/JsonFields.h"

#include <cstdint>
#include <filesystem>
#include <memory>
#include <string>

namespace qb {

struct DrawGameSettings {
  bool devServer = false;   // selects the development twin of every endpoint
  bool localServer = false; // with devServer: rooms are made and joined on the local development room server
  std::string zeltRoomAPPID;
  std::string zeltRoomKey;  // room-service secret key: 40 lower-case hexadecimal digits
  std::string zeltRoomURL;  // room-service host name
  std::string zeltTcbURL;   // scheme and host of the signed HTTP endpoints, no trailing slash
  std::string zeltEnvId;    // cloud-backend environment id
  std::string devRoomAPPID;
  std::string devRoomKey;
  std::string devRoomURL;
  std::string devTcbURL;
  std::string devEnvId;
  std::string BBS;          // the forum page
  std::string QQGroupKey;   // the join key of the players' chat group
  std::string userAgreementURL; // the user agreement's web page (the consent text's and the privacy bar's links)
  std::string privacyPolicyURL; // the privacy policy's web page
  // The store's update service (scheme and host, no trailing slash), which the update check at start-up asks.
  std::string zeltStoreURL;
  std::string devStoreURL;
  // The analytics service's application key (24 lower-case hexadecimal digits) and this build's channel.
  std::string analyticsAppKey;
  std::string analyticsChannel;
  // Signing salts shared with the game backend (secrets: never logged or shown): the general one (10 lower-case
  // letters) signs gb, wd2 and report; the sign-in one (14 characters) signs loginV2.
  std::string zeltSignSalt;
  std::string zeltLoginSalt;
  std::string devSignSalt;
  std::string devLoginSalt;
  // The forbidden-word match service: its address, this game's application id and the key mixed into its
  // signature (a secret).
  std::string zeltWordFilterURL;
  std::string zeltWordFilterAppId;
  std::string zeltWordFilterKey;
  std::string devWordFilterURL;
  std::string devWordFilterAppId;
  std::string devWordFilterKey;
  // The text-audit service: its address (ending in /v1.0/zelt_proxy_game/check/text.json), its HMAC key (a secret)
  // and this game's forum id (decimal).
  std::string zeltWordCheckURL;
  std::string zeltWordCheckSecret;
  std::string zeltForumId;
  std::string devWordCheckURL;
  std::string devWordCheckSecret;
  std::string devForumId;
  std::int32_t roomPassword = 0; // the password every created room's first settings carry
  // The instant-messaging (XMPP) server: its host, its port and the domain of the players' accounts.
  std::string zeltIMHost;
  std::int32_t zeltIMPort = 5222;
  std::string zeltIMDomain;
  std::string devIMHost;
  std::int32_t devIMPort = 8997;
  std::string devIMDomain;

  // The loaded asset; empty before the first Setting() and when the asset could not be loaded.
  static inline std::unique_ptr<DrawGameSettings> instance;
  // Setting() has tried loading the asset: it does not try again.
  static inline bool loadTried = false;

  // The loaded asset, loading it on the first call; nullptr when it cannot be loaded (logged once).
  static DrawGameSettings* Setting();
  // Where Setting() loads from: $QUIBBO_GAME_SETTINGS when set (a deployment file outside the repository), else
  // game_settings.json in the asset folder (AssetFolder).
  static std::filesystem::path AssetPath();
  // Reads a settings file; nullptr (logged) when it is missing, too large or not a valid settings record.
  static std::unique_ptr<DrawGameSettings> Load(const std::filesystem::path& path);

  const std::string& roomAPPID() const { return devServer ? devRoomAPPID : zeltRoomAPPID; }
  const std::string& roomKey() const { return devServer ? devRoomKey : zeltRoomKey; }
  const std::string& roomURL() const { return devServer ? devRoomURL : zeltRoomURL; }
  const std::string& tcbURL() const { return devServer ? devTcbURL : zeltTcbURL; }
  const std::string& EnvID() const { return devServer ? devEnvId : zeltEnvId; }
  const std::string& signSalt() const { return devServer ? devSignSalt : zeltSignSalt; }
  const std::string& loginSalt() const { return devServer ? devLoginSalt : zeltLoginSalt; }
  const std::string& wordFilterURL() const { return devServer ? devWordFilterURL : zeltWordFilterURL; }
  const std::string& wordFilterAppId() const { return devServer ? devWordFilterAppId : zeltWordFilterAppId; }
  const std::string& wordFilterKey() const { return devServer ? devWordFilterKey : zeltWordFilterKey; }
  const std::string& wordCheckURL() const { return devServer ? devWordCheckURL : zeltWordCheckURL; }
  const std::string& wordCheckSecret() const { return devServer ? devWordCheckSecret : zeltWordCheckSecret; }
  const std::string& forumId() const { return devServer ? devForumId : zeltForumId; }
  const std::string& imHost() const { return devServer ? devIMHost : zeltIMHost; }
  std::int32_t imPort() const { return devServer ? devIMPort : zeltIMPort; }
  const std::string& imDomain() const { return devServer ? devIMDomain : zeltIMDomain; }
  const std::string& storeURL() const { return devServer ? devStoreURL : zeltStoreURL; }
  bool DevServer() const { return devServer; }
  bool UseLocalServer() const { return devServer && localServer; }

  // For build tooling; the running game never calls them.
  void SetDevServer() {
    devServer = true;
    localServer = false;
  }
  void SetReleaseServer() {
    devServer = false;
    localServer = false;
  }

  static constexpr auto Fields() {
    using T = DrawGameSettings;
    return json::FieldList(
        json::F("devServer", &T::devServer), json::F("localServer", &T::localServer),
        json::F("zeltRoomAPPID", &T::zeltRoomAPPID), json::F("zeltRoomKey", &T::zeltRoomKey),
        json::F("zeltRoomURL", &T::zeltRoomURL), json::F("zeltTcbURL", &T::zeltTcbURL),
        json::F("zeltEnvId", &T::zeltEnvId), json::F("devRoomAPPID", &T::devRoomAPPID),
        json::F("devRoomKey", &T::devRoomKey), json::F("devRoomURL", &T::devRoomURL),
        json::F("devTcbURL", &T::devTcbURL), json::F("devEnvId", &T::devEnvId), json::F("BBS", &T::BBS),
        json::F("QQGroupKey", &T::QQGroupKey), json::F("userAgreementURL", &T::userAgreementURL),
        json::F("privacyPolicyURL", &T::privacyPolicyURL), json::F("zeltStoreURL", &T::zeltStoreURL),
        json::F("devStoreURL", &T::devStoreURL), json::F("analyticsAppKey", &T::analyticsAppKey),
        json::F("analyticsChannel", &T::analyticsChannel), json::F("zeltSignSalt", &T::zeltSignSalt),
        json::F("zeltLoginSalt", &T::zeltLoginSalt), json::F("devSignSalt", &T::devSignSalt),
        json::F("devLoginSalt", &T::devLoginSalt), json::F("zeltWordFilterURL", &T::zeltWordFilterURL),
        json::F("zeltWordFilterAppId", &T::zeltWordFilterAppId), json::F("zeltWordFilterKey", &T::zeltWordFilterKey),
        json::F("devWordFilterURL", &T::devWordFilterURL), json::F("devWordFilterAppId", &T::devWordFilterAppId),
        json::F("devWordFilterKey", &T::devWordFilterKey), json::F("zeltWordCheckURL", &T::zeltWordCheckURL),
        json::F("zeltWordCheckSecret", &T::zeltWordCheckSecret), json::F("zeltForumId", &T::zeltForumId),
        json::F("devWordCheckURL", &T::devWordCheckURL), json::F("devWordCheckSecret", &T::devWordCheckSecret),
        json::F("devForumId", &T::devForumId), json::F("roomPassword", &T::roomPassword),
        json::F("zeltIMHost", &T::zeltIMHost), json::F("zeltIMPort", &T::zeltIMPort),
        json::F("zeltIMDomain", &T::zeltIMDomain), json::F("devIMHost", &T::devIMHost),
        json::F("devIMPort", &T::devIMPort), json::F("devIMDomain", &T::devIMDomain));
  }
};

} // namespace qb
