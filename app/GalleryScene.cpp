// Builds the widget gallery scene.
#include "app/GalleryScene.h"

#include "app/GalleryController.h"
#include "app/GalleryList.h"
#include "app/LinkTap.h"
#include "engine/core/GameObject.h"
#include "engine/core/Scene.h"
#include "engine/render/Image.h"
#include "engine/render/RenderDevice.h"
#include "engine/ui/Button.h"
#include "engine/ui/CanvasGroup.h"
#include "engine/ui/DrawingTools.h"
#include "engine/ui/Dropdown.h"
#include "engine/ui/EventSystem.h"
#include "engine/ui/Image.h"
#include "engine/ui/InputField.h"
#include "engine/ui/Label.h"
#include "engine/ui/RawImage.h"
#include "engine/ui/RecyclingListView.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/ScrollRect.h"
#include "engine/ui/Shadow.h"
#include "engine/ui/Slider.h"
#include "engine/ui/Theme.h"
#include "engine/ui/Toggle.h"
#include "engine/ui/ToggleGroup.h"
#include "engine/ui/UiFactory.h"
#include "engine/core/Utf8.h"

#include <fmt/format.h>

#include <cmath>
#include <numbers>

namespace qb::app {

using namespace qb::ui;

namespace {

// Places a rect by its top-left corner, measured from the parent's top-left corner (y down).
RectTransform& Put(GameObject& object, float x, float y, float w, float h) {
  RectTransform& rect = UiFactory::Rect(object);
  // Both anchors lie on one point, so the size delta set below is the rect's full size and doesn't
  // change with the parent.
  rect.SetAnchors({0, 1}, {0, 1});
  rect.SetPivot({0, 1});
  // The layout's y axis points up, hence the minus: y = 90 lands 90 units below the parent's top
  // edge.
  rect.SetAnchoredPosition({x, -y});
  rect.SetSizeDelta({w, h});
  return rect;
}

// Makes a titled panel across the 1080-wide canvas, one kSpaceLarge in from each side, and returns
// its object as the parent for the contents, which are then placed from the card's own top-left
// corner.
GameObject& Card(GameObject& parent, const char* title, float y, float height) {
  ui::Image& card = UiFactory::CreatePanel(parent, title, theme::kSurface, theme::kRadiusLarge, {}, {}, {});
  Put(card.gameObject(), theme::kSpaceLarge, y, 1080 - 2 * theme::kSpaceLarge, height);
  auto& shadow = card.gameObject().AddComponent<Shadow>();
  shadow.effectColor = theme::kShadow;
  shadow.effectDistance = {0, -theme::kShadowOffset};
  shadow.blur = 16;
  GameObject& heading = UiFactory::CreateObject(card.gameObject(), "Heading");
  Put(heading, 40, 20, 600, 64);
  Label& label = UiFactory::CreateLabel(heading, "Text", title, theme::kFontCaption, theme::kInkMuted,
                                        HorizontalAlignment::Left);
  label.SetFontWeight(FontWeight::Bold);
  return card.gameObject();
}

// Returns the label, which sits inside the holder; the position and size belong to the holder, so
// a later move has to go through the label's parent.
Label& Caption(GameObject& parent, std::string_view text, float x, float y, float w, float h, float size,
               Color color, HorizontalAlignment alignment = HorizontalAlignment::Left) {
  GameObject& holder = UiFactory::CreateObject(parent, "Caption");
  Put(holder, x, y, w, h);
  return UiFactory::CreateLabel(holder, "Text", text, size, color, alignment);
}

// Hands back the component it was given, so a widget can be created, placed and bound to a
// reference in one expression. The empty position and size passed to the factory are replaced
// here.
template <class T> T& At(T& component, float x, float y, float w, float h) {
  Put(component.gameObject(), x, y, w, h);
  return component;
}

// Mixes all four channels, alpha too: t = 0 gives a and t = 1 gives b. t isn't clamped, so the
// caller keeps it between 0 and 1.
Color LerpColor(Color a, Color b, float t) {
  return {a.r + (b.r - a.r) * t, a.g + (b.g - a.g) * t, a.b + (b.b - a.b) * t, a.a + (b.a - a.a) * t};
}

// A soft avatar picture made by our own code: a sunny disc on a sky gradient.
TexturePtr MakeAvatar(RenderDevice& device) {
  constexpr int kSize = 96;
  qb::Image image(kSize, kSize);
  for (int y = 0; y < kSize; ++y) {
    for (int x = 0; x < kSize; ++x) {
      // Runs from 0 in row 0 to 95/96 in the last row, so the gradient ends just short of
      // kSurface.
      const float t = static_cast<float>(y) / kSize;
      Color c = LerpColor(theme::kSecondary, theme::kSurface, t);
      const float dx = x - kSize * 0.5f;
      const float dy = y - kSize * 0.42f;
      const float d = std::sqrt(dx * dx + dy * dy);
      // A disc of radius 24.96 around (48, 40.32); it reaches about row 65 and so stays clear of
      // the band that starts at row 75.
      if (d < kSize * 0.26f) c = theme::kAccent;
      if (y > kSize * 0.78f) c = theme::kSuccess;
      image.SetPixel(x, y, c.ToRgba8());
    }
  }
  return device.CreateTexture(image);
}

void AddSampleStrokes(GameObject& strokes) {
  // Draws one curve: point maps t from 0 to 1 to a position, sampled at count + 1 values so that
  // both ends are included. For the sun, 48 steps give 49 points, the last back on the first,
  // which closes the circle.
  auto stroke = [&](Color color, float width, auto point, int count) {
    GameObject& object = strokes.CreateChild("Stroke");
    auto& renderer = object.AddComponent<StrokeRenderer>();
    renderer.line.SetColor(color);
    renderer.line.SetWidth(width);
    for (int i = 0; i <= count; ++i) renderer.line.AddPosition(point(static_cast<float>(i) / count));
  };
  constexpr float kPi = std::numbers::pi_v<float>;
  // A smiling sun over a wave.
  stroke(theme::kAccent, 0.35f, [&](float t) { return Vector3{-1.5f + 1.6f * std::cos(2 * kPi * t),
                                                              1.8f + 1.6f * std::sin(2 * kPi * t), 0}; }, 48);
  stroke(theme::kInk, 0.2f, [&](float t) { return Vector3{-2.3f + 1.6f * t, 1.4f - 0.6f * std::sin(kPi * t), 0}; },
         16);
  // Two full waves across x -4.2 to 4.2, since sin(4 * pi * t) repeats at t = 0.5.
  stroke(theme::kSecondary, 0.3f, [&](float t) { return Vector3{-4.2f + 8.4f * t, -2.2f + 0.7f * std::sin(4 * kPi * t), 0}; },
         64);
  // Two points only 0.01 apart under a width of 0.5, so the line looks like a dot.
  stroke(theme::kPrimary, 0.5f, [&](float t) { return Vector3{2.2f + 0.01f * t, 2.6f, 0}; }, 1);
}

} // namespace

// Lays the gallery out from top to bottom with fixed coordinates for a canvas of 1080 by 1920, so
// a card that grows means moving those below it by hand. The handlers capture references to
// widgets, which bind to the widgets themselves and not to the local names, so they work after
// Build returns as long as the widgets exist.
void GalleryScene::Build(Scene& scene, RenderDevice* device) {
  UiFactory::CreateEventSystem(scene);
  GameObject& canvas = UiFactory::CreateCanvas(scene, "Canvas");
  auto& controller = canvas.AddComponent<GalleryController>();
  auto& connections = controller.connections;

  ui::Image& paper = UiFactory::CreatePanel(canvas, "Background", theme::kPaper, 0, {}, {}, {});
  UiFactory::Rect(paper.gameObject()).Stretch();
  paper.raycastTarget = false;

  // Header: title, subtitle, a countdown ring and an avatar.
  Label& title = Caption(canvas, "Quibbo 组件一览", theme::kSpaceLarge, 56, 700, 96, theme::kFontTitle, theme::kInk);
  title.SetFontWeight(FontWeight::Bold);
  Caption(canvas, "你画我猜 · 接力派对", theme::kSpaceLarge, 150, 700, 56, theme::kFontCaption, theme::kInkMuted);
  ui::Image& ringBack = At(UiFactory::CreatePanel(canvas, "RingBack", theme::kSurfaceSunken, 60, {}, {}, {}), 780, 60,
                       120, 120);
  // Three stacked discs make the ring: the sunken back, a 70% radial fill and a paper-coloured
  // hole. The hole is 88 wide in 120, which leaves a band of 16; the radii of 60 and 44 are half
  // the sizes, so the panels come out round.
  ui::Image& ring = UiFactory::CreatePanel(ringBack.gameObject(), "Ring", theme::kPrimary, 60, {0.5f, 0.5f}, {}, {120, 120});
  ring.type = ui::Image::Type::Filled;
  ring.fillMethod = FillMethod::Radial360;
  ring.fillAmount = 0.7f;
  ui::Image& ringHole = UiFactory::CreatePanel(ringBack.gameObject(), "Hole", theme::kPaper, 44, {0.5f, 0.5f}, {}, {88, 88});
  Label& seconds = UiFactory::CreateLabel(ringHole.gameObject(), "Seconds", "42", theme::kFontCaption, theme::kPrimary);
  seconds.SetFontWeight(FontWeight::Bold);
  RawImage& avatar = At(canvas.CreateChild("Avatar").AddComponent<RawImage>(), 924, 60, 108, 108);
  if (device) avatar.texture = MakeAvatar(*device);

  // Buttons.
  GameObject& buttons = Card(canvas, "按钮", 230, 290);
  Label& status = Caption(buttons, "点一下按钮试试", 40, 210, 900, 60, theme::kFontCaption, theme::kInkMuted);
  Button& start = At(UiFactory::CreateButton(buttons, "Start", "开始游戏", {}, {}, {}, theme::kPrimary), 40, 90, 290, 110);
  Button& create = At(UiFactory::CreateButton(buttons, "Create", "创建房间", {}, {}, {}, theme::kSecondary), 354, 90,
                      290, 110);
  Button& disabled = At(UiFactory::CreateButton(buttons, "Disabled", "暂不可用", {}, {}, {}, theme::kAccent), 668, 90,
                        276, 110);
  disabled.interactable = false;
  disabled.gameObject().GetComponent<ui::Image>()->material = &Material::Grey();
  // The click handler outlives this function, so the count lives on the heap and is owned by the
  // handler through its copy of the pointer.
  auto counter = std::make_shared<int>(0);
  connections.push_back(start.onClick.Connect([&status, counter] {
    status.SetText(fmt::format("已点击 <color=#FF7A59>开始游戏</color> {} 次", ++*counter));
  }));
  connections.push_back(create.onClick.Connect([&status] { status.SetText("<color=#4C9AFF>房间已创建</color>"); }));

  // Tabs, toggles, slider.
  GameObject& choices = Card(canvas, "标签页 · 开关 · 滑动条", 540, 380);
  auto& tabs = choices.AddComponent<ToggleGroup>();
  const char* tabNames[] = {"全部好友", "关注", "好友申请"};
  for (int i = 0; i < 3; ++i)
    At(UiFactory::CreateTab(choices, "Tab", tabNames[i], {}, {}, {}, tabs), 40 + 300.f * static_cast<float>(i), 90,
       280, 88);
  // The two room toggles get an object and a group of their own, as the card's group already holds
  // the tabs.
  GameObject& privacy = UiFactory::CreateObject(choices, "Privacy");
  Put(privacy, 40, 200, 900, 80);
  auto& privacyGroup = privacy.AddComponent<ToggleGroup>();
  At(UiFactory::CreateToggle(privacy, "Public", "公开房间", {}, {}, {}, &privacyGroup), 0, 0, 300, 80).SetIsOn(true);
  At(UiFactory::CreateToggle(privacy, "Private", "私密房间", {}, {}, {}, &privacyGroup), 320, 0, 300, 80);
  // No group is passed, so this toggle switches independently of the two beside it.
  At(UiFactory::CreateToggle(privacy, "Mute", "静音", {}, {}, {}), 660, 0, 240, 80);
  Caption(choices, "音量", 40, 296, 120, 64, theme::kFontBody, theme::kInk);
  Slider& volume = At(UiFactory::CreateSlider(choices, "Volume", {}, {}, {}), 170, 290, 620, 76);
  volume.minValue = 0;
  volume.maxValue = 100;
  volume.wholeNumbers = true;
  // The range is set first, so 60 lies within it. No change is reported here, which is why the
  // caption below starts with a 60 written by hand; change the two together.
  volume.SetValueWithoutNotify(60);
  Label& volumeText = Caption(choices, "60", 810, 296, 130, 64, theme::kFontBody, theme::kPrimary,
                              HorizontalAlignment::Right);
  connections.push_back(volume.onValueChanged.Connect(
      [&volumeText](float v) { volumeText.SetText(fmt::format("{}", static_cast<int>(v))); }));

  // Drop-down and input field.
  GameObject& form = Card(canvas, "下拉菜单 · 输入框", 940, 250);
  Dropdown& category = At(UiFactory::CreateDropdown(form, "Category", {"全部", "动物", "食物", "成语", "其他"}, {}, {}, {}),
                          40, 90, 380, 110);
  Label& picked = Caption(form, "分类：全部", 40, 204, 380, 40, theme::kFontSmall, theme::kInkMuted);
  connections.push_back(category.onValueChanged.Connect([&picked, &category](int v) {
    picked.SetText("分类：" + category.options[static_cast<std::size_t>(v)].text);
  }));
  InputField& guess = At(UiFactory::CreateInputField(form, "Guess", "输入你的猜测…", {}, {}, {}), 444, 90, 500, 110);
  guess.characterLimit = 12;
  Label& count = Caption(form, "0 / 12", 444, 204, 500, 40, theme::kFontSmall, theme::kInkMuted,
                         HorizontalAlignment::Right);
  // Counts UTF-16 units, so a character outside the basic plane, such as many emoji, counts as
  // two. The 12 repeats the characterLimit above.
  connections.push_back(guess.onValueChanged.Connect([&count](const std::string& text) {
    count.SetText(fmt::format("{} / 12", utf8::Utf16Length(text)));
  }));
  // Comes after the handler is connected, so a change raised by this call reaches the counter; the
  // six characters read as 6 / 12.
  guess.SetText("一只会飞的猫");

  // Rich text with a link.
  GameObject& rich = Card(canvas, "富文本", 1210, 156);
  Label& richText = Caption(rich, "", 40, 80, 900, 70, theme::kFontBody, theme::kInk);
  richText.SetText("<color=#FF7A59>红色</color>、<size=56>大字</size><space=12>和"
                   "<link=\"privacy\"><color=#4C9AFF>《隐私政策》</color></link>");
  // Lets pointer hits reach the label. LinkTap goes on the same object because it looks up the
  // label there.
  richText.raycastTarget = true;
  Label& linkStatus = Caption(rich, "点击链接试试", 600, 20, 340, 64, theme::kFontSmall, theme::kInkMuted,
                              HorizontalAlignment::Right);
  auto& tap = richText.gameObject().AddComponent<LinkTap>();
  tap.status = Handle<Label>(&linkStatus);

  // The recycling list and the drawing board, side by side.
  const float bottomTop = 1480;
  const float bottomHeight = 1920 - bottomTop - theme::kSpaceLarge;
  // Two panels share the width with three margins: left, middle and right. A margin of 40 would
  // make each 480 wide and 400 high.
  const float half = (1080 - 3 * theme::kSpaceLarge) / 2;
  ScrollRect& list = At(UiFactory::CreateScrollView(canvas, "Players", {}, {}, {}), theme::kSpaceLarge, bottomTop, half,
                        bottomHeight);
  auto& source = list.gameObject().AddComponent<GalleryList>();
  auto& recycling = list.gameObject().AddComponent<RecyclingListView>();
  recycling.dataSource = &source;
  recycling.spacing = 4;
  // Has to follow the source and the spacing, which the reload works from.
  recycling.ReloadData();

  ui::Image& board = At(UiFactory::CreatePanel(canvas, "Board", theme::kSurface, theme::kRadiusLarge, {}, {}, {}),
                    2 * theme::kSpaceLarge + half, bottomTop, half, bottomHeight);
  auto& boardShadow = board.gameObject().AddComponent<Shadow>();
  boardShadow.effectColor = theme::kShadow;
  boardShadow.effectDistance = {0, -theme::kShadowOffset};
  GameObject& drawingArea = UiFactory::CreateObject(board.gameObject(), "DrawingArea");
  Put(drawingArea, 12, 12, half - 24, bottomHeight - 130);
  auto& drawingHit = drawingArea.AddComponent<ui::Image>();
  drawingHit.color = theme::kPaper;
  drawingHit.cornerRadius = theme::kRadius;
  GameObject& strokes = UiFactory::CreateStretched(drawingArea, "Strokes");
  auto& tools = drawingArea.AddComponent<DrawingTools>();
  tools.strokeRoot = Handle<GameObject>(&strokes);
  // The click handlers below keep pointers to these tools, so they are static and outlive Build.
  // The eraser's colour is that of the drawing area, which lets it cover strokes; change both
  // together.
  static const DrawingTool kPencil{"铅笔", &Material::Default(), std::nullopt};
  static const DrawingTool kGrey{"灰笔", &Material::Grey(), std::nullopt};
  static const DrawingTool kEraser{"橡皮", &Material::Default(), theme::kPaper};
  tools.SelectTool(&kPencil);
  tools.SelectThickness(0.15f);
  tools.brushColor = [] { return theme::kInk; };
  AddSampleStrokes(strokes);
  const DrawingTool* toolList[] = {&kPencil, &kGrey, &kEraser};
  float x = 12;
  for (const DrawingTool* tool : toolList) {
    Button& b = At(UiFactory::CreateButton(board.gameObject(), "Tool", tool->name, {}, {}, {}, theme::kSecondary), x,
                   bottomHeight - 106, 110, 90);
    b.gameObject().GetChild(0).GetComponent<Label>()->SetFontSize(theme::kFontSmall);
    // tool is captured by value because it changes with each turn of the loop.
    connections.push_back(b.onClick.Connect([&tools, tool] { tools.SelectTool(tool); }));
    x += 118;
  }
  // After three steps of 118, x is 366, and this button takes the rest of the row up to 12 from
  // the board's edge: 102 wide when half is 480.
  Button& clear = At(UiFactory::CreateButton(board.gameObject(), "Clear", "清空", {}, {}, {}, theme::kDanger), x,
                     bottomHeight - 106, half - 12 - x, 90);
  clear.gameObject().GetChild(0).GetComponent<Label>()->SetFontSize(theme::kFontSmall);
  connections.push_back(clear.onClick.Connect([&tools] { tools.ClearCanvas(); }));

  // A toast in a half-transparent group, with its shadow.
  GameObject& toastHolder = UiFactory::CreateObject(canvas, "Toast");
  // Centred, with 290 left on both sides, in the gap between the rich-text card's end at 1366 and
  // the bottom panels at 1480.
  Put(toastHolder, 290, 1388, 500, 72);
  auto& toastGroup = toastHolder.AddComponent<CanvasGroup>();
  toastGroup.alpha = 0.92f;
  toastGroup.blocksRaycasts = false;
  ui::Image& toast = UiFactory::CreatePanel(toastHolder, "Panel", theme::kInk, 38, {}, {}, {});
  UiFactory::Rect(toast.gameObject()).Stretch();
  UiFactory::CreateLabel(toast.gameObject(), "Text", "欢迎来到 Quibbo！", theme::kFontCaption, theme::kInkOnPrimary);
}

} // namespace qb::app
