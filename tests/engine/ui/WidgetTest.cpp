// Rect placement, tweens of UI targets, and the behaviour of labels, input fields, drop-downs and sliders.
#include "engine/ui/Dropdown.h"
#include "engine/ui/Image.h"
#include "engine/ui/InputField.h"
#include "engine/ui/Label.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/CanvasGroup.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/Slider.h"
#include "engine/ui/UiTweens.h"
#include "tests/engine/ui/UiTestFixture.h"

#include <string>
#include <vector>

namespace qb::ui::test {
namespace {

class Widgets : public UiTest {};

TEST_F(Widgets, RectsFollowAnchorsPivotAndLocalPosition) {
  GameObject& panel = UiFactory::CreateObject(*canvas, "Panel");
  RectTransform& rect = UiFactory::Rect(panel);
  rect.SetAnchors({0, 0}, {1, 0.5f});  // the bottom half of the canvas
  rect.SetPivot({0, 0});
  rect.SetSizeDelta({-100, -60});
  rect.SetAnchoredPosition({50, 20});
  EXPECT_EQ(rect.size(), (Vector2{980, 900}));
  EXPECT_EQ(rect.ScreenRect(), (RectF{50, 1920 - 20 - 900, 980, 900}));

  // A child anchored at its parent's top-right corner, pivot centred.
  GameObject& badge = UiFactory::CreateObject(panel, "Badge", {1, 1}, {-40, -40}, {80, 80});
  EXPECT_EQ(UiFactory::Rect(badge).ScreenRect(), (RectF{50 + 980 - 80, 1000, 80, 80}));

  // Moving the local position moves the anchored position with it, and back.
  Vector3 local = badge.localPosition();
  badge.SetLocalPosition({local.x, local.y - 2000, 0});
  EXPECT_EQ(UiFactory::Rect(badge).anchoredPosition(), (Vector2{-40, -2040}));
  UiFactory::Rect(badge).SetAnchoredPosition({-40, -40});
  EXPECT_EQ(UiFactory::Rect(badge).ScreenRect().y, 1000);
  EXPECT_FLOAT_EQ(badge.localPosition().y, local.y);

  // Resizing the parent moves the child that hangs on its corner.
  rect.SetSizeDelta({-100, -260});
  EXPECT_EQ(UiFactory::Rect(badge).ScreenRect(), (RectF{50 + 980 - 80, 1200, 80, 80}));
}

TEST_F(Widgets, TweensMoveAndFadeUiTargets) {
  GameObject& panel = UiFactory::CreateObject(*canvas, "Panel", {0.5f, 0.5f}, {1500, 0}, {100, 100});
  auto& group = panel.AddComponent<CanvasGroup>();
  auto& image = panel.AddComponent<Image>();
  bool done = false;
  DOFade(group, 0, 0.25f, Ease::Linear).OnComplete([&] { done = true; });
  DOAnchorPosX(UiFactory::Rect(panel), 0, 0.5f, Ease::OutBounce);
  DOColor(image, Color{1, 0, 0, 1}, 0.5f);
  driver.AdvanceTo(driver.Now() + 0.125);
  EXPECT_NEAR(group.alpha, 0.5f, 0.07f);
  driver.AdvanceTo(driver.Now() + 0.5);
  EXPECT_TRUE(done);
  EXPECT_FLOAT_EQ(group.alpha, 0);
  EXPECT_FLOAT_EQ(UiFactory::Rect(panel).anchoredPosition().x, 0);
  EXPECT_EQ(image.color, (Color{1, 0, 0, 1}));
  // A tween dies with its target.
  DOLocalMoveY(panel, 500, 1);
  Destroy(panel);
  driver.Step(4);
}

TEST_F(Widgets, LabelLinkUnderAScreenPoint) {
  GameObject& box = UiFactory::CreateObject(*canvas, "Box", {0, 1}, {}, {1000, 100});
  UiFactory::Rect(box).SetPivot({0, 1});
  Label& label = UiFactory::CreateLabel(box, "Text", "", 40, Color::Black(), HorizontalAlignment::Left);
  label.SetAlignment(HorizontalAlignment::Left, VerticalAlignment::Top);
  const std::string text = "请阅读<link=\"user\">用户协议</link>和<link=\"privacy\">隐私政策</link>";
  label.SetCharArray(text.data(), text.size(), 0, text.size());
  // 40-unit glyphs from the canvas's top-left corner: 用户协议 spans x 120 ... 280, 隐私政策 x 320 ... 480.
  EXPECT_EQ(label.LinkId(label.FindIntersectingLink({150, 20})), "user");
  EXPECT_EQ(label.LinkId(label.FindIntersectingLink({400, 20})), "privacy");
  EXPECT_EQ(label.FindIntersectingLink({300, 20}), -1);
  EXPECT_EQ(label.FindIntersectingLink({150, 80}), -1);
  // A range of a character array: the middle of a longer buffer.
  const char buffer[] = "xx你好yy";
  label.SetCharArray(buffer, sizeof buffer - 1, 2, 6);
  EXPECT_EQ(label.text(), "你好");
}

TEST_F(Widgets, InputFieldFiltersLimitsComposesAndSubmits) {
  InputField& field = UiFactory::CreateInputField(*canvas, "Guess", "猜一猜", {0.5f, 0.5f}, {}, {600, 120});
  field.characterLimit = 6;
  std::vector<std::string> log;
  Connection a = field.onValueChanged.Connect([&](const std::string& t) { log.push_back("value:" + t); });
  Connection b = field.onSubmit.Connect([&](const std::string& t) { log.push_back("submit:" + t); });
  Connection c = field.onEndEdit.Connect([&](const std::string& t) { log.push_back("end:" + t); });
  driver.Step();
  EXPECT_TRUE(field.placeholder->enabled());

  Click({540, 960});
  EXPECT_TRUE(field.isFocused());
  driver->System<InputQueue>().Push(TextEditingEvent{"ni", 2, 0});
  driver.Step();
  EXPECT_EQ(field.text(), "");
  EXPECT_NE(field.textComponent->text().find("ni"), std::string::npos) << "the composition shows while typing";
  driver->System<InputQueue>().Push(TextInputEvent{"你好<b>世界"});
  driver->System<InputQueue>().Push(KeyEvent{Key::Backspace, true});
  driver->System<InputQueue>().Push(KeyEvent{Key::Enter, true});
  driver.Step();
  // Six UTF-16 units fit; the tag is typed text, escaped in the shown label.
  EXPECT_EQ(log, (std::vector<std::string>{"value:你好<b>世", "value:你好<b>", "submit:你好<b>", "end:你好<b>"}));
  EXPECT_FALSE(field.isFocused());
  EXPECT_EQ(field.textComponent->text().find("<b>"), std::string::npos);

  // Pressing elsewhere ends editing too; code-set text passes the same rules.
  Click({540, 960});
  Click({100, 100});
  EXPECT_EQ(log.back(), "end:你好<b>");
  field.contentType = ContentType::IntegerNumber;
  field.SetText("12a34567");
  EXPECT_EQ(field.text(), "123456");
}

TEST_F(Widgets, DropdownShowsItsValueAndPicksFromItsList) {
  Dropdown& dropdown = UiFactory::CreateDropdown(*canvas, "Category", {"全部", "动物", "其他"}, {0.5f, 0.5f}, {},
                                                 {400, 110});
  std::vector<int> changes;
  Connection c = dropdown.onValueChanged.Connect([&](int v) { changes.push_back(v); });
  driver.Step();
  EXPECT_EQ(dropdown.captionText->text(), "全部");
  dropdown.SetValue(7);  // clamped to the last option
  EXPECT_EQ(dropdown.value(), 2);
  EXPECT_EQ(dropdown.captionText->text(), "其他");
  dropdown.SetValueWithoutNotify(0);
  EXPECT_EQ(changes, (std::vector<int>{2}));

  // Open, then pick the second row: rows are 110 tall below the caption (which ends at y 1015), after a 12 gap
  // and 12 padding.
  Click({540, 960});
  ASSERT_TRUE(dropdown.IsExpanded());
  Click({540, 1015 + 12 + 12 + 110 + 55});
  EXPECT_FALSE(dropdown.IsExpanded());
  EXPECT_EQ(dropdown.value(), 1);
  EXPECT_EQ(dropdown.captionText->text(), "动物");
  // A click beside the list closes it unchanged.
  Click({540, 960});
  Click({540, 200});
  driver.Step();
  EXPECT_FALSE(dropdown.IsExpanded());
  EXPECT_EQ(changes, (std::vector<int>{2, 1}));
}

TEST_F(Widgets, SliderFollowsThePointer) {
  Slider& slider = UiFactory::CreateSlider(*canvas, "Volume", {0.5f, 0.5f}, {}, {800, 80});
  slider.maxValue = 10;
  slider.wholeNumbers = true;
  std::vector<float> values;
  Connection c = slider.onValueChanged.Connect([&](float v) { values.push_back(v); });
  driver.Step();
  // The slider spans canvas x 140 ... 940.
  Pointer(PointerPhase::Down, {140 + 800 * 0.31f, 960});
  Pointer(PointerPhase::Move, {140 + 800 * 0.8f, 960});
  Pointer(PointerPhase::Move, {2000, 960});
  Pointer(PointerPhase::Up, {2000, 960});
  driver.Step();
  EXPECT_EQ(values, (std::vector<float>{3, 8, 10}));
  EXPECT_FLOAT_EQ(slider.fillRect->anchorMax().x, 1);
  slider.interactable = false;
  Click({200, 960});
  EXPECT_EQ(slider.value(), 10);
}

// Canvases draw (and are hit-tested) by sorting order; canvases of one order keep their scene order, and switched-off
// ones are left out.
TEST_F(Widgets, CanvasesComeBySortingOrderThenSceneOrder) {
  Scene& scene = driver->ActiveScene();
  GameObject& top = UiFactory::CreateCanvas(scene, "top", 2);
  GameObject& under = UiFactory::CreateCanvas(scene, "under", -1);
  GameObject& middle = UiFactory::CreateCanvas(scene, "middle", 1);
  GameObject& second = UiFactory::CreateCanvas(scene, "second", 0);
  GameObject& alsoTop = UiFactory::CreateCanvas(scene, "alsoTop", 2);
  GameObject& off = UiFactory::CreateCanvas(scene, "off", 1);
  off.SetActive(false);
  std::vector<GameObject*> order;
  for (Canvas* c : driver->System<UiSystem>().Canvases()) order.push_back(&c->gameObject());
  EXPECT_EQ(order, (std::vector<GameObject*>{&under, canvas, &second, &middle, &top, &alsoTop}));
}

} // namespace
} // namespace qb::ui::test
