// The painted avatar: thirteen stacked images (back to front: background, hair background, lower body, socks,
// shoes, pants, body, head, mouth, eyes, hair, accessory, frame) on a root panel, a grey mode and a city label.
// Views that show a player embed one with AvatarUI::Create in any rect (room cells, seats, replay steps, cards):
//
//   AvatarUI& avatar = AvatarUI::Create(cell, "Avatar", {0.5f, 0.5f}, {0, 0}, {240, 400}, profileText);
//   avatar.Setup(AvatarRepresent(newText)); // later changes
//
// The figure keeps its 3:5 shape, centred in the rect. Pictures come from the live catalogue (AvatarStorage);
// items it lacks leave their slot hidden.
#pragma once

#include "content/AvatarLayers.h"
#include "room/wire/AvatarRepresent.h"
#include "engine/core/Component.h"
#include "engine/core/Vector2.h"

#include <array>
#include <string>
#include <string_view>

namespace qb {

class GameObject;
class Material;
namespace ui {
class Image;
class Label;
class RectTransform;
} // namespace ui

class AvatarUI : public Component {
public:
  // Builds an avatar in `parent`, its rect anchored at `anchor` with its centre at `position`, of `size`.
  static AvatarUI& Create(GameObject& parent, std::string name, Vector2 anchor, Vector2 position, Vector2 size);
  static AvatarUI& Create(GameObject& parent, std::string name, Vector2 anchor, Vector2 position, Vector2 size,
                          const AvatarRepresent& represent);
  // From another player's avatar text (room profile, presence card); unreadable text paints an empty figure.
  static AvatarUI& Create(GameObject& parent, std::string name, Vector2 anchor, Vector2 position, Vector2 size,
                          std::string_view avatarText);

  Vector2 posOffsetMale;
  Vector2 posOffsetFemale;
  ui::RectTransform* root = nullptr;
  std::array<ui::Image*, kAvatarLayerCount> images{};
  const Material* grayscaleMaterial = nullptr;
  ui::Label* tx_city = nullptr;

  ui::Image& image(AvatarLayer layer) { return *images[static_cast<std::size_t>(layer)]; }
  const AvatarLayers& layers() const { return layers_; }

  void Setup(const AvatarRepresent& represent);
  void SetGrayscale(bool on);
  bool IsGrayscale() const;
  void SetCity(std::string_view city);

  void AssignSprite(const AvatarData& avatarData, AvatarLayer part);
  void NormalPartAssignSprite(std::int32_t id, AvatarLayer part);
  // `sp2` on the lower body, shown.
  void ShowLowBody(AvatarPicturePtr sp2);
  // The first catalogue item of that part and sex, painted on the head image.
  void ShowPart(AvatarBodyPart part, bool isMale);
  // Paints a random look of the requested sex.
  void TestAppearance(bool isMale);

  void OnEnable() override;

private:
  // Puts the layer state on the images: shown pictures get their sprite, hidden ones are switched off. While the
  // avatar is not shown this waits for OnEnable, so hidden avatars draw no pictures.
  void Apply();

  AvatarLayers layers_;
  bool pending_ = false;
};

} // namespace qb
