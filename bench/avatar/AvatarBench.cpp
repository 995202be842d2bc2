// Avatars: the text form both ways and painting a look on the layers (counter allocs_per_call: 1 for building the
// text, the result itself; 0 for parsing and painting once warm), drawing one layer picture and composing one
// item icon from its pictures (the work done the first time a view or the shop shows an item).
#include "content/AvatarCatalogueFile.h"
#include "content/AvatarIcon.h"
#include "content/AvatarLayers.h"
#include "content/AvatarStorage.h"
#include "engine/core/Engine.h"
#include "engine/core/GameObject.h"
#include "engine/core/Log.h"
#include "engine/core/ManualClock.h"
#include "engine/core/Scene.h"
#include "tests/support/CountingAllocator.h"

#include <benchmark/benchmark.h>

#include <cstdlib>
#include <memory>
#include <string>

namespace {

using namespace qb;

AvatarRepresent SampleLook() {
  AvatarRepresent r;
  r.sex = AvatarSex::Male;
  r.headID = 11000002;
  r.hairID = 11000014;
  r.eyeID = 11000026;
  r.mouthID = 11000037;
  r.accessoryID = 11000049;
  r.clothID = 12000001;
  r.pantsID = 12000022;
  r.socksID = 12000026;
  r.shoesID = 12000037;
  return r;
}

// A headless engine holding the shipped catalogue, loaded once for the program.
struct Catalogue {
  Catalogue() {
    log::SetStderrEnabled(false);
    EngineConfig config;
    config.clock = &clock;
    engine = std::make_unique<Engine>(config);
    const char* dir = std::getenv("QUIBBO_ASSETS_DIR");
    const std::string path = std::string(dir ? dir : "assets") + "/avatar_catalogue.json";
    GameObject& object = engine->ActiveScene().CreateObject("Avatars");
    object.AddComponent<AvatarStorage>().allCollections = LoadAvatarCatalogueFile(path).collections;
    clock.Advance(1.0 / 60.0);
    engine->RunFrame();
  }
  ManualClock clock;
  std::unique_ptr<Engine> engine;
};

Catalogue& Shared() {
  static Catalogue catalogue;
  return catalogue;
}

template <class F> void CountAllocations(benchmark::State& state, F&& f) {
  for (int i = 0; i < 100; ++i) f();
  const auto before = test::AllocationCount();
  long calls = 0;
  for (auto _ : state) {
    f();
    ++calls;
  }
  state.counters["allocs_per_call"] =
      calls ? static_cast<double>(test::AllocationCount() - before) / static_cast<double>(calls) : 0;
}

void BM_ToBase64Str(benchmark::State& state) {
  const AvatarRepresent look = SampleLook();
  CountAllocations(state, [&] { benchmark::DoNotOptimize(look.ToBase64Str()); });
}
BENCHMARK(BM_ToBase64Str);

void BM_ParseText(benchmark::State& state) {
  const std::string text = SampleLook().ToBase64Str();
  CountAllocations(state, [&] { benchmark::DoNotOptimize(AvatarRepresent(text)); });
}
BENCHMARK(BM_ParseText);

void BM_PaintLayers(benchmark::State& state) {
  Shared();
  const AvatarRepresent look = SampleLook();
  AvatarLayers layers;
  CountAllocations(state, [&] {
    layers.Paint(look);
    benchmark::DoNotOptimize(layers);
  });
  if (!AvatarStorage::instance || !AvatarStorage::instance->IsReady) state.SkipWithError("no catalogue");
}
BENCHMARK(BM_PaintLayers);

void BM_DrawBodyPicture(benchmark::State& state) {
  for (auto _ : state)
    benchmark::DoNotOptimize(avatar_art::Draw(AvatarLayer::Body, "shirt", Color::FromHex(0x4C9AFFFF)));
}
BENCHMARK(BM_DrawBodyPicture)->Unit(benchmark::kMillisecond);

void BM_ComposeIcon(benchmark::State& state) {
  Shared();
  const AvatarData* body = AvatarStorage::TryGetData(12000001);
  if (!body) {
    state.SkipWithError("no catalogue");
    return;
  }
  const AvatarData* head = AvatarStorage::TryGetData(11000001);
  body->sprite->Pixels(); // the pictures are drawn once; the icon composes them
  body->pairSprite->Pixels();
  head->sprite->Pixels();
  for (auto _ : state) {
    AvatarLayers layers;
    FrameAvatarPart(layers, body->bodyPart, head->sprite);
    PaintAvatarItem(layers, *body);
    benchmark::DoNotOptimize(
        layers.Compose(AvatarIconFrame(body->bodyPart), kAvatarIconSize, kAvatarIconSize));
  }
}
BENCHMARK(BM_ComposeIcon)->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
