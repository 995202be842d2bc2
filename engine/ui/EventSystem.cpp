// Routing of pointer, key and text events to user-interface components.
#include "engine/ui/EventSystem.h"

#include "engine/ui/Graphic.h"
#include "engine/ui/UiSystem.h"

#include <cmath>

namespace qb::ui {

namespace {

// Turns a frame's input events into calls on components. Pointer events pass through OnPointer,
// which keeps a Press from down to up or cancel; the wheel goes to what lies under it, and keys
// and text go to the focused component. A press remembers its targets as handles, and As checks
// them again before later calls, so a target that has been disabled meanwhile is skipped. Handlers
// can change the scene or this component during dispatch, which is why several steps here depend
// on their order.
Handle<EventSystem>& CurrentHandle() {
  static Handle<EventSystem> current;
  return current;
}

Vector2 ToVector(Vec2 v) { return {v.x, v.y}; }

template <class I> I* As(const Handle<Component>& handle) {
  Component* component = handle.Get();
  if (!component || !component->isActiveAndEnabled()) return nullptr;
  // The handler interfaces are separate bases beside Component, so this is a sideways cast that
  // only dynamic_cast can make; it gives null when the component lacks the interface.
  return dynamic_cast<I*>(component);
}

} // namespace

EventSystem* EventSystem::current() { return CurrentHandle().Get(); }

void EventSystem::OnEnable() { CurrentHandle() = Handle<EventSystem>(this); }

void EventSystem::OnDisable() {
  // Presses in progress are forgotten: nothing reacts to a release that arrives after the switch went off.
  presses_.clear();
}

void EventSystem::OnDestroy() {
  // Clearing the focus lets the focused control run OnDeselect, which is where an input field
  // stops text input.
  SetFocus(nullptr);
  // Another dispatcher may have been enabled since; its registration must survive this one's end.
  if (CurrentHandle().Get() == this) CurrentHandle() = nullptr;
}

void EventSystem::SetFocus(Component* component) {
  Component* old = focused_.Get();
  if (old == component) return;
  // The new focus is stored before the callbacks, so code run from OnDeselect or OnSelect already
  // sees it through focused().
  focused_ = Handle<Component>(component);
  if (auto* handler = dynamic_cast<IKeyboardHandler*>(old)) handler->OnDeselect();
  if (auto* handler = dynamic_cast<IKeyboardHandler*>(component)) handler->OnSelect();
}

EventSystem::Press* EventSystem::FindPress(int pointerId) {
  for (Press& press : presses_)
    if (press.pointerId == pointerId) return &press;
  return nullptr;
}

void EventSystem::Process(std::span<const InputEvent> events, UiSystem& ui) {
  for (const InputEvent& event : events) {
    // A handler may switch the dispatcher off: the rest of the frame's input is dropped.
    if (!isActiveAndEnabled()) return;
    if (const auto* pointer = std::get_if<PointerEvent>(&event)) {
      OnPointer(*pointer, ui);
    } else if (const auto* wheel = std::get_if<WheelEvent>(&event)) {
      Graphic* hit = ui.Raycast(ToVector(wheel->position));
      // The search climbs from the hit object, so an ancestor receives the wheel when the hit
      // itself has no scroll handler.
      if (auto* handler = FindHandler<IScrollHandler>(hit ? &hit->gameObject() : nullptr)) {
        PointerEventData data;
        data.position = ToVector(wheel->position);
        data.scrollDelta = wheel->deltaY;
        handler->OnScroll(data);
      }
    } else if (const auto* key = std::get_if<KeyEvent>(&event)) {
      if (auto* handler = As<IKeyboardHandler>(focused_)) handler->OnKey(*key);
    } else if (const auto* text = std::get_if<TextInputEvent>(&event)) {
      if (auto* handler = As<IKeyboardHandler>(focused_)) handler->OnTextInput(text->text);
    } else if (const auto* editing = std::get_if<TextEditingEvent>(&event)) {
      if (auto* handler = As<IKeyboardHandler>(focused_)) handler->OnTextEditing(*editing);
    }
  }
}

void EventSystem::OnPointer(const PointerEvent& event, UiSystem& ui) {
  const Vector2 position = ToVector(event.position);
  switch (event.phase) {
  case PointerPhase::Down: {
    // A second down for a pointer still held ends the earlier press as cancelled: its handlers get
    // their up and end of drag, but no click. The data is copied because Release removes the entry
    // it lives in.
    if (Press* stale = FindPress(event.pointerId)) {
      PointerEventData data = stale->data;
      Release(*stale, data, true, ui);
    }
    Graphic* hit = ui.Raycast(position);
    GameObject* object = hit ? &hit->gameObject() : nullptr;
    Press press;
    press.pointerId = event.pointerId;
    press.data.pointerId = event.pointerId;
    press.data.position = press.data.pressPosition = position;
    Component* owner = nullptr;
    if (auto* handler = FindHandler<IPointerDownHandler>(object, &owner)) {
      press.down = Handle<Component>(owner);
      handler->OnPointerDown(press.data);
    }
    owner = nullptr;
    // Only the owner is noted here; Release raises the click once it knows where the pointer came
    // up.
    if (FindHandler<IPointerClickHandler>(object, &owner)) press.click = Handle<Component>(owner);
    owner = nullptr;
    if (FindHandler<IDragHandler>(object, &owner)) press.drag = Handle<Component>(owner);
    // Pressing anything moves the keyboard focus to the pressed control, or away from every control.
    owner = nullptr;
    FindHandler<IKeyboardHandler>(object, &owner);
    SetFocus(owner);
    presses_.push_back(press);
    break;
  }
  case PointerPhase::Move: {
    Press* press = FindPress(event.pointerId);
    if (!press) break;
    // The delta needs the previous position, so it is computed before that is overwritten.
    press->data.delta = position - press->data.position;
    press->data.position = position;
    auto* drag = As<IDragHandler>(press->drag);
    if (!drag) break;
    if (!press->data.dragging) {
      const Vector2 moved = position - press->data.pressPosition;
      // Movement counts from the press point, not from the last event. With a threshold of 10, an
      // offset of (6, 6) is about 8.5 long and stays a press, while (8, 8) is about 11.3 and
      // starts a drag.
      if (moved.Length() < dragThreshold) break;
      press->data.dragging = true;
      // This is reached only with a live drag handler; without one, a press can wander any
      // distance and still click.
      press->eligibleForClick = false;
      drag->OnBeginDrag(press->data);
      // OnBeginDrag may disable its own component, so the target is looked up again before OnDrag.
      drag = As<IDragHandler>(press->drag);
      if (!drag) break;
    }
    drag->OnDrag(press->data);
    break;
  }
  case PointerPhase::Up:
  case PointerPhase::Cancel: {
    Press* press = FindPress(event.pointerId);
    if (!press) break;
    PointerEventData data = press->data;
    data.delta = position - data.position;
    data.position = position;
    Release(*press, data, event.phase == PointerPhase::Cancel, ui);
    break;
  }
  }
}

void EventSystem::Release(Press& press, const PointerEventData& data, bool cancelled, UiSystem& ui) {
  // Take the press out first: handlers may press, destroy or switch things off.
  Press done = press;
  // The parameter refers to an element of presses_, so after this erase only the copy may be used.
  std::erase_if(presses_, [&](const Press& p) { return p.pointerId == done.pointerId; });
  if (auto* up = As<IPointerUpHandler>(done.down)) up->OnPointerUp(data);
  if (done.data.dragging) {
    if (auto* drag = As<IDragHandler>(done.drag)) drag->OnEndDrag(data);
  }
  // The up and end-of-drag handlers have run by now and may have switched the dispatcher off,
  // which also withholds the click.
  if (cancelled || !done.eligibleForClick || !isActiveAndEnabled()) return;
  Graphic* hit = ui.Raycast(data.position);
  Component* owner = nullptr;
  auto* handler = FindHandler<IPointerClickHandler>(hit ? &hit->gameObject() : nullptr, &owner);
  // The click needs the same owner at press and release, so sliding onto another control does
  // nothing. The handler is tested as well because both owners can be null.
  if (handler && owner == done.click.Get()) handler->OnPointerClick(data);
}

} // namespace qb::ui
