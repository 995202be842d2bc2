// A headless room client for tests: an engine on a manual clock with the room-server client and the network
// manager, the local identity set, and every room event recorded.
#pragma once

#include "engine/core/GameObject.h"
#include "engine/routine/RoutineHandle.h"
#include "engine/store/MemorySettingsStore.h"
#include "online/TcbData.h"
#include "room/NetClient.h"
#include "room/NetworkManager.h"
#include "room/Statics.h"
#include "room/UserInfo.h"
#include "shell/DrawGameSettings.h"
#include "tests/support/CapturingLogSink.h"
#include "tests/support/FrameDriver.h"

#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <thread>
#include <utility>
#include <vector>

namespace qb::test {

// Builds a room client around shared static state: it resets that state, installs an in-memory
// store and a fixed identity, then puts a NetClient into a frame-driven engine and starts the
// network manager's set-up routine on it. Room events raised through NetworkManager land in one
// vector per kind, in order of arrival. A test starts work with Run, moves time on with Advance
// and then reads the vectors. The destructor drops the connections before it resets the statics,
// because the handlers write into this object.
class RoomClientFixture : public ::testing::Test {
protected:
  RoomClientFixture() {
    log::SetStderrEnabled(false);
    ResetRoomStatics();
    SettingsStore::SetCurrent(&store);
    DrawGameSettings::instance = std::make_unique<DrawGameSettings>(); // rooms through the cloud functions
    // These values follow the rule of FakeVerifier, which maps the player "uuid-me" and its token
    // to the store id "zelt-me"; if one of them changes alone, that check no longer matches.
    TcbData::UserInfo = cloud::CloudUser{std::string("uuid-me"), ""};
    TcbData::GSToken = "token-uuid-me";
    TcbData::myPlayerData.ZeltId = "zelt-me";
    UserInfo::zeltID = "zelt-me";
    UserInfo::userCustomName = "我";
    GameObject& object = driver->CreateObject("RoomClient");
    client = &object.AddComponent<NetClient>();
    Routine init = NetworkManager::Initialize("", "", "", "", nullptr, nullptr);
    client->StartRoutine(std::move(init));
    NetClient::DeleteRejoinInfo();
    connections.push_back(NetworkManager::onJoinRoom.Connect([this](const JoinRoomEvent& e) { joins.push_back(e); }));
    connections.push_back(NetworkManager::onLeaveRoom.Connect([this](const LeaveRoomEvent& e) { leaves.push_back(e); }));
    connections.push_back(
        NetworkManager::onDismissRoom.Connect([this](const DismissRoomEvent& e) { dismissals.push_back(e); }));
    connections.push_back(
        NetworkManager::onRoomPropertyChanged.Connect([this](const ChangeRoomEvent& e) { changes.push_back(e); }));
    connections.push_back(
        NetworkManager::onPlayerBeenKickedOut.Connect([this](const RemovePlayerEvent& e) { removals.push_back(e); }));
    connections.push_back(NetworkManager::onPlayerNetworkStatusChanged.Connect(
        [this](const PlayerNetworkStateEvent& e) { netStates.push_back(e); }));
    connections.push_back(NetworkManager::onPlayerCustomStatusChanged.Connect(
        [this](const PlayerCustomStatusEvent& e) { flags.push_back(e); }));
    connections.push_back(NetworkManager::onMessageFromOtherPlayer.Connect(
        [this](const PlayerMessageEvent& e, const PlayerMessageJson& m) { messages.emplace_back(e, m); }));
    connections.push_back(
        NetworkManager::onMessageFromServer.Connect([this](const ServerMessageEvent& e) {
          // The texts are copied into strings that the record owns, so a test can read them after
          // the event is over.
          states.push_back({std::string(e.roomId), std::string(e.data)});
        }));
  }

  ~RoomClientFixture() override {
    connections.clear();
    ResetRoomStatics();
    SettingsStore::SetCurrent(nullptr);
    log::SetStderrEnabled(true);
  }

  std::size_t EventCount() const {
    // A test can compare this sum before and after a step to show that nothing was raised; a new
    // record vector has to be added here too.
    return joins.size() + leaves.size() + dismissals.size() + changes.size() + removals.size() + netStates.size() +
           flags.size() + messages.size() + states.size();
  }

  // Runs frames until the manual clock has moved on by `seconds`.
  void Advance(double seconds) { driver.AdvanceTo(driver.Now() + seconds); }

  void Run(Routine routine) { client->StartRoutine(std::move(routine)); }

  // Declaration order matters: the sink and the store come before the driver, so they are
  // destroyed after the engine, while the event vectors are destroyed before it.
  CapturingLogSink log;
  MemorySettingsStore store;
  FrameDriver driver;
  NetClient* client = nullptr;
  std::vector<Connection> connections;
  std::vector<JoinRoomEvent> joins;
  std::vector<LeaveRoomEvent> leaves;
  std::vector<DismissRoomEvent> dismissals;
  std::vector<ChangeRoomEvent> changes;
  std::vector<RemovePlayerEvent> removals;
  std::vector<PlayerNetworkStateEvent> netStates;
  std::vector<PlayerCustomStatusEvent> flags;
  std::vector<std::pair<PlayerMessageEvent, PlayerMessageJson>> messages;
  struct ServerRecord {
    std::string roomId, data;
  };
  std::vector<ServerRecord> states;
};

} // namespace qb::test
