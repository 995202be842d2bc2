// The avatar view: a headless screenshot of a painted avatar of each sex and one in grey (written to
// content_avatars.png), texture sizes of figure layers and icons, the reduction of pictures to texture size, the
// grey switch changing the images once, and the seeded random face.
#include "content/AvatarIcon.h"
#include "content/AvatarStorage.h"
#include "content/AvatarUI.h"
#include "content/RandomSample.h"
#include "engine/core/Random.h"
#include "engine/platform/sdl/SdlImageCodec.h"
#include "engine/ui/Image.h"
#include "engine/ui/RectTransform.h"
#include "tests/content/AvatarFixture.h"
#include "tests/engine/screenshot/ScreenshotFixture.h"

#include <cstdlib>

namespace qb {
namespace {

using test::AvatarTest;

// Builds avatar views and random faces on a canvas and checks them by reading pixels of a rendered
// shot or by looking at layers, images and textures directly. A view settles its layers when it is
// created, but their textures are made only once it is active. The screenshot tests load the
// shipped catalogue into their own engine, and the rest run on the storage fixture. The two fixed
// looks hold runtime ids of the shipped catalogue, so renumbering or recolouring its items can
// break the expected pixels.
AvatarRepresent MaleLook() {
  AvatarRepresent r;
  r.sex = AvatarSex::Male;
  r.headID = 11000002;      // oval head
  r.hairID = 11000014;      // spiky hair
  r.eyeID = 11000026;       // round eyes
  r.mouthID = 11000037;     // smile
  r.accessoryID = 11000049; // cap
  r.clothID = 12000001;     // a tee linked to the bare legs
  r.pantsID = 12000022;     // sky-blue trousers
  r.socksID = 12000026;
  r.shoesID = 12000037;
  return r;
}

// Takes its ids from the female range and leaves the sex field at its default. Long hair, a dress
// and shorts are worn together so that the screenshot can check what lies behind the shoulders and
// what the dress hides.
AvatarRepresent FemaleLook() {
  AvatarRepresent r;
  r.headID = 21000001;
  r.hairID = 21000014; // long hair, with its part behind the head
  r.eyeID = 21000027;
  r.mouthID = 21000040;
  r.accessoryID = 21000049; // bow
  r.clothID = 22000049;     // a dress over the whole lower body
  r.pantsID = 22000014;     // sky-blue shorts, not shown under a dress
  r.socksID = 22000026;
  r.shoesID = 22000038;
  return r;
}

// Joins the screenshot engine with a loaded catalogue. It has its own LoadCatalogue because the
// one in AvatarTest works on that fixture's driver.
class AvatarScreenshot : public ui::test::ScreenshotTest {
protected:
  void LoadCatalogue() {
    // QUIBBO_SOURCE_DIR must be set, since a std::string cannot be built from a null pointer.
    const auto read =
        LoadAvatarCatalogueFile(std::string(std::getenv("QUIBBO_SOURCE_DIR")) + "/assets/avatar_catalogue.json");
    GameObject& object = engine->ActiveScene().CreateObject("Avatars");
    // The object stays inactive until its collections are in place, so the storage starts with the
    // full catalogue and not an empty one.
    object.SetActive(false);
    object.AddComponent<AvatarStorage>().allCollections = read.collections;
    object.SetActive(true);
    // The picture is dropped; the shot is taken to run a frame, as the driver's step does in the
    // other fixture.
    Shot();
  }
  // The output pixel (half canvas units) of a figure point of an avatar.
  static Rgba8 At(const qb::Image& shot, AvatarUI& avatar, float fx, float fy) {
    const RectF r = avatar.root->ScreenRect();
    // The point is scaled to the view's rectangle, moved by its corner and halved. With r.x = 100,
    // r.width = 330 and fx at half the figure's width, this is (100 + 165) / 2 = 132 after
    // truncation.
    return shot.GetPixel(static_cast<int>((r.x + fx * r.width / avatar_art::kFigureWidth) / 2),
                         static_cast<int>((r.y + fy * r.height / avatar_art::kFigureHeight) / 2));
  }
  // Each channel may be off by up to 23. For 0xFF7A59, which is 255, 122, 89, a red of 232 passes
  // and 231 does not.
  static bool Near(Rgba8 p, std::uint32_t rgb) {
    const int r = static_cast<int>(rgb >> 16 & 0xFF), g = static_cast<int>(rgb >> 8 & 0xFF),
              b = static_cast<int>(rgb & 0xFF);
    return std::abs(p.r - r) < 24 && std::abs(p.g - g) < 24 && std::abs(p.b - b) < 24;
  }
};

TEST_F(AvatarScreenshot, PaintsBothSexesAndTheGreyMode) {
  LoadCatalogue();
  AvatarUI& male = AvatarUI::Create(*canvas, "Male", {0.5f, 0.5f}, {-340, 300}, {330, 550}, MaleLook());
  AvatarUI& female = AvatarUI::Create(*canvas, "Female", {0.5f, 0.5f}, {0, 300}, {330, 550}, FemaleLook());
  // Wears the same look as the male avatar, so the two differ only by the grey switch and the
  // city.
  AvatarUI& grey = AvatarUI::Create(*canvas, "Grey", {0.5f, 0.5f}, {340, 300}, {330, 550}, MaleLook());
  grey.SetGrayscale(true);
  male.SetCity("上海");
  female.SetCity("成都");
  grey.SetCity("离线");
  RandomSample& face = RandomSample::Create(*canvas, "Face", {0.5f, 0.5f}, {0, -420}, {300, 360});
  // The seed comes from the fixed look and not from the shared generator, so the face is the same
  // in every run.
  face.GenerateCharacter(MaleLook().FaceSeed());
  const qb::Image shot = Shot();
  SdlImageCodec codec;
  // Saved before the pixel checks, so there is a picture to look at when one of them fails.
  ASSERT_TRUE(codec.SavePng(shot, "content_avatars.png"));

  EXPECT_TRUE(Near(At(shot, male, 120, 120), 0xF6CDA8)) << "the male head's skin";
  EXPECT_TRUE(Near(At(shot, male, 120, 220), 0xFF7A59)) << "the coral tee";
  EXPECT_TRUE(Near(At(shot, female, 120, 290), 0xFF7A59)) << "the coral dress over the lower body";
  EXPECT_TRUE(Near(At(shot, female, 58, 200), 0x7A4A2A)) << "the long hair's part behind the shoulders";
  EXPECT_FALSE(Near(At(shot, female, 104, 284), 0x4C9AFF)) << "no shorts under the dress";
  for (int y = 10; y < 350; y += 7) // above the city label
    for (int x = 10; x < 230; x += 7) {
      const Rgba8 p = At(shot, grey, static_cast<float>(x), static_cast<float>(y));
      // Grey has equal channels; a total difference of 4 leaves room for rounding. ASSERT stops at
      // the first coloured point, where EXPECT could report all 49 x 32 = 1,568 of them.
      ASSERT_LE(std::abs(p.r - p.g) + std::abs(p.g - p.b), 4) << "grey at " << x << "," << y;
    }
  EXPECT_GT(Inked(shot, 120, 560, 420, 820), 5000) << "the random face is drawn";
}

TEST_F(AvatarScreenshot, AHiddenAvatarDrawsItsPicturesWhenShown) {
  LoadCatalogue();
  GameObject& holder = ui::UiFactory::CreateObject(*canvas, "Hidden");
  // Switched off before the avatar is created, so the avatar is not active in the scene until the
  // holder is shown.
  holder.SetActive(false);
  AvatarUI& avatar = AvatarUI::Create(holder, "Avatar", {0.5f, 0.5f}, {}, {240, 400}, MaleLook());
  EXPECT_TRUE(avatar.layers()[AvatarLayer::Head].shown);
  // While hidden, the image may have no sprite at all or a sprite without a texture; both pass.
  EXPECT_FALSE(avatar.image(AvatarLayer::Head).sprite && avatar.image(AvatarLayer::Head).sprite->texture);
  holder.SetActive(true);
  ASSERT_TRUE(avatar.image(AvatarLayer::Head).sprite);
  EXPECT_NE(avatar.image(AvatarLayer::Head).sprite->texture, nullptr);
  EXPECT_TRUE(avatar.image(AvatarLayer::Head).enabled());
}

TEST_F(AvatarScreenshot, FigureTexturesHaveOneTexelAUnitAndIconsTheirPixels) {
  LoadCatalogue();
  const AvatarData* head = AvatarStorage::TryGetSprite(MaleLook().headID);
  ASSERT_NE(head, nullptr);
  const TexturePtr layer = head->sprite->GetSprite(platform->Device()).texture;
  ASSERT_NE(layer, nullptr);
  const RectF rect = avatar_art::LayerRect(AvatarLayer::Head);
  // The rectangle is in figure units, so a layer 100 units wide gets a texture of 100 texels,
  // while its kept pixels are 100 x kPixelsPerUnit wide.
  EXPECT_EQ(layer->Width(), static_cast<int>(rect.width));
  EXPECT_EQ(layer->Height(), static_cast<int>(rect.height));
  // The pixels stay at the drawing resolution, for the icons composed from them.
  EXPECT_EQ(head->sprite->Pixels().Width(), static_cast<int>(rect.width) * avatar_art::kPixelsPerUnit);
  const TexturePtr icon = head->icon->GetSprite(platform->Device()).texture;
  ASSERT_NE(icon, nullptr);
  EXPECT_EQ(icon->Width(), kAvatarIconSize);
}

TEST(ReduceImage, EachPixelIsTheAlphaWeightedMeanOfItsBlockAndEdgesKeepTheirColour) {
  const Rgba8 red{255, 0, 0, 255}, clear{0, 0, 0, 0}, black{0, 0, 0, 255}, white{255, 255, 255, 255};
  struct Case {
    const char* what;
    Rgba8 block[4];
    Rgba8 expected;
  };
  // Two black and two white pixels give 510 / 4 = 127.5, rounded to 128. In the half transparent
  // block the clear pixels have no weight, so red stays 255 where a plain mean would darken it to
  // 128, and only alpha is halved. With no alpha at all there is nothing to weight by, so the
  // colour has to come from a neighbour.
  const Case cases[] = {
      {"opaque: the mean", {black, white, black, white}, {128, 128, 128, 255}},
      {"half transparent: the colour kept, alpha halved", {red, clear, red, clear}, {255, 0, 0, 128}},
      {"all transparent: its neighbour's colour, still transparent", {clear, clear, clear, clear}, {9, 9, 9, 0}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    qb::Image pixels(5, 3, Rgba8{9, 9, 9, 255}); // the odd last column and row are dropped
    // Fills columns 2 and 3 of rows 0 and 1, which is the block behind reduced pixel (1, 0). The
    // block to its left keeps the fill colour and serves as the neighbour.
    for (int i = 0; i < 4; ++i) pixels.SetPixel(2 + i % 2, i / 2, c.block[i]);
    const qb::Image reduced = ReduceImage(pixels, 2);
    ASSERT_EQ(reduced.Width(), 2);
    ASSERT_EQ(reduced.Height(), 1);
    EXPECT_EQ(reduced.GetPixel(1, 0), c.expected);
    EXPECT_EQ(reduced.GetPixel(0, 0), (Rgba8{9, 9, 9, 255}));
  }
}

TEST_F(AvatarTest, GreySwitchChangesTheImagesOnlyOnAChange) {
  GameObject& canvas = ui::UiFactory::CreateCanvas(driver->ActiveScene(), "Canvas");
  AvatarUI& avatar = AvatarUI::Create(canvas, "Avatar", {0.5f, 0.5f}, {}, {240, 400});
  EXPECT_FALSE(avatar.IsGrayscale());
  avatar.SetGrayscale(true);
  EXPECT_TRUE(avatar.IsGrayscale());
  for (ui::Image* image : avatar.images) EXPECT_EQ(image->material, avatar.grayscaleMaterial);
  // Cleared by hand as a marker: if the repeated call did its work again, the grey material would
  // be back.
  avatar.image(AvatarLayer::Head).material = nullptr;
  avatar.SetGrayscale(true);
  EXPECT_EQ(avatar.image(AvatarLayer::Head).material, nullptr) << "asking for the current state changes nothing";
  avatar.SetGrayscale(false);
  for (ui::Image* image : avatar.images) EXPECT_EQ(image->material, nullptr);
}

TEST_F(AvatarTest, BadAvatarTextPaintsAnEmptyFigure) {
  LoadShippedCatalogue();
  GameObject& canvas = ui::UiFactory::CreateCanvas(driver->ActiveScene(), "Canvas");
  for (const char* text : {"", "%%%", "AQAAAP////8AAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAA////fw=="}) {
    // The string_view selects the overload of Create that takes avatar text instead of a look. The
    // catalogue is loaded, so a hidden layer cannot be put down to missing items.
    AvatarUI& avatar = AvatarUI::Create(canvas, "Avatar", {0.5f, 0.5f}, {}, {120, 200}, std::string_view(text));
    for (int i = 1; i < kAvatarLayerCount - 1; ++i)
      EXPECT_FALSE(avatar.layers()[static_cast<AvatarLayer>(i)].shown) << text;
  }
}

TEST_F(AvatarTest, SeededFaceRepeatsAndLeavesTheSharedGeneratorAlone) {
  GameObject& canvas = ui::UiFactory::CreateCanvas(driver->ActiveScene(), "Canvas");
  RandomSample& face = RandomSample::Create(canvas, "Face", {0.5f, 0.5f}, {}, {200, 240});
  Random::Shared().InitState(7);
  // Starts from the same seed as the shared generator. Their next numbers agree only if drawing
  // faces leaves the shared sequence where it was.
  Random untouched(7);
  face.GenerateCharacter(12345);
  // Kept as a copy, because the next call draws over the face's own record.
  const RandomSample::Draw first = face.drawn();
  face.GenerateCharacter(12345);
  EXPECT_EQ(face.drawn(), first);
  EXPECT_EQ(Random::Shared().NextUInt(), untouched.NextUInt()) << "the shared sequence goes on as if not called";
  // The same seed draws the same face everywhere: pinned.
  EXPECT_EQ(first, (RandomSample::Draw{2, 2, 1, 3, 1}));
  bool differs = false;
  // Two seeds may happen to draw the same face, so up to twenty are tried and the loop ends at the
  // first that differs.
  for (std::int32_t seed = 0; seed < 20 && !differs; ++seed) {
    face.GenerateCharacter(seed);
    differs = !(face.drawn() == first);
  }
  EXPECT_TRUE(differs);
  face.Empty();
  EXPECT_EQ(face.background->color, Color::White());
  // An emptied face reports body -1, which tells it apart from a face drawn with index 0.
  EXPECT_EQ(face.drawn().body, -1);
}

} // namespace
} // namespace qb
