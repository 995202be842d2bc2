// SDL2 desktop platform: window, events, clipboard, text input, URLs.
#include "engine/platform/sdl/SdlPlatform.h"

#include "engine/core/Engine.h"
#include "engine/core/Log.h"
#include "engine/render/InputQueue.h"

#include <algorithm>
#include <cmath>

namespace qb {

namespace {

// Runs the SDL window, or an offscreen surface when headless, and translates between SDL and the
// engine. Create sets up SDL, the renderer, the render device and the fonts in that order, each
// needing the one before, and the destructor undoes them in reverse. Each PollEvents call drains
// SDL's queue through PumpEvents, which maps positions to canvas coordinates, then passes the
// input, pause changes and quit to the engine. Window points, output pixels and canvas units are
// separate spaces, and both the pointer and the caret code convert between them.
Key MapKey(SDL_Keycode key) {
  switch (key) {
  case SDLK_BACKSPACE: return Key::Backspace;
  case SDLK_DELETE: return Key::Delete;
  case SDLK_RETURN:
  case SDLK_KP_ENTER: return Key::Enter;
  case SDLK_ESCAPE: return Key::Escape;
  case SDLK_TAB: return Key::Tab;
  case SDLK_LEFT: return Key::Left;
  case SDLK_RIGHT: return Key::Right;
  case SDLK_UP: return Key::Up;
  case SDLK_DOWN: return Key::Down;
  case SDLK_HOME: return Key::Home;
  case SDLK_END: return Key::End;
  case SDLK_PAGEUP: return Key::PageUp;
  case SDLK_PAGEDOWN: return Key::PageDown;
  case SDLK_a: return Key::A;
  case SDLK_c: return Key::C;
  case SDLK_v: return Key::V;
  case SDLK_x: return Key::X;
  case SDLK_z: return Key::Z;
  case SDLK_F12: return Key::F12;
  default: return Key::Unknown;
  }
}

} // namespace

std::unique_ptr<SdlPlatform> SdlPlatform::Create(const SdlPlatformOptions& options) {
  if (options.width <= 0 || options.height <= 0) {
    log::Error("invalid window size {}x{}", options.width, options.height);
    return nullptr;
  }
  // The video driver is chosen during initialisation, so the hint has to come first. Override
  // priority makes it win over an SDL_VIDEODRIVER environment variable.
  if (options.headless) SDL_SetHintWithPriority(SDL_HINT_VIDEODRIVER, "dummy", SDL_HINT_OVERRIDE);
  // Touches arrive as finger events only; no synthetic mouse events doubling them.
  SDL_SetHint(SDL_HINT_TOUCH_MOUSE_EVENTS, "0");
  SDL_SetHint(SDL_HINT_IME_SHOW_UI, "1");
  SDL_SetHint(SDL_HINT_IME_SUPPORT_EXTENDED_TEXT, "1");
  if (SDL_InitSubSystem(SDL_INIT_VIDEO | SDL_INIT_EVENTS) != 0) {
    log::Error("cannot start SDL video: {}", SDL_GetError());
    return nullptr;
  }
  // From here on an early return destroys the platform, and its destructor releases whatever was
  // created so far.
  std::unique_ptr<SdlPlatform> platform(new SdlPlatform());
  if (options.headless) {
    platform->surface_ =
        SDL_CreateRGBSurfaceWithFormat(0, options.width, options.height, 32, SDL_PIXELFORMAT_RGBA32);
    if (platform->surface_ != nullptr) platform->renderer_ = SDL_CreateSoftwareRenderer(platform->surface_);
  } else {
    platform->window_ = SDL_CreateWindow(options.title.c_str(), SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED,
                                         options.width, options.height,
                                         SDL_WINDOW_RESIZABLE | SDL_WINDOW_ALLOW_HIGHDPI);
    if (platform->window_ != nullptr) {
      SDL_SetWindowMinimumSize(platform->window_, 180, 320);
      platform->renderer_ = SDL_CreateRenderer(platform->window_, -1,
                                               SDL_RENDERER_ACCELERATED | SDL_RENDERER_PRESENTVSYNC |
                                                   SDL_RENDERER_TARGETTEXTURE);
      if (platform->renderer_ == nullptr) {
        // Without acceleration the window still works through the software renderer; only when
        // that fails as well does Create give up.
        log::Warning("no accelerated renderer ({}); drawing in software", SDL_GetError());
        platform->renderer_ = SDL_CreateRenderer(platform->window_, -1, SDL_RENDERER_SOFTWARE);
      }
    }
  }
  if (platform->renderer_ == nullptr) {
    log::Error("cannot create the {} renderer: {}", options.headless ? "headless" : "window", SDL_GetError());
    return nullptr;
  }
  platform->device_ = std::make_unique<SdlRenderDevice>(platform->renderer_, options.canvasSize, platform->surface_);
  platform->fonts_ = SdlFontProvider::Open(*platform->device_);
  if (!platform->fonts_) return nullptr;
  // SDL starts text input by default; only a focused input field turns it on.
  SDL_StopTextInput();
  SDL_RendererInfo info{};
  SDL_GetRendererInfo(platform->renderer_, &info);
  log::Info("SDL {} platform, renderer {}, {}x{}", options.headless ? "headless" : "window", info.name,
            options.width, options.height);
  return platform;
}

SdlPlatform::~SdlPlatform() {
  // The fonts' glyph atlas uses the render device, and the device uses the renderer, so they go in
  // this order. The renderer in turn draws into the surface or window, which must outlast it.
  fonts_.reset();
  device_.reset();
  if (renderer_ != nullptr) SDL_DestroyRenderer(renderer_);
  if (surface_ != nullptr) SDL_FreeSurface(surface_);
  if (window_ != nullptr) {
    SDL_DestroyWindow(window_);
    log::Info("window closed");
  }
  SDL_QuitSubSystem(SDL_INIT_VIDEO | SDL_INIT_EVENTS);
}

Vec2 SdlPlatform::OutputPixelsPerPoint() const {
  if (window_ == nullptr) return {1, 1};
  int windowW = 0, windowH = 0, outputW = 0, outputH = 0;
  SDL_GetWindowSize(window_, &windowW, &windowH);
  SDL_GetRendererOutputSize(renderer_, &outputW, &outputH);
  // A window without area would divide by zero, so the scale falls back to 1. Normally a 540-point
  // window with 1080 output pixels gives 2.
  if (windowW <= 0 || windowH <= 0) return {1, 1};
  return {static_cast<float>(outputW) / windowW, static_cast<float>(outputH) / windowH};
}

Vec2 SdlPlatform::WindowPointToCanvas(float x, float y) const {
  // Window events are in window points; the renderer draws in output pixels (they differ on high-DPI screens).
  const Vec2 scale = OutputPixelsPerPoint();
  return device_->ScreenFit().WindowToCanvas({x * scale.x, y * scale.y});
}

// Gives a finger the same small pointer id from down to up. Ids start at 1 because the mouse uses
// 0. With ids 1 and 3 in use a new finger gets 2.
int SdlPlatform::FingerPointer(SDL_FingerID finger, bool release) {
  auto found = fingers_.find(finger);
  int pointer = 0;
  if (found != fingers_.end()) {
    pointer = found->second;
  } else {
    // The smallest free pointer id from 1.
    pointer = 1;
    while (std::any_of(fingers_.begin(), fingers_.end(), [&](const auto& f) { return f.second == pointer; }))
      ++pointer;
    fingers_.emplace(finger, pointer);
  }
  // Erased only after the id was read, so the up event still carries it and the next finger can
  // reuse it.
  if (release) fingers_.erase(finger);
  return pointer;
}

bool SdlPlatform::PumpEvents(std::vector<InputEvent>& out) {
  urls_.Reap();
  bool running = true;
  int outputW = 0, outputH = 0;
  SDL_GetRendererOutputSize(renderer_, &outputW, &outputH);
  SDL_Event event;
  while (SDL_PollEvent(&event) != 0) {
    switch (event.type) {
    case SDL_QUIT: running = false; break;
    // Only the latest change is kept: going to the background and back within one batch leaves
    // false. PollEvents applies and clears it.
    case SDL_APP_WILLENTERBACKGROUND: pauseChange_ = true; break;
    case SDL_APP_DIDENTERFOREGROUND: pauseChange_ = false; break;
    case SDL_MOUSEBUTTONDOWN:
    case SDL_MOUSEBUTTONUP: {
      // Events SDL makes up from touches are dropped, since the finger cases report them. Buttons
      // other than the left are ignored.
      if (event.button.which == SDL_TOUCH_MOUSEID || event.button.button != SDL_BUTTON_LEFT) break;
      const bool down = event.type == SDL_MOUSEBUTTONDOWN;
      // Remembered so that the move events that follow can say whether the button is held.
      mouseDown_ = down;
      out.push_back(PointerEvent{down ? PointerPhase::Down : PointerPhase::Up, 0,
                                 WindowPointToCanvas(static_cast<float>(event.button.x),
                                                     static_cast<float>(event.button.y)),
                                 false, down});
      break;
    }
    case SDL_MOUSEMOTION:
      if (event.motion.which == SDL_TOUCH_MOUSEID) break;
      out.push_back(PointerEvent{PointerPhase::Move, 0,
                                 WindowPointToCanvas(static_cast<float>(event.motion.x),
                                                     static_cast<float>(event.motion.y)),
                                 false, mouseDown_});
      break;
    case SDL_MOUSEWHEEL: {
      if (event.wheel.which == SDL_TOUCH_MOUSEID) break;
      int x = 0, y = 0;
      // The wheel position is taken from the current mouse state, in window points like the other
      // mouse positions.
      SDL_GetMouseState(&x, &y);
      // A flipped wheel reports the opposite sign, so it is negated back: -1.5 becomes 1.5.
      const float delta = event.wheel.direction == SDL_MOUSEWHEEL_FLIPPED ? -event.wheel.preciseY : event.wheel.preciseY;
      out.push_back(WheelEvent{WindowPointToCanvas(static_cast<float>(x), static_cast<float>(y)), delta});
      break;
    }
    case SDL_FINGERDOWN:
    case SDL_FINGERMOTION:
    case SDL_FINGERUP: {
      const bool up = event.type == SDL_FINGERUP;
      const PointerPhase phase = event.type == SDL_FINGERDOWN ? PointerPhase::Down : up ? PointerPhase::Up
                                                                                       : PointerPhase::Move;
      const int pointer = FingerPointer(event.tfinger.fingerId, up);
      // Finger positions are normalised over the window; the letter-box works in output pixels.
      const Vec2 canvas = device_->ScreenFit().WindowToCanvas(
          {event.tfinger.x * static_cast<float>(outputW), event.tfinger.y * static_cast<float>(outputH)});
      out.push_back(PointerEvent{phase, pointer, canvas, true, !up});
      break;
    }
    case SDL_KEYDOWN:
    case SDL_KEYUP: {
      const Uint16 mod = event.key.keysym.mod;
      // Ctrl and the GUI key (Command on a Mac) set the same modifier, so shortcuts work with
      // either. Keys MapKey does not list are still sent, as Unknown.
      out.push_back(KeyEvent{MapKey(event.key.keysym.sym), event.type == SDL_KEYDOWN, event.key.repeat != 0,
                             KeyModifiers{(mod & KMOD_SHIFT) != 0, (mod & (KMOD_CTRL | KMOD_GUI)) != 0,
                                          (mod & KMOD_ALT) != 0}});
      break;
    }
    case SDL_TEXTINPUT: out.push_back(TextInputEvent{event.text.text}); break;
    case SDL_TEXTEDITING:
      out.push_back(TextEditingEvent{event.edit.text, event.edit.start, event.edit.length});
      break;
    case SDL_TEXTEDITING_EXT:
      out.push_back(TextEditingEvent{event.editExt.text ? event.editExt.text : "", event.editExt.start,
                                     event.editExt.length});
      // SDL allocates the text of the extended event and leaves freeing it to the receiver, so
      // this comes after the push that reads it.
      SDL_free(event.editExt.text);
      break;
    default: break;
    }
  }
  return running;
}

void SdlPlatform::PollEvents(Engine& engine) {
  std::vector<InputEvent> events;
  const bool running = PumpEvents(events);
  InputQueue& queue = engine.System<InputQueue>();
  // Input is queued before pause and quit are reported, so events that came with a quit request
  // still reach the queue.
  for (InputEvent& event : events) queue.Push(std::move(event));
  if (pauseChange_) engine.SetPaused(*pauseChange_);
  pauseChange_.reset();
  if (!running) engine.Quit(0);
}

void SdlPlatform::Present() {
  // Captured before SDL_RenderPresent, after which the back buffer's contents are no longer
  // defined. The path is cleared even if saving fails, so each request gets one attempt.
  if (!screenshotPath_.empty()) {
    const Image frame = CaptureFrame();
    if (codec_.SavePng(frame, screenshotPath_)) log::Info("screenshot written to {}", screenshotPath_);
    screenshotPath_.clear();
  }
  SDL_RenderPresent(renderer_);
}

void SdlPlatform::OpenURL(std::string_view url) { urls_.Open(url); }

std::string SdlPlatform::GetClipboardText() {
  char* text = SDL_GetClipboardText();
  std::string result = text != nullptr ? text : "";
  // The clipboard text is a copy that the caller must free with SDL_free.
  SDL_free(text);
  return result;
}

void SdlPlatform::SetClipboardText(std::string_view text) {
  // A string_view need not end in a null character, which SDL requires.
  const std::string copy(text);
  if (SDL_SetClipboardText(copy.c_str()) != 0) log::Warning("clipboard: {}", SDL_GetError());
}

void SdlPlatform::Wait(double seconds) {
  if (window_ != nullptr) WaitForEvents(seconds);
}

void SdlPlatform::WaitForEvents(double seconds) {
  // Rounded up, so a wait of 0.0004 s becomes 1 ms instead of 0, which would not wait at all. The
  // null event leaves whatever arrives in the queue for the next PumpEvents.
  if (seconds > 0) SDL_WaitEventTimeout(nullptr, static_cast<int>(std::ceil(seconds * 1000)));
}

// Takes the caret in canvas units and goes the opposite way to WindowPointToCanvas: canvas to
// output pixels, then to window points. At 2 pixels per point, a caret at pixel 300 is placed at
// point 150.
void SdlPlatform::StartTextInput(const RectF& caret) {
  const Letterbox fit = device_->ScreenFit();
  const Vec2 topLeft = fit.CanvasToWindow({caret.x, caret.y});
  const Vec2 bottomRight = fit.CanvasToWindow({caret.Right(), caret.Bottom()});
  // The text-input rectangle is in window points.
  const Vec2 pixelsPerPoint = OutputPixelsPerPoint();
  // The output size can be 0, which makes the scale 0; 1 is used then to avoid dividing by it.
  const float scaleX = pixelsPerPoint.x > 0 ? 1 / pixelsPerPoint.x : 1;
  const float scaleY = pixelsPerPoint.y > 0 ? 1 / pixelsPerPoint.y : 1;
  SDL_Rect rect{static_cast<int>(topLeft.x * scaleX), static_cast<int>(topLeft.y * scaleY),
                std::max(1, static_cast<int>((bottomRight.x - topLeft.x) * scaleX)),
                std::max(1, static_cast<int>((bottomRight.y - topLeft.y) * scaleY))};
  SDL_SetTextInputRect(&rect);
  SDL_StartTextInput();
  textInputActive_ = true;
}

void SdlPlatform::StopTextInput() {
  SDL_StopTextInput();
  textInputActive_ = false;
}

} // namespace qb
