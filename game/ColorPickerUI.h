// The brush palette: dragging over it picks the palette's pixel under the finger as the brush colour; the
// indicator and the swatch show the colour, and an overlay is shown while the palette is pressed or dragged. A tap
// without a drag changes nothing.
#pragma once

#include "engine/core/Component.h"
#include "engine/core/GameObject.h"
#include "engine/core/Handle.h"
#include "engine/render/Image.h"
#include "engine/ui/Image.h"
#include "engine/ui/PointerHandlers.h"
#include "engine/ui/RectTransform.h"
#include "game/ColorManager.h"

namespace qb {

class ColorPickerUI : public Component, public ui::IPointerDownHandler, public ui::IPointerUpHandler,
                      public ui::IDragHandler {
public:
  ColorManager* colorManager = &ColorManager::Instance();
  Handle<GameObject> colorPickerCanvas;
  Handle<ui::RectTransform> colorPickArea;
  Handle<ui::Image> colorPicker;
  Handle<ui::Image> colorPresenter;
  // The palette's pixels (what is sampled) and a margin of them that is never sampled.
  qb::Image colorPallet;
  int boundaryPixelSize = 2;
  bool isDragging = false;
  bool isPressing = false;

  // The palette the game uses: hues across, from white through the pure hue to black downwards, a grey ramp in
  // the first columns.
  static qb::Image MakePalette(int width, int height);

  void OnPointerDown(const ui::PointerEventData& event) override;
  void OnPointerUp(const ui::PointerEventData& event) override;
  void OnBeginDrag(const ui::PointerEventData& event) override;
  void OnDrag(const ui::PointerEventData& event) override;
  void OnEndDrag(const ui::PointerEventData& event) override;

protected:
  void OnEnable() override;

private:
  void RefreshOverlay();
};

} // namespace qb
