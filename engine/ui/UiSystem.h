// The user interface's place in the frame: in the Input phase it hands the queued input to the scene's input
// dispatcher (EventSystem); in the Render phase it draws every canvas in hierarchy and sibling order, multiplying
// alpha down canvas groups and clipping to rect masks. It also answers raycasts in that same order.
#pragma once

#include "engine/core/Connection.h"
#include "engine/core/EngineSystem.h"
#include "engine/core/Vector2.h"
#include "engine/render/Color.h"
#include "engine/render/FontProvider.h"
#include "engine/render/InputEvent.h"
#include "engine/render/RectF.h"
#include "engine/render/TextInput.h"
#include "engine/ui/GlyphMetrics.h"

#include <optional>
#include <vector>

namespace qb {
class Engine;
class GameObject;
}

namespace qb::ui {

class Canvas;
class Graphic;
class UiPainter;

class UiSystem : public EngineSystem {
public:
  explicit UiSystem(Engine& engine);

  // The painter the Render phase draws with (not owned); without one nothing is drawn.
  void SetPainter(UiPainter* painter) { painter_ = painter; }
  UiPainter* painter() const { return painter_; }
  // Metrics for text layout when there is no painter (tests); the painter's fonts otherwise.
  void SetGlyphMetrics(GlyphMetrics* regular, GlyphMetrics* bold);
  GlyphMetrics* Metrics(FontWeight weight);

  // The platform's text entry with its input method, switched on while an input field has the focus (not owned;
  // may be null).
  TextInput* textInput = nullptr;

  // What the screen is cleared to before the canvases draw; nullopt leaves it.
  std::optional<Color> clearColor = Color::Black();

  // Draws every canvas now (the Render phase calls this).
  void Draw();
  // The topmost raycast target under a canvas point (y down), or nullptr: the last one in draw order that is
  // active, enabled, a raycast target, inside every rect mask above it and under no group that lets rays through.
  Graphic* Raycast(Vector2 screen);

  // Root canvases in drawing order.
  const std::vector<Canvas*>& Canvases();

private:
  void DrawObject(GameObject& object, float alpha);
  void RaycastObject(GameObject& object, Vector2 screen, Graphic*& best);
  void ProcessInput();

  Engine& engine_;
  UiPainter* painter_ = nullptr;
  GlyphMetrics* regular_ = nullptr;
  GlyphMetrics* bold_ = nullptr;
  std::vector<Canvas*> canvases_;
  std::vector<InputEvent> events_;
  Connection inputHook_;
  Connection renderHook_;
};

} // namespace qb::ui
