// The icon tool: one PNG per catalogue item under <root>/IconOutPut/{m,f}/<runtime id>.png, and nothing elsewhere.
#include "content/IconExport.h"
#include "content/AvatarIcon.h"
#include "engine/platform/sdl/SdlImageCodec.h"
#include "tests/content/AvatarFixture.h"
#include "tests/support/TempDir.h"

#include <fstream>
#include <iterator>
#include <set>

namespace qb {
namespace {

using test::AvatarTest;

// Exports icons for the small catalogue into a temporary directory and checks them by count, by
// path and by decoding one file, then checks how an icon's layers are put together. That takes two
// steps on the same AvatarLayers: FrameAvatarPart sets up what surrounds the body part, and
// PaintAvatarItem then adds the item itself.
TEST_F(AvatarTest, IconToolWritesOnePngPerItemUnderItsRoot) {
  LoadCatalogue(test::SmallCatalogue());
  test::TempDir dir;
  SdlImageCodec codec;
  IconExport tool(dir.path() / "out", codec);
  const IconExportCount count = tool.ExportAll();
  EXPECT_EQ(count.failed, 0);
  // Eight male and four female icons: the female collections list five items, but the replaced
  // mouth shares its runtime id with the eye that took its place.
  EXPECT_EQ(count.written, 12);

  std::set<std::string> files;
  // The walk starts above the tool's root, so a file written beside "out" would show up in the
  // set.
  for (const auto& entry : std::filesystem::recursive_directory_iterator(dir.path()))
    if (entry.is_regular_file()) files.insert(std::filesystem::relative(entry.path(), dir.path()).string());
  EXPECT_EQ(files, (std::set<std::string>{"out/IconOutPut/m/13000001.png", "out/IconOutPut/m/13000002.png",
                                          "out/IconOutPut/m/13000003.png", "out/IconOutPut/m/13000004.png",
                                          "out/IconOutPut/m/13000005.png", "out/IconOutPut/m/13000006.png",
                                          "out/IconOutPut/m/13000007.png", "out/IconOutPut/m/10000001.png",
                                          "out/IconOutPut/f/23000017.png", "out/IconOutPut/f/23000018.png",
                                          "out/IconOutPut/f/20000001.png", "out/IconOutPut/f/20000002.png"}));

  std::ifstream in(dir.path() / "out/IconOutPut/m/13000001.png", std::ios::binary);
  const std::vector<std::uint8_t> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  const auto icon = codec.Decode(bytes);
  ASSERT_TRUE(icon);
  EXPECT_EQ(icon->Width(), kAvatarIconSize);
  EXPECT_EQ(icon->Height(), kAvatarIconSize);
  // A negative id keeps its sign in the file name.
  EXPECT_EQ(IconExport::IconPath("r", false, -5), std::filesystem::path("r/IconOutPut/f/-5.png"));
}

TEST_F(AvatarTest, IconsFrameTheItemAsTheAvatarWearsIt) {
  const auto catalogue = test::SmallCatalogue();
  LoadCatalogue(catalogue);
  const AvatarData& body = *AvatarStorage::TryGetData(13000003);
  AvatarLayers layers;
  // The head picture is passed in by the caller.
  FrameAvatarPart(layers, body.bodyPart, AvatarStorage::TryGetData(13000001)->sprite);
  PaintAvatarItem(layers, body);
  EXPECT_EQ(layers[AvatarLayer::Body].picture, body.sprite);
  EXPECT_EQ(layers[AvatarLayer::LowerBody].picture, body.pairSprite);
  EXPECT_TRUE(layers[AvatarLayer::Head].shown) << "a body garment is framed under the head";

  const AvatarData& shoes = *AvatarStorage::TryGetData(13000006);
  // The same layers are used again, so framing the shoes must also clear the head and body left by
  // the garment.
  FrameAvatarPart(layers, shoes.bodyPart, nullptr);
  PaintAvatarItem(layers, shoes);
  EXPECT_EQ(layers[AvatarLayer::LowerBody].picture, PlainLowerBodyPicture()) << "shoes stand on bare legs";
  EXPECT_FALSE(layers[AvatarLayer::Head].shown);
  EXPECT_FALSE(layers[AvatarLayer::Body].shown);
}

} // namespace
} // namespace qb
