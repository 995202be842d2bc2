// For the whole-program tests with scripted players: the local backend in the test's own process (the cloud side
// with its development hooks, and the room server that checks room tokens with it; the test gives the room server
// its game and starts it), and the lines of a player's report.
#pragma once

#include "devserver/cloud/CloudBackend.h"
#include "devserver/room/RoomServer.h"

#include <filesystem>
#include <fstream>
#include <optional>
#include <string>
#include <vector>

namespace qb::test {

class LocalBackend {
public:
  LocalBackend() {
    devserver::CloudBackendOptions cloudOptions;
    cloudOptions.port = 0;
    cloudOptions.devHooks = true;
    cloud.emplace(cloudOptions);
    cloud->Start();
    rooms.emplace(devserver::RoomServerOptions{"127.0.0.1", 0},
                  [this](std::string_view playerId, std::string_view token) {
                    return cloud->VerifyRoomToken(playerId, token);
                  });
    rooms->SetOwnedItemsLookup([this](std::string_view playerId) { return cloud->OwnedItems(playerId); });
  }
  ~LocalBackend() {
    rooms->Stop();
    cloud->Stop();
  }

  std::optional<devserver::CloudBackend> cloud;
  std::optional<devserver::RoomServer> rooms;
};

inline std::vector<std::string> ReportLines(const std::filesystem::path& path) {
  std::vector<std::string> lines;
  std::ifstream in(path);
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  return lines;
}

} // namespace qb::test
