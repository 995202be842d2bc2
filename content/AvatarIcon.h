// The shop icon of an item: the item painted as the avatar paints it, over what frames it (a head under face parts
// and accessories; bare legs under lower garments and shoes), cut to the figure's part around it. Made on first use.
#pragma once

#include "content/AvatarData.h"
#include "content/AvatarLayers.h"

namespace qb {

inline constexpr int kAvatarIconSize = 160;

// The figure's square (figure units) an icon of the part shows.
RectF AvatarIconFrame(AvatarBodyPart part);
// Hides every layer, then shows what frames the part: `head` (may be null) and the bare legs.
void FrameAvatarPart(AvatarLayers& layers, AvatarBodyPart part, const AvatarPicturePtr& head);
// Paints one item of any part on framed layers, as the avatar would wear it.
void PaintAvatarItem(AvatarLayers& layers, const AvatarData& item);
// The item's icon: FrameAvatarPart, PaintAvatarItem, composed at kAvatarIconSize.
AvatarPicturePtr MakeAvatarIcon(const AvatarData& item, AvatarPicturePtr head);

// The bare legs, shared by every icon that needs them.
const AvatarPicturePtr& PlainLowerBodyPicture();

} // namespace qb
