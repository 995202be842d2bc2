// Connection events that the room-server transport hands to the main thread.
#pragma once

#include <cstdint>
#include <string_view>

namespace qb {

enum class NetEvent : std::uint8_t {
  None = 0,
  OnConnect = 1,
  OnConnectFailed = 2,
  OnDisconnect = 3,
  OnException = 4,
  OnClientExit = 5,
  OnSplitePackageFailed = 6,
  // Receives kept failing: the main thread gives the room up (the transport never touches room state itself).
  OnRecvFailedGiveUp = 7,
};

constexpr std::string_view ToString(NetEvent e) {
  switch (e) {
  case NetEvent::None: return "None";
  case NetEvent::OnConnect: return "OnConnect";
  case NetEvent::OnConnectFailed: return "OnConnectFailed";
  case NetEvent::OnDisconnect: return "OnDisconnect";
  case NetEvent::OnException: return "OnException";
  case NetEvent::OnClientExit: return "OnClientExit";
  case NetEvent::OnSplitePackageFailed: return "OnSplitePackageFailed";
  case NetEvent::OnRecvFailedGiveUp: return "OnRecvFailedGiveUp";
  }
  return "?";
}

} // namespace qb
