// The two banners that dim the scene while they run (the waiting room's countdown and the drawing stage's start
// banner) hold one dim-mask request while they are active and give it back exactly once, however they end, so they
// never take away the request of another dialog.
#include "engine/core/GameObject.h"
#include "engine/ui/UiFactory.h"
#include "game/PaintAlert.h"
#include "lobby/TimingClock.h"
#include "room/NetworkManager.h"
#include "shell/Constants.h"
#include "shell/DialogMasks.h"
#include "tests/support/FrameDriver.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

namespace qb {
namespace {

constexpr std::int64_t kStart = Constants::UtcTicksFromMilliseconds(1'800'000'000'000);

// Shows a banner of `Banner` twice (a running one is retargeted, not asked again), ends it each way (with `hide`
// too, when it has one) and counts the mask's requests, another dialog holding one throughout.
template <class Banner>
void ExpectOneRequestEachWay(const std::function<Banner&(GameObject& canvas)>& make,
                             const std::function<void(Banner&)>& show, const std::function<void(Banner&)>& hide) {
  struct Ending {
    std::string name;
    std::function<void(Banner&)> end;
  };
  std::vector<Ending> endings{{"its time runs out", [](Banner&) {}},
                              {"deactivated", [](Banner& b) { b.gameObject().SetActive(false); }},
                              {"destroyed", [](Banner& b) { Destroy(b.gameObject()); }}};
  if (hide) endings.push_back({"hidden", hide});
  for (const Ending& ending : endings) {
    test::FrameDriver driver;
    GameObject& canvas = ui::UiFactory::CreateCanvas(driver->ActiveScene(), "Canvas");
    DialogMasks& masks = DialogMasks::Build(canvas);
    masks.RequireMask(); // another dialog's
    Banner& banner = make(canvas);
    banner.mask = &masks;
    NetworkManager::SyncServerTime(kStart);
    show(banner);
    show(banner);
    driver.Step();
    EXPECT_EQ(masks.counter.Count(), 2) << ending.name;
    ending.end(banner);
    driver.Step(5 * 64); // past its time and its slide-out
    EXPECT_EQ(masks.counter.Count(), 1) << ending.name;
  }
}

TEST(BannerMaskTest, TheCountdownHoldsOneMaskRequestWhileShown) {
  ExpectOneRequestEachWay<TimingClock>([](GameObject& canvas) -> TimingClock& { return TimingClock::Build(canvas, 0); },
                                       [](TimingClock& b) { b.Show("start", "游戏即将开始", kStart, 3); }, nullptr);
}

TEST(BannerMaskTest, TheDrawingBannerHoldsOneMaskRequestWhileShown) {
  ExpectOneRequestEachWay<PaintAlert>(
      [](GameObject& canvas) -> PaintAlert& {
        GameObject& object = ui::UiFactory::CreateObject(canvas, "PaintAlert", {0.5f, 0.5f}, {}, {900, 360});
        object.SetActive(false);
        return object.AddComponent<PaintAlert>();
      },
      [](PaintAlert& b) { b.Show(2, "火车", kStart, 3); }, [](PaintAlert& b) { b.Hide(); });
}

} // namespace
} // namespace qb
