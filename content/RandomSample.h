// The random face shown in replays: a body, a face, a hair and a kit picture over a coloured background, drawn
// from RandomFaceStorage. GenerateCharacter(seed) borrows the shared random generator (its state saved, seeded,
// restored), so one seed draws the same face on every machine and the generator's other users see no change.
#pragma once

#include "content/AvatarPicture.h"
#include "engine/core/Component.h"
#include "engine/core/Vector2.h"
#include "engine/render/Color.h"

#include <cstdint>
#include <string>
#include <vector>

namespace qb {

class GameObject;
namespace ui {
class Image;
}

struct RandomFaceStorage {
  std::vector<AvatarPicturePtr> body;
  std::vector<AvatarPicturePtr> face;
  std::vector<AvatarPicturePtr> hair;
  std::vector<AvatarPicturePtr> kit;
  std::vector<Color> background;

  // The stand-in set drawn by the avatar art generator.
  static const RandomFaceStorage& Default();
};

class RandomSample : public Component {
public:
  // A face view in `parent`, like AvatarUI::Create; it starts empty.
  static RandomSample& Create(GameObject& parent, std::string name, Vector2 anchor, Vector2 position, Vector2 size);

  ui::Image* cbody = nullptr;
  ui::Image* cface = nullptr;
  ui::Image* chair = nullptr;
  ui::Image* ckit = nullptr;
  ui::Image* background = nullptr;
  const RandomFaceStorage* faceData = &RandomFaceStorage::Default();

  // The indexes last drawn into each array (-1 when empty).
  struct Draw {
    int body = -1;
    int face = -1;
    int hair = -1;
    int kit = -1;
    int background = -1;
    friend bool operator==(const Draw&, const Draw&) = default;
  };
  const Draw& drawn() const { return drawn_; }

  void GenerateCharacter(std::int32_t seed);
  void RandomizeCharacter();
  void Empty();

private:
  Draw drawn_;
};

} // namespace qb
