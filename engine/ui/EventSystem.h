// The scene's input dispatcher. It is the one global switch for user-interface input: while it is disabled no
// control reacts (queued input is dropped and presses in progress are forgotten). Pointer down, up and click go to
// the topmost raycast target in draw order, and from there up the hierarchy to the first component that handles
// them; a press that turns into a drag is not a click. Keys and text go to the focused control.
#pragma once

#include "engine/core/Component.h"
#include "engine/core/Handle.h"
#include "engine/render/InputEvent.h"
#include "engine/ui/PointerHandlers.h"

#include <span>
#include <vector>

namespace qb::ui {

class UiSystem;

class EventSystem : public Component {
public:
  // The most recently enabled dispatcher (still answered while it is switched off), or nullptr.
  static EventSystem* current();

  // Movement, in canvas units, after which a press becomes a drag.
  float dragThreshold = 10;

  void Process(std::span<const InputEvent> events, UiSystem& ui);

  // The control that receives keys and text, or nullptr.
  Component* focused() const { return focused_.Get(); }
  void SetFocus(Component* component);

  // The first active and enabled component implementing I on `object` or its ancestors.
  template <class I> static I* FindHandler(GameObject* object, Component** owner = nullptr);

protected:
  void OnEnable() override;
  void OnDisable() override;
  void OnDestroy() override;

private:
  struct Press {
    int pointerId = 0;
    Handle<Component> down;   // the down/up handler
    Handle<Component> click;  // the click handler under the press
    Handle<Component> drag;
    PointerEventData data;
    bool eligibleForClick = true;
  };

  void OnPointer(const PointerEvent& event, UiSystem& ui);
  Press* FindPress(int pointerId);
  void Release(Press& press, const PointerEventData& data, bool cancelled, UiSystem& ui);

  std::vector<Press> presses_;
  Handle<Component> focused_;
};

} // namespace qb::ui

#include "engine/core/GameObject.h"

template <class I> I* qb::ui::EventSystem::FindHandler(GameObject* object, Component** owner) {
  for (; object; object = object->parent()) {
    for (std::size_t i = 0; i < object->componentCount(); ++i) {
      Component& component = object->GetComponentAt(i);
      if (!component.isActiveAndEnabled()) continue;
      if (auto* handler = dynamic_cast<I*>(&component)) {
        if (owner) *owner = &component;
        return handler;
      }
    }
  }
  return nullptr;
}
