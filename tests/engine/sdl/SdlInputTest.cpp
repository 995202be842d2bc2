// SDL events become engine input events in canvas coordinates: mouse, fingers (numbered from 1 while down), keys,
// committed text and IME composition, and quit.
#include "engine/platform/sdl/SdlPlatform.h"

#include "engine/core/Engine.h"
#include "engine/core/ManualClock.h"
#include "engine/render/InputQueue.h"

#include <gtest/gtest.h>

#include <cstring>

namespace qb {
namespace {

// Feeds hand-built SDL events to a headless platform and checks the engine events that come out.
// SetUp creates the platform and empties SDL's queue, Push appends one event, and Pump drains the
// queue through PumpEvents, so an event test pushes its whole sequence first and then compares the
// results in order. The engine test skips Pump: a frame of the engine does the pumping and the
// input is read from the engine's own queue.
class SdlInputTest : public ::testing::Test {
protected:
  void SetUp() override {
    SdlPlatformOptions options;
    options.headless = true;
    options.width = 1620; // the canvas height fits: bars of 270 px left and right
    options.height = 1920;
    platform = SdlPlatform::Create(options);
    ASSERT_NE(platform, nullptr);
    // SDL's queue is shared by the whole process, so events left from creating the platform would
    // upset the exact counts the tests expect.
    SDL_FlushEvents(SDL_FIRSTEVENT, SDL_LASTEVENT);
  }

  std::vector<InputEvent> Pump(bool* running = nullptr) {
    std::vector<InputEvent> events;
    const bool stillRunning = platform->PumpEvents(events);
    if (running != nullptr) *running = stillRunning;
    return events;
  }

  // SDL_PushEvent copies the event and returns 1 only when it was queued. A failed assertion
  // leaves this helper, not the calling test.
  static void Push(SDL_Event event) { ASSERT_EQ(SDL_PushEvent(&event), 1); }

