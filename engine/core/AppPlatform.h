// What the engine needs from the desktop (or from nothing, when headless): events, presenting a drawn frame,
// opening a URL and the clipboard. The SDL layer implements it for a window; HeadlessPlatform stands in for tests
// and display-less runs.
#pragma once

#include <string>
#include <string_view>

namespace qb {

class Engine;

class AppPlatform {
public:
  virtual ~AppPlatform() = default;

  // Called at the start of every frame: drain the platform's events, reporting quit and pause to the engine
  // (Engine::Quit, Engine::SetPaused) and queueing input for the Input phase.
  virtual void PollEvents(Engine& engine) = 0;
  // Shows what the Render phase drew. Called only on frames that render.
  virtual void Present() = 0;
  // Hands a URL to the desktop's opener. The engine has already checked its scheme.
  virtual void OpenURL(std::string_view url) = 0;
  virtual std::string GetClipboardText() = 0;
  virtual void SetClipboardText(std::string_view text) = 0;
  // Blocks until about `seconds` of real time have passed or an event arrives; used to pace frames.
  virtual void Wait(double seconds) = 0;
};

} // namespace qb
