// The replay-picture pool: textures handed out round-robin, one per player, redrawn in place; a wrapped pool takes
// the texture from the player it showed before, so no player is ever shown another player's drawing.
#include "engine/routine/Routine.h"
#include "game/GameStateController.h"
#include "tests/engine/screenshot/ScreenshotFixture.h"
#include "tests/support/CapturingLogSink.h"

#include <set>

namespace qb {
namespace {

class RewindPictureCache : public ui::test::ScreenshotTest {
protected:
  void SetUp() override {
    ScreenshotTest::SetUp();
    GameObject& flow = engine->ActiveScene().CreateObject("Flow");
    flow.SetActive(false); // never woken: only the cache is used
    controller = &flow.AddComponent<GameStateController>();
  }
  void Add(const std::string& player) {
    events->StartRoutine(controller->AddRewindPaintCache(player, {}));
    Shot();
  }

  GameStateController* controller = nullptr;
  test::CapturingLogSink log;
};

TEST_F(RewindPictureCache, AWrappedPoolNeverShowsOnePlayersPictureAsAnothers) {
  const std::size_t pool = GameStateController::kRewindPoolSize;
  for (std::size_t i = 0; i <= pool; ++i) Add("p" + std::to_string(i));
  ASSERT_EQ(controller->rtPool.size(), pool);
  EXPECT_TRUE(log.Contains("超出了RT数量"));
  // p16 took p0's texture: p0 has no picture now (the fallback, or none), never p16's drawing.
  EXPECT_EQ(controller->FetchRewindCache("p" + std::to_string(pool), false), controller->rtPool[0]);
  EXPECT_FALSE(controller->FetchRewindCache("p0", false));
  bool exist = true;
  EXPECT_EQ(controller->FetchRewindCache("p0", &exist), controller->fallbackRT);
  EXPECT_FALSE(exist);
  std::set<Texture*> distinct;
  for (const auto& [player, texture] : controller->cachedRewindPaints) distinct.insert(texture.get());
  EXPECT_EQ(distinct.size(), controller->cachedRewindPaints.size());
  EXPECT_EQ(controller->cachedRewindPaints.size(), pool);

  // A player's picture is redrawn in place; clearing restarts the round.
  const TexturePtr p5 = controller->FetchRewindCache("p5", false);
  const std::int32_t index = controller->currentRTIndex;
  Add("p5");
  EXPECT_EQ(controller->FetchRewindCache("p5", false), p5);
  EXPECT_EQ(controller->currentRTIndex, index);
  controller->ClearRewindPaintCache();
  EXPECT_TRUE(controller->cachedRewindPaints.empty());
  EXPECT_EQ(controller->currentRTIndex, 0);
  EXPECT_FALSE(controller->FetchRewindCache("", false));
}

} // namespace
} // namespace qb
