// The input dispatcher: topmost target in draw order, groups, bubbling to handlers, drags, and the off switch.
#include "engine/ui/Button.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/CanvasGroup.h"
#include "engine/ui/Image.h"
#include "engine/ui/RaycastBlocker.h"
#include "engine/ui/Theme.h"
#include "tests/engine/ui/UiTestFixture.h"

#include <string>
#include <vector>

namespace qb::ui::test {
namespace {

// Records what reaches it, for handlers on plain components.
class Recorder : public Component, public IPointerDownHandler, public IPointerUpHandler, public IPointerClickHandler,
                 public IDragHandler {
public:
  std::vector<std::string> calls;
  void OnPointerDown(const PointerEventData&) override { calls.push_back("down"); }
  void OnPointerUp(const PointerEventData&) override { calls.push_back("up"); }
  void OnPointerClick(const PointerEventData&) override { calls.push_back("click"); }
  void OnBeginDrag(const PointerEventData&) override { calls.push_back("begin"); }
  void OnDrag(const PointerEventData&) override { calls.push_back("drag"); }
  void OnEndDrag(const PointerEventData&) override { calls.push_back("end"); }
};

class Dispatcher : public UiTest {
protected:
  // Two overlapping buttons; `top` is the later sibling, so it draws over `bottom`.
  void SetUp() override {
    UiTest::SetUp();
    bottom = &UiFactory::CreateButton(*canvas, "Bottom", "下", {0.5f, 0.5f}, {0, 0}, {400, 200}, theme::kPrimary);
    top = &UiFactory::CreateButton(*canvas, "Top", "上", {0.5f, 0.5f}, {100, 0}, {400, 200}, theme::kSecondary);
    bottomClicks = bottom->onClick.Connect([this] { ++bottomCount; });
    topClicks = top->onClick.Connect([this] { ++topCount; });
    driver.Step();
  }

  // The canvas centre is (540, 960) in y-down canvas units; the buttons overlap over x 440 ... 740.
  static constexpr Vector2 kOverlap{600, 960};
  static constexpr Vector2 kBottomOnly{400, 960};

  Button* bottom = nullptr;
  Button* top = nullptr;
  int bottomCount = 0;
  int topCount = 0;
  Connection bottomClicks;
  Connection topClicks;
};

TEST_F(Dispatcher, ClickGoesToTheTopmostTargetOnly) {
  Click(kOverlap);
  EXPECT_EQ(topCount, 1);
  EXPECT_EQ(bottomCount, 0);
  Click(kBottomOnly);
  EXPECT_EQ(bottomCount, 1);
  // Reordering siblings changes which one is on top.
  top->gameObject().SetAsFirstSibling();
  Click(kOverlap);
  EXPECT_EQ(bottomCount, 2);
  EXPECT_EQ(topCount, 1);
  // A canvas with a higher sorting order lies over everything of a lower one.
  GameObject& overlay = UiFactory::CreateCanvas(driver->ActiveScene(), "Overlay", 5);
  overlay.SetAsFirstSibling();
  GameObject& blocker = UiFactory::CreateStretched(overlay, "Blocker");
  blocker.AddComponent<RaycastBlocker>();
  Click(kOverlap);
  EXPECT_EQ(bottomCount, 2);
  EXPECT_EQ(topCount, 1);
}

TEST_F(Dispatcher, GroupsPassRaysThroughOrMakeControlsInert) {
  auto& group = top->gameObject().AddComponent<CanvasGroup>();
  group.blocksRaycasts = false;
  Click(kOverlap);
  EXPECT_EQ(bottomCount, 1) << "rays pass through a non-blocking group to what lies below";
  EXPECT_EQ(topCount, 0);

  group.blocksRaycasts = true;
  group.interactable = false;
  Click(kOverlap);
  EXPECT_EQ(topCount, 0) << "a non-interactable group's controls do not react";
  EXPECT_EQ(bottomCount, 1) << "but they still stop the pointer";

  // An invisible group still takes the pointer while it blocks raycasts.
  group.interactable = true;
  group.alpha = 0;
  Click(kOverlap);
  EXPECT_EQ(topCount, 1);
}

TEST_F(Dispatcher, NothingReactsWhileInputIsOff) {
  events->SetEnabled(false);
  Click(kOverlap);
  Click(kBottomOnly);
  EXPECT_EQ(topCount + bottomCount, 0);

  events->SetEnabled(true);
  Click(kOverlap);
  EXPECT_EQ(topCount, 1);

  // A press made before the switch went off does not click when released after it came back.
  Pointer(PointerPhase::Down, kOverlap);
  driver.Step();
  events->SetEnabled(false);
  driver.Step();
  events->SetEnabled(true);
  Pointer(PointerPhase::Up, kOverlap);
  driver.Step();
  EXPECT_EQ(topCount, 1);
}

TEST_F(Dispatcher, EventsBubbleToTheFirstHandlerAndADragIsNoClick) {
  GameObject& parent = UiFactory::CreateObject(*canvas, "Row", {0.5f, 0.5f}, {0, 600}, {300, 300});
  auto& recorder = parent.AddComponent<Recorder>();
  GameObject& child = UiFactory::CreateStretched(parent, "Picture");
  child.AddComponent<Image>();
  driver.Step();
  const Vector2 at{540, 360};
  Click(at);
  EXPECT_EQ(recorder.calls, (std::vector<std::string>{"down", "up", "click"}));

  recorder.calls.clear();
  Pointer(PointerPhase::Down, at);
  Pointer(PointerPhase::Move, {at.x + 4, at.y});  // under the threshold
  Pointer(PointerPhase::Move, {at.x + 40, at.y});
  Pointer(PointerPhase::Move, {at.x + 60, at.y});
  Pointer(PointerPhase::Up, {at.x + 60, at.y});
  driver.Step();
  EXPECT_EQ(recorder.calls, (std::vector<std::string>{"down", "begin", "drag", "drag", "up", "end"}));

  // Released over another target: no click.
  recorder.calls.clear();
  Pointer(PointerPhase::Down, at);
  Pointer(PointerPhase::Up, kBottomOnly);
  driver.Step();
  EXPECT_EQ(recorder.calls, (std::vector<std::string>{"down", "up"}));
  EXPECT_EQ(bottomCount, 0);
}

TEST_F(Dispatcher, ADestroyedTargetIsForgotten) {
  Pointer(PointerPhase::Down, kOverlap);
  driver.Step();
  Destroy(top->gameObject());
  driver.Step();
  Pointer(PointerPhase::Up, kOverlap);
  driver.Step();
  EXPECT_EQ(bottomCount, 0);
  EXPECT_EQ(topCount, 0);
}

} // namespace
} // namespace qb::ui::test
