// The desktop platform over SDL2: a resizable portrait window (or, headless, SDL's dummy video driver and the
// software renderer drawing into an RGBA surface, with the same drawing code), the render device, the CJK fonts,
// PNG/JPEG coding, input (mouse, touch, keys, text with IME composition) delivered to the engine's InputQueue in
// canvas coordinates, the clipboard, quit, and opening URLs. Main thread only.
#pragma once

#include "engine/core/AppPlatform.h"
#include "engine/platform/sdl/SdlFontProvider.h"
#include "engine/platform/sdl/SdlImageCodec.h"
#include "engine/platform/sdl/SdlRenderDevice.h"
#include "engine/platform/sdl/UrlLauncher.h"
#include "engine/render/InputEvent.h"
#include "engine/render/TextInput.h"

#include <SDL.h>

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <unordered_map>
#include <vector>

namespace qb {

struct SdlPlatformOptions {
  bool headless = false;
  // Window size (headless: the surface size) in pixels.
  int width = 540;
  int height = 960;
  Vec2 canvasSize{1080, 1920};
  std::string title = "Quibbo";
};

class SdlPlatform final : public AppPlatform, public TextInput {
public:
  // nullptr, with the reason logged, when SDL, the window or the fonts cannot be set up.
  static std::unique_ptr<SdlPlatform> Create(const SdlPlatformOptions& options);
  ~SdlPlatform() override;
  SdlPlatform(const SdlPlatform&) = delete;
  SdlPlatform& operator=(const SdlPlatform&) = delete;

  // AppPlatform.
  void PollEvents(Engine& engine) override;
  void Present() override;
  void OpenURL(std::string_view url) override;
  std::string GetClipboardText() override;
  void SetClipboardText(std::string_view text) override;
  // Headless, returns at once (nothing is shown, so headless runs go as fast as they can); see WaitForEvents.
  void Wait(double seconds) override;
  // Blocks until about `seconds` of real time have passed or an event arrives (a quit request too), headless or not:
  // for a headless loop that paces itself against the wall clock.
  void WaitForEvents(double seconds);

  // TextInput.
  void StartTextInput(const RectF& caret) override;
  void StopTextInput() override;
  bool IsTextInputActive() const override { return textInputActive_; }

  // Turns the pending SDL events into input events (appended to `out`); returns false once quit was asked for.
  // PollEvents does this, hands the events to the engine's InputQueue and reports quit and going to the background
  // (and back) to the engine.
  bool PumpEvents(std::vector<InputEvent>& out);
  // The next Present writes what was drawn to a PNG file before showing it.
  void RequestScreenshot(std::string path) { screenshotPath_ = std::move(path); }
  // The screen's canvas area as drawn so far this frame.
  Image CaptureFrame() { return device_->ReadPixels(nullptr); }

  bool IsHeadless() const { return window_ == nullptr; }
  SdlRenderDevice& Device() { return *device_; }
  FontProvider& Fonts() { return *fonts_; }
  ImageCodec& Codec() { return codec_; }
  // The window (or surface) pixel position of a window event point to canvas coordinates.
  Vec2 WindowPointToCanvas(float x, float y) const;

private:
  // Renderer output pixels per window point on each axis (1 without a window; above 1 on high-DPI screens).
  Vec2 OutputPixelsPerPoint() const;
  SdlPlatform() = default;
  int FingerPointer(SDL_FingerID finger, bool release);

  SDL_Window* window_ = nullptr;
  SDL_Surface* surface_ = nullptr;
  SDL_Renderer* renderer_ = nullptr;
  std::unique_ptr<SdlRenderDevice> device_;
  std::unique_ptr<SdlFontProvider> fonts_;
  SdlImageCodec codec_;
  UrlLauncher urls_;
  std::string screenshotPath_;
  bool textInputActive_ = false;
  bool mouseDown_ = false;
  std::optional<bool> pauseChange_;
  std::unordered_map<SDL_FingerID, int> fingers_;
};

} // namespace qb
