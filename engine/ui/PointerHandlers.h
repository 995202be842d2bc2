// What the input dispatcher tells components about pointers and keys. Any component may implement these; the
// dispatcher sends each event to the first component, from the hit object up through its ancestors, that
// implements the event's interface and is active and enabled.
#pragma once

#include "engine/core/Vector2.h"
#include "engine/render/InputEvent.h"

#include <string_view>

namespace qb::ui {

struct PointerEventData {
  int pointerId = 0;
  Vector2 position;       // canvas units, y down
  Vector2 pressPosition;  // where the pointer went down
  Vector2 delta;          // movement since the last event of this pointer
  bool dragging = false;
  float scrollDelta = 0;  // wheel notches, positive scrolls the content up
};

class IPointerDownHandler {
public:
  virtual ~IPointerDownHandler() = default;
  virtual void OnPointerDown(const PointerEventData& event) = 0;
};

class IPointerUpHandler {
public:
  virtual ~IPointerUpHandler() = default;
  virtual void OnPointerUp(const PointerEventData& event) = 0;
};

// A press and release on the same handler, without a drag in between.
class IPointerClickHandler {
public:
  virtual ~IPointerClickHandler() = default;
  virtual void OnPointerClick(const PointerEventData& event) = 0;
};

// Sent once the pointer has moved beyond the drag threshold while pressed; a drag cancels the click.
class IDragHandler {
public:
  virtual ~IDragHandler() = default;
  virtual void OnBeginDrag(const PointerEventData&) {}
  virtual void OnDrag(const PointerEventData& event) = 0;
  virtual void OnEndDrag(const PointerEventData&) {}
};

class IScrollHandler {
public:
  virtual ~IScrollHandler() = default;
  virtual void OnScroll(const PointerEventData& event) = 0;
};

// The focused control (an input field) receives keys and text until another object is pressed.
class IKeyboardHandler {
public:
  virtual ~IKeyboardHandler() = default;
  virtual void OnSelect() {}
  virtual void OnDeselect() {}
  virtual void OnKey(const KeyEvent& event) = 0;
  virtual void OnTextInput(std::string_view text) = 0;
  virtual void OnTextEditing(const TextEditingEvent& event) = 0;
};

} // namespace qb::ui
