/*
 * Builds an item's icon by painting it on a fresh set of layers and composing a cut-out of the
 * figure. MakeAvatarIcon stores the steps in a picture, so they run when its pixels are first
 * wanted: frame the part, paint the item, compose. Framing must come first, because it hides all
 * layers and because the item may replace what the frame put there.
 */
#include "content/AvatarIcon.h"

namespace qb {

// The squares match the square icon, so nothing is stretched. Some reach past the figure, such as
// Cloth from x = -10 to 250; no layer lies out there, so Compose leaves it transparent.
RectF AvatarIconFrame(AvatarBodyPart part) {
  switch (part) {
  case AvatarBodyPart::Accessory: return {20, 0, 200, 200};
  case AvatarBodyPart::Hair:
  case AvatarBodyPart::Head: return {35, 20, 170, 170};
  case AvatarBodyPart::Mouth:
  case AvatarBodyPart::Eye: return {55, 55, 130, 130};
  case AvatarBodyPart::Body: return {15, 130, 210, 210};
  case AvatarBodyPart::Cloth: return {-10, 145, 260, 260};
  case AvatarBodyPart::Pants: return {30, 225, 180, 180};
  case AvatarBodyPart::Socks:
  case AvatarBodyPart::Shoes: return {50, 290, 140, 140};
  }
  return {0, 0, avatar_art::kFigureWidth, avatar_art::kFigureHeight};
}

const AvatarPicturePtr& PlainLowerBodyPicture() {
  static const AvatarPicturePtr legs = std::make_shared<AvatarPicture>(avatar_art::DrawPlainLowerBody);
  return legs;
}

// A head or Cloth item gets no frame, as it fills the head or lower-body layer itself.
void FrameAvatarPart(AvatarLayers& layers, AvatarBodyPart part, const AvatarPicturePtr& head) {
  layers.HideAll();
  switch (part) {
  case AvatarBodyPart::Accessory:
  case AvatarBodyPart::Hair:
  case AvatarBodyPart::Mouth:
  case AvatarBodyPart::Eye:
  case AvatarBodyPart::Body:
    if (head) layers.Show(AvatarLayer::Head, head);
    break;
  case AvatarBodyPart::Pants:
  case AvatarBodyPart::Socks:
  case AvatarBodyPart::Shoes: layers.Show(AvatarLayer::LowerBody, PlainLowerBodyPicture()); break;
  case AvatarBodyPart::Head:
  case AvatarBodyPart::Cloth: break;
  }
}

// Garments go through AssignCloth because their layer depends on their link, not just on their
// part. With null pants, a garment linked to the lower body is shown without any.
void PaintAvatarItem(AvatarLayers& layers, const AvatarData& item) {
  if (item.bodyPart == AvatarBodyPart::Body || item.bodyPart == AvatarBodyPart::Cloth)
    layers.AssignCloth(item, nullptr);
  else
    layers.AssignSprite(item, AvatarLayerOf(item.bodyPart));
}

// Item and head are captured by value, so the icon can still be drawn after the caller's item is
// gone. The Icon kind keeps the texture at the full 160 x 160 pixels instead of halving it.
AvatarPicturePtr MakeAvatarIcon(const AvatarData& item, AvatarPicturePtr head) {
  return std::make_shared<AvatarPicture>([item, head = std::move(head)] {
    AvatarLayers layers;
    FrameAvatarPart(layers, item.bodyPart, head);
    PaintAvatarItem(layers, item);
    return layers.Compose(AvatarIconFrame(item.bodyPart), kAvatarIconSize, kAvatarIconSize);
  }, AvatarPictureKind::Icon);
}

} // namespace qb
