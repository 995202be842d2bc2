/*
 * Builds avatar pictures for the layers of a character and shows one random pick from each list on
 * a coloured panel. Create makes the panel and its four image layers, each placed by its share of
 * a common frame and hidden until it has a sprite. RandomizeCharacter draws an index per list from
 * the shared generator and passes it to Put, which turns the picture into a sprite through the
 * current painter. GenerateCharacter wraps the same path in a seed, and Empty takes the view back
 * to its blank look. The order of the draws and of the entries in the lists decides which
 * character a seed gives.
 */
#include "content/RandomSample.h"

#include "content/AvatarArt.h"
#include "content/AvatarLayers.h"
#include "engine/core/Engine.h"
#include "engine/core/GameObject.h"
#include "engine/core/Random.h"
#include "engine/ui/Image.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/Theme.h"
#include "engine/ui/UiFactory.h"
#include "engine/ui/UiPainter.h"
#include "engine/ui/UiSystem.h"

#include <algorithm>

namespace qb {

using namespace qb::ui;

namespace {

// The function captures the pointer `shape`, not its characters, so the text must outlive the
// picture; the callers here pass string literals.
AvatarPicturePtr Picture(AvatarLayer layer, const char* shape, Color color) {
  return std::make_shared<AvatarPicture>([=] { return avatar_art::Draw(layer, shape, color); });
}

// A face: a head with eyes and a mouth on it.
AvatarPicturePtr Face(const char* head, Color skin, const char* eyes, const char* mouth) {
  const AvatarPicturePtr h = Picture(AvatarLayer::Head, head, skin);
  const AvatarPicturePtr e = Picture(AvatarLayer::Eyes, eyes, theme::kInk);
  const AvatarPicturePtr m = Picture(AvatarLayer::Mouth, mouth, Color::FromHex(0xC2424FFF));
  // The three parts are captured as shared pointers, so they live as long as the face that is
  // composed from them.
  return std::make_shared<AvatarPicture>([h, e, m] {
    AvatarLayers layers;
    layers.Show(AvatarLayer::Head, h);
    layers.Show(AvatarLayer::Eyes, e);
    layers.Show(AvatarLayer::Mouth, m);
    // The eyes and mouth are composed inside the head's rectangle, the same one Layer uses to
    // place the face image, so the finished sprite fits its slot without an offset.
    const RectF r = avatar_art::LayerRect(AvatarLayer::Head);
    return layers.Compose(r, static_cast<int>(r.width) * avatar_art::kPixelsPerUnit,
                          static_cast<int>(r.height) * avatar_art::kPixelsPerUnit);
  });
}

// The face view frames the figure's upper part.
constexpr RectF kFaceFrame{20, 0, 200, 280};

ui::Image& Layer(GameObject& root, const char* name, AvatarLayer layer) {
  GameObject& child = root.CreateChild(name);
  RectTransform& rect = child.AddComponent<RectTransform>();
  const RectF r = avatar_art::LayerRect(layer);
  rect.SetAnchors({(r.x - kFaceFrame.x) / kFaceFrame.width, 1 - (r.Bottom() - kFaceFrame.y) / kFaceFrame.height},
                  {(r.Right() - kFaceFrame.x) / kFaceFrame.width, 1 - (r.y - kFaceFrame.y) / kFaceFrame.height});
  // With no size of its own the child fills exactly the anchored area, so it scales with the
  // panel.
  rect.SetSizeDelta({0, 0});
  ui::Image& image = child.AddComponent<ui::Image>();
  image.raycastTarget = false;
  image.SetEnabled(false);
  return image;
}

// An index of -1 or a missing painter leaves the sprite empty and disables the image, so an
// earlier picture does not linger. A non-negative index must come from a draw over the same
// vector, as only the lower bound is tested.
void Put(ui::Image* image, const std::vector<AvatarPicturePtr>& pictures, int index) {
  if (!image) return;
  UiPainter* painter = Engine::Current().System<UiSystem>().painter();
  Sprite sprite;
  if (index >= 0 && painter) sprite = pictures[static_cast<std::size_t>(index)]->GetSprite(painter->Device());
  image->sprite = sprite;
  image->SetEnabled(sprite.texture != nullptr);
}

// An empty list gives -1 without using up a random number, so emptying one list also shifts the
// later draws of the same seed.
template <class T> int DrawIndex(Random& random, const std::vector<T>& items) {
  return items.empty() ? -1 : random.Range(0, static_cast<int>(items.size()));
}

} // namespace

const RandomFaceStorage& RandomFaceStorage::Default() {
  // Built once, on the first call, and kept for the whole run, so the pointer each RandomSample
  // takes as its default faceData stays valid. Reordering entries changes what a seed shows.
  static const RandomFaceStorage storage = [] {
    RandomFaceStorage s;
    const Color skins[] = {Color::FromHex(0xF6CDA8FF), Color::FromHex(0xE8B48AFF), Color::FromHex(0xC98E63FF),
                           Color::FromHex(0xFBE0C8FF)};
    const char* heads[] = {"round", "oval", "wide", "round"};
    const char* eyes[] = {"round", "happy", "dot", "star"};
    const char* mouths[] = {"smile", "grin", "open", "line"};
    // A face is a fixed combination across the four arrays, not a free mix: i = 2 is the "wide"
    // head with the third skin, "dot" eyes and an "open" mouth.
    for (int i = 0; i < 4; ++i) s.face.push_back(Face(heads[i], skins[i], eyes[i], mouths[i]));
    const char* hairs[] = {"short", "bob", "spiky", "bun"};
    const Color hairColors[] = {theme::kInk, Color::FromHex(0x7A4A2AFF), theme::kAccent, theme::kPrimary};
    for (int i = 0; i < 4; ++i) s.hair.push_back(Picture(AvatarLayer::Hair, hairs[i], hairColors[i]));
    const char* bodies[] = {"tee", "hoodie", "shirt", "striped"};
    const Color bodyColors[] = {theme::kSecondary, theme::kSuccess, theme::kPrimary, theme::kAccent};
    for (int i = 0; i < 4; ++i) s.body.push_back(Picture(AvatarLayer::Body, bodies[i], bodyColors[i]));
    const char* kits[] = {"bow", "cap", "glasses", "flower"};
    const Color kitColors[] = {theme::kDanger, theme::kSecondary, theme::kInk, theme::kPrimary};
    for (int i = 0; i < 4; ++i) s.kit.push_back(Picture(AvatarLayer::Accessory, kits[i], kitColors[i]));
    s.background = {Color::FromHex(0xFFE3D8FF), Color::FromHex(0xDCEBFFFF), Color::FromHex(0xFFF1C9FF),
                    Color::FromHex(0xD6F3E3FF), Color::FromHex(0xEDE3FFFF), Color::FromHex(0xFFF7ECFF)};
    return s;
  }();
  return storage;
}

RandomSample& RandomSample::Create(GameObject& parent, std::string name, Vector2 anchor, Vector2 position,
                                   Vector2 size) {
  GameObject& object = UiFactory::CreateObject(parent, std::move(name), anchor, position, size);
  RandomSample& sample = object.AddComponent<RandomSample>();
  // The smaller ratio keeps the frame's 200:280 shape inside any size: for 100 x 280 the scale is
  // min(0.5, 1) = 0.5 and the panel is 100 x 140, centred.
  const float scale = std::min(size.x / kFaceFrame.width, size.y / kFaceFrame.height);
  sample.background =
      &UiFactory::CreatePanel(object, "background", Color::White(), theme::kRadius * scale, {0.5f, 0.5f}, {0, 0},
                              {kFaceFrame.width * scale, kFaceFrame.height * scale});
  sample.background->raycastTarget = false;
  // The layers hang under the panel rather than the outer object, because their anchors are
  // fractions of the scaled frame.
  GameObject& root = sample.background->gameObject();
  sample.cbody = &Layer(root, "cbody", AvatarLayer::Body);
  sample.cface = &Layer(root, "cface", AvatarLayer::Head);
  sample.chair = &Layer(root, "chair", AvatarLayer::Hair);
  sample.ckit = &Layer(root, "ckit", AvatarLayer::Accessory);
  return sample;
}

void RandomSample::GenerateCharacter(std::int32_t seed) {
  Random& shared = Random::Shared();
  // Must be read before InitState, or the seeded state would be the one put back.
  const Random::State saved = shared.state();
  shared.InitState(seed);
  RandomizeCharacter();
  shared.SetState(saved);
}

// The draws run body, face, hair, kit, background; swapping two of them gives other characters for
// known seeds. Called directly, it moves the shared generator on.
void RandomSample::RandomizeCharacter() {
  if (!faceData) return;
  Random& random = Random::Shared();
  drawn_.body = DrawIndex(random, faceData->body);
  Put(cbody, faceData->body, drawn_.body);
  drawn_.face = DrawIndex(random, faceData->face);
  Put(cface, faceData->face, drawn_.face);
  drawn_.hair = DrawIndex(random, faceData->hair);
  Put(chair, faceData->hair, drawn_.hair);
  drawn_.kit = DrawIndex(random, faceData->kit);
  Put(ckit, faceData->kit, drawn_.kit);
  drawn_.background = DrawIndex(random, faceData->background);
  // With no background colours to draw from, the panel keeps its present colour.
  if (background && drawn_.background >= 0)
    background->color = faceData->background[static_cast<std::size_t>(drawn_.background)];
}

// The fresh Draw sets each index to -1, and Put never reads the empty vector because -1 fails its
// range test. faceData stays, so the view can be drawn again.
void RandomSample::Empty() {
  drawn_ = {};
  for (ui::Image* image : {cbody, cface, chair, ckit}) Put(image, {}, -1);
  if (background) background->color = Color::White();
}

} // namespace qb
