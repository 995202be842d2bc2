/*
 * Builds the stack of images that make up an avatar and keeps them in step with a separate layer
 * state. Setup and the other painting methods change layers_ first and then call Apply, which
 * carries the state over to the images. While the component is not active and enabled, Apply only
 * notes that work is pending, and OnEnable catches up. Grey mode lives in the images' material and
 * not in the layer state, so repainting does not disturb it.
 */
#include "content/AvatarUI.h"

#include "content/AvatarStorage.h"
#include "engine/core/Engine.h"
#include "engine/core/GameObject.h"
#include "engine/render/Material.h"
#include "engine/ui/Image.h"
#include "engine/ui/Label.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/Theme.h"
#include "engine/ui/UiFactory.h"
#include "engine/ui/UiPainter.h"
#include "engine/ui/UiSystem.h"

#include <algorithm>

namespace qb {

using namespace qb::ui;

namespace {

const AvatarPicturePtr& FramePicture() {
  // Created on first use and shared by all avatars.
  static const AvatarPicturePtr frame = std::make_shared<AvatarPicture>(avatar_art::DrawFrame);
  return frame;
}

// Null while the UI system has no painter; Apply then has no sprites to show.
RenderDevice* CurrentDevice() {
  UiPainter* painter = Engine::Current().System<UiSystem>().painter();
  return painter ? &painter->Device() : nullptr;
}

} // namespace

AvatarUI& AvatarUI::Create(GameObject& parent, std::string name, Vector2 anchor, Vector2 position, Vector2 size) {
  GameObject& object = UiFactory::CreateObject(parent, std::move(name), anchor, position, size);
  AvatarUI& avatar = object.AddComponent<AvatarUI>();
  // The figure keeps its shape, as large as the rect allows above the city label's strip.
  const float strip = size.y * 0.1f;
  // For a 240 by 400 rect the strip is 40, leaving 360 in height. At 3:5 that height allows a
  // width of 216, less than 240, so the figure becomes 216 by 360. Raising its centre by half the
  // strip, 20, makes it fill the rect from 40 above the bottom up to the top.
  const float scale = std::min(size.x / avatar_art::kFigureWidth, (size.y - strip) / avatar_art::kFigureHeight);
  GameObject& rootObject =
      UiFactory::CreateObject(object, "Root", {0.5f, 0.5f}, {0, strip / 2},
                              {avatar_art::kFigureWidth * scale, avatar_art::kFigureHeight * scale});
  avatar.root = &UiFactory::Rect(rootObject);
  avatar.posOffsetMale = {0, strip / 2};
  // The female figure sits 4 figure units lower; multiplying by scale keeps that shift in
  // proportion at any size.
  avatar.posOffsetFemale = {0, strip / 2 - 4 * scale};
  avatar.grayscaleMaterial = &Material::Grey();
  for (int i = 0; i < kAvatarLayerCount; ++i) {
    const auto layer = static_cast<AvatarLayer>(i);
    GameObject& child = rootObject.CreateChild(std::string(avatar_art::LayerName(layer)));
    RectTransform& rect = child.AddComponent<RectTransform>();
    const RectF r = avatar_art::LayerRect(layer);
    // Figure units run y down; anchors run y up.
    rect.SetAnchors({r.x / avatar_art::kFigureWidth, 1 - r.Bottom() / avatar_art::kFigureHeight},
                    {r.Right() / avatar_art::kFigureWidth, 1 - r.y / avatar_art::kFigureHeight});
    // With no size of its own beyond the anchors, each layer spans exactly its share of the root.
    rect.SetSizeDelta({0, 0});
    ui::Image& image = child.AddComponent<ui::Image>();
    image.raycastTarget = false;
    avatar.images[static_cast<std::size_t>(i)] = &image;
    // Picture layers start switched off, so none shows as a flat rectangle before Apply has given
    // it a sprite.
    if (layer != AvatarLayer::Background && layer != AvatarLayer::Frame) image.SetEnabled(false);
  }
  ui::Image& background = avatar.image(AvatarLayer::Background);
  background.color = theme::kSurfaceSunken;
  background.cornerRadius = 24 * scale;
  // Goes through the layer state rather than straight to the image, because Apply overwrites
  // sprite and enabled flag from that state.
  avatar.layers_.Show(AvatarLayer::Frame, FramePicture());

  GameObject& city = UiFactory::CreateObject(object, "City", {0.5f, 0}, {0, strip / 2}, {size.x, strip});
  avatar.tx_city = &UiFactory::CreateLabel(city, "Text", "", std::max(12.0f, strip * 0.7f), theme::kInkMuted);
  avatar.Apply();
  return avatar;
}

AvatarUI& AvatarUI::Create(GameObject& parent, std::string name, Vector2 anchor, Vector2 position, Vector2 size,
                           const AvatarRepresent& represent) {
  AvatarUI& avatar = Create(parent, std::move(name), anchor, position, size);
  avatar.Setup(represent);
  return avatar;
}

AvatarUI& AvatarUI::Create(GameObject& parent, std::string name, Vector2 anchor, Vector2 position, Vector2 size,
                           std::string_view avatarText) {
  return Create(parent, std::move(name), anchor, position, size, AvatarRepresent(avatarText));
}

void AvatarUI::OnEnable() {
  if (pending_) Apply();
}

void AvatarUI::Apply() {
  // Recomputed on every call, so the call from OnEnable clears the flag once the images are
  // painted. Several changes made while hidden cost a single repaint.
  pending_ = !isActiveAndEnabled();
  if (pending_) return;
  RenderDevice* device = CurrentDevice();
  for (int i = 0; i < kAvatarLayerCount; ++i) {
    const auto layer = static_cast<AvatarLayer>(i);
    if (layer == AvatarLayer::Background) continue; // a flat panel of its own, never painted
    ui::Image& target = image(layer);
    const AvatarLayers::Layer& state = layers_[layer];
    Sprite sprite;
    // Without a device the sprite stays empty, which switches the image off below until a later
    // Apply.
    if (state.shown && state.picture && device) sprite = state.picture->GetSprite(*device);
    target.sprite = sprite;
    // Without a texture an image would draw a flat rectangle, so a picture not yet on a device stays off.
    target.SetEnabled(state.shown && sprite.texture);
  }
}

void AvatarUI::Setup(const AvatarRepresent& represent) {
  layers_.Paint(represent);
  Apply();
  // The offset is set even when Apply has postponed the painting, since moving the root needs no
  // device.
  if (root) root->SetAnchoredPosition(represent.sex == AvatarSex::Male ? posOffsetMale : posOffsetFemale);
}

bool AvatarUI::IsGrayscale() const {
  // The background stands for all layers: SetGrayscale gives every image the same material, so no
  // separate flag is needed.
  const ui::Image* background = images[static_cast<std::size_t>(AvatarLayer::Background)];
  return background && grayscaleMaterial && background->material == grayscaleMaterial;
}

void AvatarUI::SetGrayscale(bool on) {
  if (on == IsGrayscale()) return;
  for (ui::Image* image : images)
    if (image) image->material = on ? grayscaleMaterial : nullptr;
}

void AvatarUI::SetCity(std::string_view city) {
  if (tx_city) tx_city->SetText(city);
}

void AvatarUI::AssignSprite(const AvatarData& avatarData, AvatarLayer part) {
  layers_.AssignSprite(avatarData, part);
  Apply();
}

void AvatarUI::NormalPartAssignSprite(std::int32_t id, AvatarLayer part) {
  layers_.NormalPartAssignSprite(id, part);
  Apply();
}

void AvatarUI::ShowLowBody(AvatarPicturePtr sp2) {
  layers_.Show(AvatarLayer::LowerBody, std::move(sp2));
  Apply();
}

void AvatarUI::ShowPart(AvatarBodyPart part, bool isMale) {
  const auto items = AvatarStorage::GetPartArray(part, isMale);
  // Without any item of that part and sex the avatar stays as it was.
  if (!items.empty()) AssignSprite(*items.front().second, AvatarLayer::Head);
}

void AvatarUI::TestAppearance(bool isMale) {
  AvatarRepresent look = AvatarStorage::RandomGenerate(isMale);
  // Must be set before Setup, which picks the root's offset by it; RandomGenerate does not fill it
  // in.
  look.sex = isMale ? AvatarSex::Male : AvatarSex::Female;
  Setup(look);
}

} // namespace qb
