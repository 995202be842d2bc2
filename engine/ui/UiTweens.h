// Tweens of user-interface properties, on top of the engine's tween manager: fades of panel groups and graphics,
// colours, anchored and local positions. Each tween is tied to its target and dies with it, e.g.
// `DOFade(group, 0, 0.25f).OnComplete(...)`. The default ease is OutQuad.
#pragma once

#include "engine/core/Vector2.h"
#include "engine/core/Vector3.h"
#include "engine/render/Color.h"
#include "engine/tween/Ease.h"
#include "engine/tween/Tween.h"

namespace qb {
class GameObject;
}

namespace qb::ui {

class CanvasGroup;
class Graphic;
class RectTransform;

Tween DOFade(CanvasGroup& group, float alpha, float duration, Ease ease = Ease::OutQuad);
Tween DOFade(Graphic& graphic, float alpha, float duration, Ease ease = Ease::OutQuad);
Tween DOColor(Graphic& graphic, Color color, float duration, Ease ease = Ease::OutQuad);
Tween DOAnchorPos(RectTransform& rect, Vector2 position, float duration, Ease ease = Ease::OutQuad);
Tween DOAnchorPosX(RectTransform& rect, float x, float duration, Ease ease = Ease::OutQuad);
Tween DOAnchorPosY(RectTransform& rect, float y, float duration, Ease ease = Ease::OutQuad);
Tween DOLocalMove(GameObject& object, Vector3 position, float duration, Ease ease = Ease::OutQuad);
Tween DOLocalMoveY(GameObject& object, float y, float duration, Ease ease = Ease::OutQuad);

} // namespace qb::ui
