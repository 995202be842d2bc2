// Small builders for the user interface in the common theme: a canvas, plain rect objects, panels, labels and
// every control with its parts wired up. Views build their objects with these and then set the fields they need.
#pragma once

#include "engine/core/Vector2.h"
#include "engine/render/Color.h"
#include "engine/ui/TextAlignment.h"

#include <string>
#include <string_view>
#include <vector>

namespace qb {
class GameObject;
class Scene;
}

namespace qb::ui {

class Button;
class Dropdown;
class Image;
class InputField;
class Label;
class RectTransform;
class ScrollRect;
class Slider;
class Toggle;
class ToggleGroup;

struct UiFactory {
  // A root object with Canvas and its rect, and the scene's input dispatcher.
  static GameObject& CreateCanvas(Scene& scene, std::string name, int sortingOrder = 0);
  static GameObject& CreateEventSystem(Scene& scene);

  // A child with a rect transform anchored at `anchor` (fractions of the parent, (0, 0) bottom-left), its pivot
  // at `position` from there, of `size`.
  static GameObject& CreateObject(GameObject& parent, std::string name, Vector2 anchor = {0.5f, 0.5f},
                                  Vector2 position = {}, Vector2 size = {100, 100});
  // A child stretched over its parent with insets.
  static GameObject& CreateStretched(GameObject& parent, std::string name, float inset = 0);
  static RectTransform& Rect(GameObject& object);

  // A flat rounded rectangle.
  static Image& CreatePanel(GameObject& parent, std::string name, Color color, float radius, Vector2 anchor,
                            Vector2 position, Vector2 size);
  static Label& CreateLabel(GameObject& parent, std::string name, std::string_view text, float fontSize, Color color,
                            HorizontalAlignment alignment = HorizontalAlignment::Center);
  static Button& CreateButton(GameObject& parent, std::string name, std::string_view caption, Vector2 anchor,
                              Vector2 position, Vector2 size, Color color);
  static Toggle& CreateToggle(GameObject& parent, std::string name, std::string_view caption, Vector2 anchor,
                              Vector2 position, Vector2 size, ToggleGroup* group = nullptr);
  // A pill-shaped tab whose background turns the primary colour while on.
  static Toggle& CreateTab(GameObject& parent, std::string name, std::string_view caption, Vector2 anchor,
                           Vector2 position, Vector2 size, ToggleGroup& group);
  static Slider& CreateSlider(GameObject& parent, std::string name, Vector2 anchor, Vector2 position, Vector2 size);
  static InputField& CreateInputField(GameObject& parent, std::string name, std::string_view placeholder,
                                      Vector2 anchor, Vector2 position, Vector2 size);
  static Dropdown& CreateDropdown(GameObject& parent, std::string name, const std::vector<std::string>& options,
                                  Vector2 anchor, Vector2 position, Vector2 size);
  // A scroll view with a rect mask over its viewport and an empty content anchored at the top.
  static ScrollRect& CreateScrollView(GameObject& parent, std::string name, Vector2 anchor, Vector2 position,
                                      Vector2 size);
};

} // namespace qb::ui
