// Drawing and raycasting of the canvases, and the hand-over of input to the dispatcher.
#include "engine/ui/UiSystem.h"

#include "engine/core/Engine.h"
#include "engine/core/GameObject.h"
#include "engine/core/Scene.h"
#include "engine/render/InputQueue.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/CanvasGroup.h"
#include "engine/ui/EventSystem.h"
#include "engine/ui/Graphic.h"
#include "engine/ui/RectMask.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/UiPainter.h"

#include <algorithm>

namespace qb::ui {

// Both callbacks capture this, so neither may run once the system is gone; the connections they
// return are kept in members for that reason.
UiSystem::UiSystem(Engine& engine) : engine_(engine) {
  inputHook_ = engine.AddPhaseHook(FramePhase::Input, [this] { ProcessInput(); });
  renderHook_ = engine.AddPhaseHook(FramePhase::Render, [this] { Draw(); });
}

void UiSystem::SetGlyphMetrics(GlyphMetrics* regular, GlyphMetrics* bold) {
  regular_ = regular;
  bold_ = bold;
}

// A painter's own fonts win over the metrics set by hand. Without a painter, bold falls back to
// the regular metrics when no bold ones were given, and the result is null when neither was set.
GlyphMetrics* UiSystem::Metrics(FontWeight weight) {
  if (painter_) return &painter_->Metrics(weight);
  return weight == FontWeight::Bold && bold_ ? bold_ : regular_;
}

// Rebuilds the shared canvases_ on every call and returns a reference to it, so the next call,
// from Draw or Raycast, overwrites what a caller still holds. Only root objects are searched; a
// canvas deeper down is walked as an ordinary object of its root.
const std::vector<Canvas*>& UiSystem::Canvases() {
  canvases_.clear();
  for (Scene* scene : {&engine_.ActiveScene(), &engine_.SurvivorScene()}) {
    for (std::size_t i = 0; i < scene->rootCount(); ++i) {
      GameObject& root = scene->GetRoot(i);
      if (!root.activeInHierarchy()) continue;
      if (Canvas* canvas = root.GetComponent<Canvas>(); canvas && canvas->isActiveAndEnabled())
        canvases_.push_back(canvas);
    }
  }
  // By sorting order, canvases of one order in scene order. An insertion sort: there are a few canvases, and
  // std::stable_sort would take a temporary buffer from the heap every frame.
  for (std::size_t i = 1; i < canvases_.size(); ++i) {
    Canvas* canvas = canvases_[i];
    std::size_t j = i;
    // The strict comparison keeps equal orders in place: 1, 0, 1 becomes 0, 1, 1 with the two ones
    // still in scene order, so at equal order the survivor scene's canvases draw on top.
    for (; j > 0 && canvases_[j - 1]->sortingOrder > canvas->sortingOrder; --j) canvases_[j] = canvases_[j - 1];
    canvases_[j] = canvas;
  }
  return canvases_;
}

void UiSystem::Draw() {
  if (!painter_) return;
  if (clearColor) painter_->Device().Clear(*clearColor);
  for (Canvas* canvas : Canvases()) DrawObject(canvas->gameObject(), 1.f);
}

// Alpha is passed by value, so a group affects its own object and descendants but not its
// siblings: a group of 0.5 inside another of 0.5 draws at 0.25. Groups are read in a pass of their
// own, so that they also fade graphics that come before them in the component list.
void UiSystem::DrawObject(GameObject& object, float alpha) {
  if (!object.activeInHierarchy()) return;
  bool masked = false;
  for (std::size_t i = 0; i < object.componentCount(); ++i) {
    Component& component = object.GetComponentAt(i);
    if (!component.isActiveAndEnabled()) continue;
    if (auto* group = dynamic_cast<CanvasGroup*>(&component)) alpha *= std::clamp(group->alpha, 0.f, 1.f);
  }
  // A fully transparent subtree draws nothing at all.
  if (alpha <= 0) return;
  for (std::size_t i = 0; i < object.componentCount(); ++i) {
    Component& component = object.GetComponentAt(i);
    if (!component.isActiveAndEnabled()) continue;
    if (auto* graphic = dynamic_cast<Graphic*>(&component)) graphic->Draw(*painter_, alpha);
    // Component order matters here: a graphic listed before the mask is drawn unclipped, one
    // listed after it is clipped. The flag allows one push per object, to match the single pop
    // below.
    if (!masked && dynamic_cast<RectMask*>(&component)) {
      if (auto* rect = object.GetComponent<RectTransform>()) {
        painter_->PushClip(rect->ScreenRect());
        masked = true;
      }
    }
  }
  for (std::size_t i = 0; i < object.childCount(); ++i) DrawObject(object.GetChild(i), alpha);
  // Popped only after the children, so the clip covers the whole subtree and is gone before the
  // next sibling draws.
  if (masked) painter_->PopClip();
}

Graphic* UiSystem::Raycast(Vector2 screen) {
  Graphic* best = nullptr;
  for (Canvas* canvas : Canvases()) RaycastObject(canvas->gameObject(), screen, best);
  return best;
}

// Walks in the order DrawObject draws and overwrites best at each hit, so the last hit is the
// topmost. Groups and masks are checked before the object's own graphics, and either one can rule
// out the whole subtree. Alpha is not looked at.
void UiSystem::RaycastObject(GameObject& object, Vector2 screen, Graphic*& best) {
  if (!object.activeInHierarchy()) return;
  for (std::size_t i = 0; i < object.componentCount(); ++i) {
    Component& component = object.GetComponentAt(i);
    if (!component.isActiveAndEnabled()) continue;
    if (auto* group = dynamic_cast<CanvasGroup*>(&component); group && !group->blocksRaycasts) return;
    if (dynamic_cast<RectMask*>(&component)) {
      auto* rect = object.GetComponent<RectTransform>();
      if (rect && !rect->ContainsScreenPoint(screen)) return;
    }
  }
  for (std::size_t i = 0; i < object.componentCount(); ++i) {
    Component& component = object.GetComponentAt(i);
    if (!component.isActiveAndEnabled()) continue;
    if (auto* graphic = dynamic_cast<Graphic*>(&component); graphic && graphic->raycastTarget &&
                                                             graphic->Raycast(screen))
      best = graphic;
  }
  for (std::size_t i = 0; i < object.childCount(); ++i) RaycastObject(object.GetChild(i), screen, best);
}

void UiSystem::ProcessInput() {
  // The queue is taken before the dispatcher is checked, so input that arrives while it is off is
  // not replayed when it comes back on.
  events_ = engine_.System<InputQueue>().Take();
  EventSystem* dispatcher = EventSystem::current();
  // While the dispatcher is off (or absent) no control reacts: this frame's input is dropped.
  if (!dispatcher || !dispatcher->isActiveAndEnabled()) return;
  dispatcher->Process(events_, *this);
}

} // namespace qb::ui
