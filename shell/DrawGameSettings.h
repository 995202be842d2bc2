// The settings asset "game_settings": every deployment endpoint in a store twin and a development twin, chosen by
// one flag. Loaded once, on first use, from assets/game_settings.json or from the deployment file named by the
// environment (docs/settings.md). The room keys are secrets: never log them.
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
  const std::string& imHost() const { return devServer ? devIMHost : zeltIMHost; }
  std::int32_t imPort() const { return devServer ? devIMPort : zeltIMPort; }
  const std::string& imDomain() const { return devServer ? devIMDomain : zeltIMDomain; }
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
        json::F("QQGroupKey", &T::QQGroupKey),
        json::F("roomPassword", &T::roomPassword), json::F("zeltIMHost", &T::zeltIMHost),
        json::F("zeltIMPort", &T::zeltIMPort), json::F("zeltIMDomain", &T::zeltIMDomain),
        json::F("devIMHost", &T::devIMHost), json::F("devIMPort", &T::devIMPort),
        json::F("devIMDomain", &T::devIMDomain));
  }
};

} // namespace qb
