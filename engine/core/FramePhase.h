// The phases of a frame, in the order the engine runs them (see Engine::RunFrame for the reasons).
#pragma once

#include <cstddef>

namespace qb {

enum class FramePhase {
  PlatformEvents, // window and device events: quit, pause, resize, raw pointer and key events
  NetworkReceive, // the room client's step: received messages and connection events reach their handlers
  Input,          // the input dispatcher turns this frame's pointer and key events into UI events
  Update,         // Start for components new since the last frame, then Update on every live component
  Routines,       // routines whose waits are over resume
  Tweens,         // tweens advance; completion callbacks run here
  LateUpdate,     // LateUpdate on every live component, after everything else has moved
  NetworkSend,    // the room client writes what this frame queued
  DeferredDestroy, // objects and components destroyed during the frame are torn down
  Render,         // drawing, on frames the render interval selects
  EndOfFrame,     // routines waiting for the end of the frame resume
};

inline constexpr std::size_t kFramePhaseCount = static_cast<std::size_t>(FramePhase::EndOfFrame) + 1;

} // namespace qb
