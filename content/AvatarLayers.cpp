/*
 * Keeps a picture and a shown flag for each layer, decides which layers an item fills, and
 * flattens the result into an image. Paint resolves a look's ids through AvatarStorage and sends
 * garments to AssignCloth and the other parts to NormalPartAssignSprite; both end in AssignSprite
 * and Show. Layers hold state between calls, so a layer that nobody hides or replaces keeps
 * showing its last picture. Compose reads that state without changing it.
 */
#include "content/AvatarLayers.h"

#include "content/AvatarStorage.h"

#include <algorithm>
#include <cmath>

namespace qb {

AvatarLayer AvatarLayerOf(AvatarBodyPart part) {
  switch (part) {
  case AvatarBodyPart::Accessory: return AvatarLayer::Accessory;
  case AvatarBodyPart::Hair: return AvatarLayer::Hair;
  case AvatarBodyPart::Head: return AvatarLayer::Head;
  case AvatarBodyPart::Mouth: return AvatarLayer::Mouth;
  case AvatarBodyPart::Eye: return AvatarLayer::Eyes;
  case AvatarBodyPart::Body: return AvatarLayer::Body;
  case AvatarBodyPart::Pants: return AvatarLayer::Pants;
  case AvatarBodyPart::Socks: return AvatarLayer::Socks;
  case AvatarBodyPart::Shoes: return AvatarLayer::Shoes;
  case AvatarBodyPart::Cloth: return AvatarLayer::LowerBody;
  }
  return AvatarLayer::LowerBody;
}

// A null picture may be shown; Compose skips it.
void AvatarLayers::Show(AvatarLayer layer, AvatarPicturePtr picture) {
  Layer& l = layers_[static_cast<std::size_t>(layer)];
  l.picture = std::move(picture);
  l.shown = true;
}

// The picture stays in place, still referenced, until another Show replaces it.
void AvatarLayers::Hide(AvatarLayer layer) { layers_[static_cast<std::size_t>(layer)].shown = false; }

void AvatarLayers::HideAll() {
  for (Layer& layer : layers_) layer.shown = false;
}

// An unlinked item leaves the hair background and lower body untouched, so a caller that reuses
// layers must hide those two first, or the previous item's pair picture remains.
void AvatarLayers::AssignSprite(const AvatarData& item, AvatarLayer part) {
  Show(part, item.sprite);
  switch (item.linkedBodyPart) {
  case AvatarBodyLinkPart::None: break;
  case AvatarBodyLinkPart::HairBackground: Show(AvatarLayer::HairBackground, item.pairSprite); break;
  case AvatarBodyLinkPart::LowerBody: Show(AvatarLayer::LowerBody, item.pairSprite); break;
  }
}

void AvatarLayers::NormalPartAssignSprite(std::int32_t id, AvatarLayer part) {
  if (const AvatarData* item = AvatarStorage::TryGetSprite(id))
    AssignSprite(*item, part);
  else
    Hide(part);
}

// The else branch leaves the Body and Pants layers alone, so pants appear only with a linked body
// garment.
void AvatarLayers::AssignCloth(const AvatarData& cloth, const AvatarData* pants) {
  if (cloth.bodyPart == AvatarBodyPart::Body && cloth.linkedBodyPart == AvatarBodyLinkPart::LowerBody) {
    AssignSprite(cloth, AvatarLayer::Body);
    if (pants) AssignSprite(*pants, AvatarLayer::Pants);
  } else {
    AssignSprite(cloth, AvatarLayer::LowerBody);
  }
}

void AvatarLayers::Paint(const AvatarRepresent& r) {
  // These four layers are not reliably reset below: two are filled through links, and Body and
  // Pants only by AssignCloth. Without this, changing from long hair with a back picture to hair
  // without one would keep the old back. It must precede all assignments, which may show these
  // layers again.
  Hide(AvatarLayer::HairBackground);
  Hide(AvatarLayer::LowerBody);
  Hide(AvatarLayer::Body);
  Hide(AvatarLayer::Pants);
  // Without a known garment the pants are not painted either, even if pantsID is valid.
  if (const AvatarData* cloth = AvatarStorage::TryGetSprite(r.clothID))
    AssignCloth(*cloth, AvatarStorage::TryGetSprite(r.pantsID));
  NormalPartAssignSprite(r.accessoryID, AvatarLayer::Accessory);
  NormalPartAssignSprite(r.hairID, AvatarLayer::Hair);
  NormalPartAssignSprite(r.mouthID, AvatarLayer::Mouth);
  NormalPartAssignSprite(r.eyeID, AvatarLayer::Eyes);
  NormalPartAssignSprite(r.socksID, AvatarLayer::Socks);
  NormalPartAssignSprite(r.shoesID, AvatarLayer::Shoes);
  NormalPartAssignSprite(r.headID, AvatarLayer::Head);
}

Image AvatarLayers::Compose(const RectF& frame, int width, int height) const {
  Image out(width, height);
  if (out.Empty()) return out;
  // Figure units per output pixel: an accessory icon shows 200 units on 160 pixels, so 1.25.
  const float stepX = frame.width / static_cast<float>(width);
  const float stepY = frame.height / static_cast<float>(height);
  for (int y = 0; y < height; ++y) {
    for (int x = 0; x < width; ++x) {
      float r = 0, g = 0, b = 0, a = 0;
      for (int s = 0; s < 4; ++s) {
        // The four samples sit at 0.25 and 0.75 of the pixel, `s % 2` choosing the column and `s /
        // 2` the row. With frame.x = 20 and a step of 1.25, pixel 0 samples x = 20.3125 and
        // 20.9375.
        const float fx = frame.x + (static_cast<float>(x) + 0.25f + 0.5f * static_cast<float>(s % 2)) * stepX;
        const float fy = frame.y + (static_cast<float>(y) + 0.25f + 0.5f * static_cast<float>(s / 2)) * stepY;
        Color c = Color::Clear();
        // Index order is the enum's back-to-front order, so each later layer is laid over the
        // colour so far.
        for (std::size_t i = 0; i < layers_.size(); ++i) {
          const Layer& layer = layers_[i];
          if (!layer.shown || !layer.picture) continue;
          const Image& pixels = layer.picture->Pixels();
          if (pixels.Empty()) continue;
          const RectF rect = avatar_art::LayerRect(static_cast<AvatarLayer>(i));
          if (!rect.Contains({fx, fy})) continue;
          // The position within the layer is scaled to the image's own size and truncated to the
          // pixel it falls in, so a picture of any resolution fills its rectangle.
          const int px = static_cast<int>((fx - rect.x) / rect.width * static_cast<float>(pixels.Width()));
          const int py = static_cast<int>((fy - rect.y) / rect.height * static_cast<float>(pixels.Height()));
          c = avatar_art::Over(c, Color::FromRgba8(pixels.GetPixel(px, py)));
        }
        // Premultiplied sums, so transparent samples do not darken the edges.
        r += c.r * c.a;
        g += c.g * c.a;
        b += c.b * c.a;
        a += c.a;
      }
      // Colour is divided by the summed alpha, but alpha by all four samples: two opaque red and
      // two clear samples give full red at alpha 0.5.
      const Color mean = a > 0 ? Color{r / a, g / a, b / a, a / 4} : Color::Clear();
      out.SetPixel(x, y, mean.ToRgba8());
    }
  }
  return out;
}

} // namespace qb
