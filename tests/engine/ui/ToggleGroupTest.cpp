// Toggles and toggle groups: one on, notifications, silent changes, the ordered active list.
#include "engine/ui/Toggle.h"
#include "engine/ui/ToggleGroup.h"
#include "tests/engine/ui/UiTestFixture.h"

#include <string>
#include <vector>

namespace qb::ui::test {
namespace {

class Toggles : public UiTest {
protected:
  void SetUp() override {
    UiTest::SetUp();
    group = &canvas->AddComponent<ToggleGroup>();
    for (int i = 0; i < 3; ++i) {
      Toggle& t = UiFactory::CreateToggle(*canvas, "T" + std::to_string(i), "选项", {0.5f, 0.5f},
                                          {0, 300.f - 300.f * static_cast<float>(i)}, {400, 100}, group);
      toggles.push_back(&t);
      connections.push_back(t.onValueChanged.Connect(
          [this, i](bool on) { log.push_back(std::to_string(i) + (on ? "+" : "-")); }));
    }
    driver.Step();
  }
  // Toggle i's box centre in y-down canvas units.
  Vector2 At(int i) const { return {540 - 200 + 36, 960 - 300.f + 300.f * static_cast<float>(i)}; }

  ToggleGroup* group = nullptr;
  std::vector<Toggle*> toggles;
  std::vector<Connection> connections;
  std::vector<std::string> log;
};

TEST_F(Toggles, AGroupKeepsExactlyOneOn) {
  // With none on, the group turns its first on as it starts.
  EXPECT_TRUE(toggles[0]->isOn());
  log.clear();
  Click(At(2));
  EXPECT_EQ(log, (std::vector<std::string>{"0-", "2+"}));
  EXPECT_EQ(group->ActiveToggles(), (std::vector<Toggle*>{toggles[2]}));
  EXPECT_TRUE(toggles[2]->graphic->enabled());
  EXPECT_FALSE(toggles[0]->graphic->enabled());

  // Clicking the one that is on leaves it on and reports it again.
  log.clear();
  Click(At(2));
  EXPECT_TRUE(toggles[2]->isOn());
  EXPECT_EQ(log, (std::vector<std::string>{"2+"}));

  group->allowSwitchOff = true;
  Click(At(2));
  EXPECT_FALSE(group->AnyTogglesOn());
}

TEST_F(Toggles, SilentChangesAndNotifyToggleOn) {
  log.clear();
  toggles[1]->SetIsOnWithoutNotify(true);
  EXPECT_TRUE(log.empty());
  EXPECT_FALSE(toggles[0]->isOn());  // the group's rule still holds

  // NotifyToggleOn turns the others off, with or without their events.
  group->allowSwitchOff = true;
  toggles[2]->SetIsOnWithoutNotify(true);
  log.clear();
  group->NotifyToggleOn(*toggles[0], false);
  EXPECT_TRUE(log.empty());
  EXPECT_FALSE(group->AnyTogglesOn());
  toggles[2]->SetIsOnWithoutNotify(true);
  group->NotifyToggleOn(*toggles[1]);
  EXPECT_EQ(log, (std::vector<std::string>{"2-"}));
  toggles[1]->SetIsOn(true);
  EXPECT_EQ(group->ActiveToggles(), (std::vector<Toggle*>{toggles[1]}));

  // A disabled toggle leaves the group; it joins again at the end of the order.
  toggles[0]->gameObject().SetActive(false);
  EXPECT_EQ(group->Toggles().size(), 2u);
  toggles[0]->gameObject().SetActive(true);
  EXPECT_EQ(group->Toggles().back(), toggles[0]);

  // An uninteractable toggle ignores clicks.
  toggles[1]->interactable = false;
  log.clear();
  Click(At(1));
  EXPECT_TRUE(log.empty());
}

} // namespace
} // namespace qb::ui::test
