// quibbo-icon-export --out DIR [--catalogue FILE]: loads the avatar catalogue (the shipped one by default) and
// writes each item's icon to DIR/IconOutPut/m/<runtime id>.png (male) or DIR/IconOutPut/f/... (female). Paths come
// only from these options; file names are runtime ids.
#include "content/AvatarCatalogueFile.h"
#include "content/AvatarStorage.h"
#include "content/IconExport.h"
#include "engine/core/Engine.h"
#include "engine/core/GameObject.h"
#include "engine/core/ManualClock.h"
#include "engine/core/Scene.h"
#include "engine/platform/sdl/SdlImageCodec.h"

#include <cstdio>
#include <string>
#include <string_view>

namespace {

constexpr const char* kUsage = "usage: quibbo-icon-export --out DIR [--catalogue FILE]\n";

} // namespace

int main(int argc, char** argv) {
  using namespace qb;
  std::string out;
  std::string catalogue = AvatarCatalogueAssetPath();
  for (int i = 1; i < argc; ++i) {
    const std::string_view arg = argv[i];
    if ((arg == "--out" || arg == "--catalogue") && i + 1 < argc) {
      (arg == "--out" ? out : catalogue) = argv[++i];
    } else {
      std::fputs(kUsage, stderr);
      return arg == "--help" ? 0 : 2;
    }
  }
  if (out.empty()) {
    std::fputs(kUsage, stderr);
    return 2;
  }

  const AvatarCatalogueRead read = LoadAvatarCatalogueFile(catalogue);
  if (!read.readable) {
    std::fprintf(stderr, "quibbo-icon-export: %s\n", read.problems.empty() ? "no catalogue" : read.problems[0].c_str());
    return 1;
  }
  ManualClock clock;
  EngineConfig config;
  config.clock = &clock;
  Engine engine(config);
  GameObject& object = engine.ActiveScene().CreateObject("Avatars");
  object.SetActive(false);
  object.AddComponent<AvatarStorage>().allCollections = read.collections;
  object.SetActive(true);
  clock.Advance(1.0 / 60.0);
  engine.RunFrame();

  SdlImageCodec codec;
  const IconExportCount count = IconExport(out, codec).ExportAll();
  std::printf("quibbo-icon-export: %d icons written to %s/IconOutPut, %d failed, %zu catalogue problems\n",
              count.written, out.c_str(), count.failed, read.problems.size());
  return count.failed == 0 ? 0 : 1;
}
