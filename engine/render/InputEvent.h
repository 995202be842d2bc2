// Input events as the platform layer delivers them to the engine, in canvas coordinates, free of SDL types.
#pragma once

#include "engine/render/Vec2.h"

#include <cstdint>
#include <string>
#include <variant>

namespace qb {

enum class PointerPhase { Down, Move, Up, Cancel };

// A mouse button or a finger. The mouse is pointer 0 (moves with no button down are delivered too, with
// `pressed` false); fingers are 1, 2, ... in the order they touched.
struct PointerEvent {
  PointerPhase phase = PointerPhase::Down;
  int pointerId = 0;
  // Canvas coordinates; may lie outside the canvas (on a letter-box bar).
  Vec2 position;
  bool isTouch = false;
  // Whether the pointer is down after this event.
  bool pressed = false;
};

struct WheelEvent {
  Vec2 position;
  // Positive scrolls the content up (away from the user), in notches.
  float deltaY = 0;
};

enum class Key {
  Unknown, Backspace, Delete, Enter, Escape, Tab, Left, Right, Up, Down, Home, End, PageUp, PageDown,
  A, C, V, X, Z, F12
};

struct KeyModifiers {
  bool shift = false;
  bool control = false;
  bool alt = false;
};

struct KeyEvent {
  Key key = Key::Unknown;
  bool down = true;
  bool repeat = false;
  KeyModifiers modifiers;
};

// Committed text (typed, or confirmed from the input method), UTF-8.
struct TextInputEvent {
  std::string text;
};

// The input method's composition in progress (UTF-8), replaced by each event; empty when composition ends.
// `cursor` and `selectionLength` count code points within the composition.
struct TextEditingEvent {
  std::string composition;
  int cursor = 0;
  int selectionLength = 0;
};

using InputEvent = std::variant<PointerEvent, WheelEvent, KeyEvent, TextInputEvent, TextEditingEvent>;

} // namespace qb
