// User-interface tweens over the engine's property tweens.
#include "engine/ui/UiTweens.h"

#include "engine/core/Engine.h"
#include "engine/core/GameObject.h"
#include "engine/tween/Tweens.h"
#include "engine/ui/CanvasGroup.h"
#include "engine/ui/Graphic.h"
#include "engine/ui/RectTransform.h"


namespace qb::ui {

namespace {

// The engine's property tween with this layer's ease; the target outlives the getter and setter, since a tween
// whose target is gone is dropped before it runs again.
template <class T> Tween Make(Object& target, T end, float duration, Ease ease, tween::Getter<T> get,
                              tween::Setter<T> set) {
  // The reference to the target is what ties the tween's life to it; the getter and setter hold
  // only a raw pointer and rely on that.
  Tween tween = tween::To<T>(ObjectRef(&target), std::move(get), std::move(set), end, duration);
  tween.SetEase(ease);
  return tween;
}

} // namespace

// Fades a whole subtree, since UiSystem::DrawObject multiplies the group's alpha into everything
// below it. The value is stored as it comes and clamped to 0 ... 1 only when drawn.
Tween DOFade(CanvasGroup& group, float alpha, float duration, Ease ease) {
  CanvasGroup* g = &group;
  return Make(group, alpha, duration, ease, [g] { return g->alpha; }, [g](float v) { g->alpha = v; });
}

// Touches only the alpha of this one graphic, so its red, green and blue can be changed meanwhile.
Tween DOFade(Graphic& graphic, float alpha, float duration, Ease ease) {
  Graphic* g = &graphic;
  return Make(graphic, alpha, duration, ease, [g] { return g->color.a; }, [g](float v) { g->color.a = v; });
}

// Writes all four channels, alpha included, so running it together with DOFade on the same graphic
// makes the two overwrite each other's alpha.
Tween DOColor(Graphic& graphic, Color color, float duration, Ease ease) {
  Graphic* g = &graphic;
  return Make(graphic, color, duration, ease, [g] { return g->color; }, [g](Color v) { g->color = v; });
}

Tween DOAnchorPos(RectTransform& rect, Vector2 position, float duration, Ease ease) {
  RectTransform* r = &rect;
  return Make(rect, position, duration, ease, [r] { return r->anchoredPosition(); },
              [r](Vector2 v) { r->SetAnchoredPosition(v); });
}

// The setter reads the current y at each step instead of keeping the starting one, so an X and a Y
// tween can run on the same rect at once. DOAnchorPos writes both axes and would compete with
// either.
Tween DOAnchorPosX(RectTransform& rect, float x, float duration, Ease ease) {
  RectTransform* r = &rect;
  return Make(rect, x, duration, ease, [r] { return r->anchoredPosition().x; },
              [r](float v) { r->SetAnchoredPosition({v, r->anchoredPosition().y}); });
}

Tween DOAnchorPosY(RectTransform& rect, float y, float duration, Ease ease) {
  RectTransform* r = &rect;
  return Make(rect, y, duration, ease, [r] { return r->anchoredPosition().y; },
              [r](float v) { r->SetAnchoredPosition({r->anchoredPosition().x, v}); });
}

Tween DOLocalMove(GameObject& object, Vector3 position, float duration, Ease ease) {
  GameObject* o = &object;
  return Make(object, position, duration, ease, [o] { return o->localPosition(); },
              [o](Vector3 v) { o->SetLocalPosition(v); });
}

// Reads the position afresh at each step and replaces only y, so x and z may be moved by other
// code while this runs.
Tween DOLocalMoveY(GameObject& object, float y, float duration, Ease ease) {
  GameObject* o = &object;
  return Make(object, y, duration, ease, [o] { return o->localPosition().y; }, [o](float v) {
    Vector3 p = o->localPosition();
    p.y = v;
    o->SetLocalPosition(p);
  });
}

} // namespace qb::ui
