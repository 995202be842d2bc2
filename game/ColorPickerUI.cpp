// The brush palette.
#include "game/ColorPickerUI.h"

#include "engine/core/Engine.h"
#include "engine/core/GameObject.h"
#include "engine/ui/UiPainter.h"
#include "engine/ui/UiSystem.h"
#include "engine/ui/Shadow.h"

#include <algorithm>
#include <cmath>

namespace qb {

// Builds the palette image and turns pointer events into a brush colour. Press and drag events set
// two flags that decide whether the overlay shows, while OnDrag alone samples a pixel, stores it
// in the shared ColorManager and repaints the indicator and swatch. OnEnable creates the picture
// from the same pixels that are sampled, so colorPallet must be filled before then.
qb::Image ColorPickerUI::MakePalette(int width, int height) {
  qb::Image palette(width, height, {255, 255, 255, 255});
  const int greyColumns = std::max(1, width / 12);
  for (int y = 0; y < height; ++y) {
    const float v = height > 1 ? static_cast<float>(y) / static_cast<float>(height - 1) : 0.0f; // 0 top, 1 bottom
    for (int x = 0; x < width; ++x) {
      Color c;
      if (x < greyColumns) {
        c = {1 - v, 1 - v, 1 - v, 1};
      } else {
        // Hue runs from 0 to just under 6, one unit per colour sector. At width 120 there are 10
        // grey columns, so x = 65 gives 55 / 110 * 6 = 3: sector 3, f = 0, pure cyan.
        const float hue = static_cast<float>(x - greyColumns) / static_cast<float>(std::max(1, width - greyColumns)) * 6;
        const float f = hue - std::floor(hue);
        const int sector = static_cast<int>(hue) % 6;
        const float rising = f, falling = 1 - f;
        const float rgb[6][3] = {{1, rising, 0}, {falling, 1, 0}, {0, 1, rising},
                                 {0, falling, 1}, {rising, 0, 1}, {1, 0, falling}};
        c = {rgb[sector][0], rgb[sector][1], rgb[sector][2], 1};
        // Upper half: from white to the hue; lower half: from the hue to black.
        if (v < 0.5f) {
          // At v = 0.25, t is 0.5 and pure red becomes {1, 0.5, 0.5}; at v = 0.75 the other branch
          // gives {0.5, 0, 0}.
          const float t = v * 2;
          c = {1 + (c.r - 1) * t, 1 + (c.g - 1) * t, 1 + (c.b - 1) * t, 1};
        } else {
          const float t = (1 - v) * 2;
          c = {c.r * t, c.g * t, c.b * t, 1};
        }
      }
      palette.SetPixel(x, y, c.ToRgba8());
    }
  }
  return palette;
}

void ColorPickerUI::RefreshOverlay() {
  // Either flag keeps the overlay up, so the order in which release and end of drag arrive doesn't
  // matter.
  if (GameObject* overlay = colorPickerCanvas.Get()) overlay->SetActive(isDragging || isPressing);
  if (ui::Image* indicator = colorPicker.Get()) indicator->color = colorManager->StoredColor();
}

void ColorPickerUI::OnPointerDown(const ui::PointerEventData&) {
  isPressing = true;
  RefreshOverlay();
}

void ColorPickerUI::OnPointerUp(const ui::PointerEventData&) {
  isPressing = false;
  RefreshOverlay();
}

void ColorPickerUI::OnBeginDrag(const ui::PointerEventData&) {
  isDragging = true;
  RefreshOverlay();
}

void ColorPickerUI::OnEndDrag(const ui::PointerEventData&) {
  isDragging = false;
  RefreshOverlay();
}

void ColorPickerUI::OnDrag(const ui::PointerEventData& event) {
  ui::RectTransform* area = colorPickArea.Get();
  if (!area || colorPallet.Width() <= 0 || colorPallet.Height() <= 0) return;
  const Vector2 size = area->size();
  // The divisions below need a non-zero size.
  if (size.x <= 0 || size.y <= 0) return;
  // The point from the area's centre, y up, normalised to -1 ... 1.
  const Vector2 p = area->ScreenToRectPoint(event.position);
  const float nx = (p.x - size.x / 2) / (size.x / 2);
  const float ny = (size.y / 2 - p.y) / (size.y / 2);
  const float u = std::clamp(nx, -1.0f, 1.0f) * 0.5f + 0.5f;
  const float v = std::clamp(ny, -1.0f, 1.0f) * 0.5f + 0.5f;
  const int b = boundaryPixelSize;
  const int w = colorPallet.Width();
  const int h = colorPallet.Height();
  // With w = 100 and b = 2, u = 0 gives 2 and u = 1 gives 98, clamped to 97. The inner max keeps
  // the clamp's upper bound from falling below its lower one on a palette narrower than its
  // margins.
  const int px = std::clamp(b + static_cast<int>(u * static_cast<float>(w - 2 * b)), b, std::max(b, w - b - 1));
  const int py = std::clamp(b + static_cast<int>(v * static_cast<float>(h - 2 * b)), b, std::max(b, h - b - 1));
  // Pixel rows run top-down; v runs bottom-up.
  const Color picked = Color::FromRgba8(colorPallet.GetPixel(std::min(px, w - 1), std::min(h - 1 - py, h - 1)));
  colorManager->SetColor(picked);
  if (ui::Image* indicator = colorPicker.Get()) {
    indicator->color = picked;
    if (auto* shadow = indicator->gameObject().GetComponent<ui::Shadow>()) shadow->effectColor = {picked.r, picked.g, picked.b, 0.5f};
  }
  if (ui::Image* swatch = colorPresenter.Get()) swatch->color = picked;
}

void ColorPickerUI::OnEnable() {
  // The palette's picture, made once from its pixels on the image of this object.
  ui::Image* image = gameObject().GetComponent<ui::Image>();
  // An image that already has a sprite keeps it, so enabling again makes no second texture.
  if (image && !image->activeSprite() && colorPallet.Width() > 0) {
    if (ui::UiPainter* painter = Engine::Current().System<ui::UiSystem>().painter())
      image->sprite = Sprite{painter->Device().CreateTexture(colorPallet), {}, {}};
  }
  if (ui::Image* swatch = colorPresenter.Get()) swatch->color = colorManager->CurrentColor();
}

} // namespace qb
