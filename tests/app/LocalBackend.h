// For the whole-program tests with scripted players: the local backend in the test's own process (the cloud side
// with its development hooks, and the room server that checks room tokens and worn items with it; the test gives
// the room server its game and starts it), the clients' settings file for it, and the lines of a player's report.
#pragma once

#include "devserver/cloud/CloudBackend.h"
#include "devserver/cloud/DevSettings.h"
#include "devserver/room/RoomServer.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <optional>
#include <string>
#include <vector>

namespace qb::test {

class LocalBackend;

struct LocalBackendSetup {
  // The seats of a new room until its owner sets them up.
  std::int32_t roomSeats = 8;
  // The cloud side takes the keys of the game's settings file (the signed endpoints' salts, the moderation
  // services), as the devserver does; without it, its defaults.
  bool gameSettings = false;
  // Runs once both sides are made, before the cloud side starts: to add cloud functions or room-server hooks.
  std::function<void(LocalBackend&)> beforeStart;
};

inline std::filesystem::path AssetsDir() { return std::filesystem::path(std::getenv("QUIBBO_SOURCE_DIR")) / "assets"; }

class LocalBackend {
public:
  explicit LocalBackend(std::int32_t roomSeats = 8) : LocalBackend(LocalBackendSetup{roomSeats}) {}
  explicit LocalBackend(const LocalBackendSetup& setup) {
    cloudOptions.port = 0;
    cloudOptions.devHooks = true;
    if (setup.gameSettings) {
      std::string error;
      EXPECT_TRUE(devserver::ApplyGameSettings(AssetsDir() / "game_settings.json", cloudOptions, error)) << error;
    }
    cloud.emplace(cloudOptions);
    devserver::RoomServerOptions roomOptions{"127.0.0.1", 0};
    roomOptions.roomSeats = setup.roomSeats;
    rooms.emplace(roomOptions, [this](std::string_view playerId, std::string_view token) {
      return cloud->VerifyRoomToken(playerId, token);
    });
    rooms->SetOwnedItemsLookup([this](std::string_view playerId) { return cloud->OwnedItems(playerId); });
    if (setup.beforeStart) setup.beforeStart(*this);
    cloud->Start();
  }
  ~LocalBackend() {
    rooms->Stop();
    cloud->Stop();
  }

  // Writes the clients' settings to `path`: the game's own, with every address of the backend (the cloud
  // functions, the moderation services) at this backend's port.
  void WriteClientSettings(const std::filesystem::path& path) const {
    std::ifstream asset(AssetsDir() / "game_settings.json");
    std::string text{std::istreambuf_iterator<char>(asset), std::istreambuf_iterator<char>()};
    for (std::size_t at; (at = text.find("127.0.0.1:8998")) != std::string::npos;)
      text.replace(at, 14, "127.0.0.1:" + std::to_string(cloud->Port()));
    std::ofstream(path) << text;
  }

  // A scripted player's command line against this backend: `id` as 玩家<id>, its profile folder `profile`, for at
  // most `limitSeconds`.
  std::vector<std::string> PlayerArgs(const std::string& id, const std::filesystem::path& profile,
                                      int limitSeconds) const {
    return {QUIBBO_SCRIPTED_PLAYER, "--http-port", std::to_string(cloud->Port()), "--room-port",
            std::to_string(rooms->Port()), "--zelt-id", id, "--name", "玩家" + id, "--profile", profile.string(),
            "--limit", std::to_string(limitSeconds)};
  }

  devserver::CloudBackendOptions cloudOptions;
  std::optional<devserver::CloudBackend> cloud;
  std::optional<devserver::RoomServer> rooms;
};

// A scripted player's environment: the game's assets and, when given, the clients' settings file.
inline std::vector<std::string> PlayerEnvironment(const std::filesystem::path& settings = {}) {
  std::vector<std::string> env{"QUIBBO_ASSETS_DIR=" + AssetsDir().string()};
  if (!settings.empty()) env.push_back("QUIBBO_GAME_SETTINGS=" + settings.string());
  return env;
}

// A player's log (in its profile folder), for failure messages.
inline std::string PlayerLog(const std::filesystem::path& profile) {
  std::ifstream in(profile / "quibbo.log");
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

inline std::vector<std::string> ReportLines(const std::filesystem::path& path) {
  std::vector<std::string> lines;
  std::ifstream in(path);
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  return lines;
}

} // namespace qb::test