  std::unique_ptr<SdlPlatform> platform;
};

TEST_F(SdlInputTest, MouseMapsThroughTheLetterBox) {
  SDL_Event down{};
  down.type = SDL_MOUSEBUTTONDOWN;
  down.button.button = SDL_BUTTON_LEFT;
  down.button.x = 270 + 540;
  down.button.y = 960;
  Push(down);
  SDL_Event move{};
  move.type = SDL_MOUSEMOTION;
  move.motion.x = 100; // on the left bar
  move.motion.y = 10;
  Push(move);
  SDL_Event up = down;
  up.type = SDL_MOUSEBUTTONUP;
  Push(up);
  SDL_Event right = down;
  right.button.button = SDL_BUTTON_RIGHT; // only the left button points
  Push(right);
  const auto events = Pump();
  // Four events went in; the right button's press yields nothing.
  ASSERT_EQ(events.size(), 3u);
  const auto& first = std::get<PointerEvent>(events[0]);
  EXPECT_EQ(first.phase, PointerPhase::Down);
  EXPECT_EQ(first.pointerId, 0);
  EXPECT_EQ(first.position, (Vec2{540, 960}));
  EXPECT_TRUE(first.pressed);
  const auto& second = std::get<PointerEvent>(events[1]);
  EXPECT_EQ(second.phase, PointerPhase::Move);
  // 100 - 270 = -170: a point on the bar is reported outside the canvas, not clamped to its edge.
  EXPECT_EQ(second.position, (Vec2{-170, 10}));
  // The motion event was pushed with no button state, so the flag has to come from the press
  // before it.
  EXPECT_TRUE(second.pressed);
  EXPECT_FALSE(std::get<PointerEvent>(events[2]).pressed);
}

TEST_F(SdlInputTest, FingersGetSmallIdsWhileDown) {
  // SDL gives finger positions as fractions of the window, unlike the mouse's pixels.
  const auto finger = [](Uint32 type, SDL_FingerID id, float x, float y) {
    SDL_Event e{};
    e.type = type;
    e.tfinger.fingerId = id;
    e.tfinger.x = x;
    e.tfinger.y = y;
    return e;
  };
  Push(finger(SDL_FINGERDOWN, 7001, 0.5f, 0.25f));
  Push(finger(SDL_FINGERDOWN, 7002, 0.5f, 0.5f));
  Push(finger(SDL_FINGERUP, 7001, 0.5f, 0.25f));
  Push(finger(SDL_FINGERDOWN, 7003, 0.5f, 0.75f)); // takes the freed id 1
  const auto events = Pump();
  ASSERT_EQ(events.size(), 4u);
  const auto id = [&](int i) { return std::get<PointerEvent>(events[static_cast<std::size_t>(i)]).pointerId; };
  EXPECT_EQ(id(0), 1);
  EXPECT_EQ(id(1), 2);
  // The release still carries the id its finger had; the id is free only for the next press.
  EXPECT_EQ(id(2), 1);
  EXPECT_EQ(id(3), 1);
  const auto& first = std::get<PointerEvent>(events[0]);
  EXPECT_TRUE(first.isTouch);
  // 0.5 * 1620 - 270 = 540 across and 0.25 * 1920 = 480 down.
  EXPECT_EQ(first.position, (Vec2{540, 480}));
  EXPECT_EQ(std::get<PointerEvent>(events[2]).phase, PointerPhase::Up);
}

TEST_F(SdlInputTest, KeysTextCompositionAndQuit) {
  SDL_Event key{};
  key.type = SDL_KEYDOWN;
  key.key.keysym.sym = SDLK_v;
  key.key.keysym.mod = KMOD_LCTRL;
  Push(key);
  SDL_Event editing{};
  editing.type = SDL_TEXTEDITING;
  std::strcpy(editing.edit.text, "ni'hao");
  editing.edit.start = 6;
  Push(editing);
  SDL_Event text{};
  text.type = SDL_TEXTINPUT;
  std::strcpy(text.text.text, "你好");
  Push(text);
  SDL_Event quit{};
  quit.type = SDL_QUIT;
  Push(quit);
  // Starts true, so the false below can only come from PumpEvents.
  bool running = true;
  const auto events = Pump(&running);
  EXPECT_FALSE(running);
  // Quit shows only in the return value; it adds no event to the list.
  ASSERT_EQ(events.size(), 3u);
  const auto& k = std::get<KeyEvent>(events[0]);
  EXPECT_EQ(k.key, Key::V);
  EXPECT_TRUE(k.down);
  EXPECT_TRUE(k.modifiers.control);
  EXPECT_EQ(std::get<TextEditingEvent>(events[1]).composition, "ni'hao");
  EXPECT_EQ(std::get<TextEditingEvent>(events[1]).cursor, 6);
  EXPECT_EQ(std::get<TextInputEvent>(events[2]).text, "你好");
}

TEST_F(SdlInputTest, TextInputFollowsTheFocusedField) {
  EXPECT_FALSE(platform->IsTextInputActive());
  platform->StartTextInput({100, 100, 4, 40});
  EXPECT_TRUE(platform->IsTextInputActive());
  platform->StopTextInput();
  EXPECT_FALSE(platform->IsTextInputActive());
}

TEST_F(SdlInputTest, TheEngineFrameQueuesInputAndQuits) {
  // The config holds plain pointers, so the clock must be declared before the engine in order to
  // outlive it; the fixture keeps the platform longer still.
  ManualClock clock;
  EngineConfig config;
  config.clock = &clock;
  config.platform = platform.get();
  Engine engine(config);
  SDL_Event down{};
  down.type = SDL_MOUSEBUTTONDOWN;
  down.button.button = SDL_BUTTON_LEFT;
  down.button.x = 810;
  down.button.y = 0;
  Push(down);
  // Quit arrives behind the press in the same frame, and the press must still reach the queue.
  SDL_Event quit{};
  quit.type = SDL_QUIT;
  Push(quit);
  engine.RunFrame();
  EXPECT_TRUE(engine.IsQuitting());
  const auto queued = engine.System<InputQueue>().Take();
  ASSERT_EQ(queued.size(), 1u);
  EXPECT_EQ(std::get<PointerEvent>(queued[0]).position, (Vec2{540, 0}));
}

} // namespace
} // namespace qb
