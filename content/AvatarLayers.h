// What a painted avatar shows: for each of the thirteen layers, the picture on it and whether it is shown. The
// painting rules live here, apart from any widget, so the avatar view, the item icons and the icon tool paint
// alike: an item paints its picture on its layer and its pair picture on the linked layer; a body garment linked
// to the lower body shows the pants under it, any other garment covers the lower body alone.
#pragma once

#include "content/AvatarArt.h"
#include "content/AvatarData.h"
#include "room/wire/AvatarRepresent.h"

#include <array>

namespace qb {

class AvatarLayers {
public:
  struct Layer {
    AvatarPicturePtr picture;
    bool shown = false;
  };

  const Layer& operator[](AvatarLayer layer) const { return layers_[static_cast<std::size_t>(layer)]; }

  void Show(AvatarLayer layer, AvatarPicturePtr picture);
  void Hide(AvatarLayer layer);
  void HideAll();

  // The item's picture on `part`, shown; its pair picture on the hair background or the lower body when linked.
  void AssignSprite(const AvatarData& item, AvatarLayer part);
  // AssignSprite for a catalogue item; an id the live catalogue lacks (or 0) hides `part`.
  void NormalPartAssignSprite(std::int32_t id, AvatarLayer part);
  // Paints a garment worn in the cloth slot, with the pants under it when it is a body garment linked to the lower
  // body; `pants` may be null.
  void AssignCloth(const AvatarData& cloth, const AvatarData* pants);
  // Paints a whole look from the live catalogue. The background and the frame are left as they are.
  void Paint(const AvatarRepresent& represent);

  // The shown layers composed back to front over transparency: the part `frame` of the figure (figure units) as
  // a width x height picture, sampled 2 x 2 a pixel.
  Image Compose(const RectF& frame, int width, int height) const;

private:
  std::array<Layer, kAvatarLayerCount> layers_{};
};

// The layer an item of a body part paints on (Cloth items paint the lower body).
AvatarLayer AvatarLayerOf(AvatarBodyPart part);

} // namespace qb
