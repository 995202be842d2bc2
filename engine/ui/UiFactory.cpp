// Builders of themed user-interface objects.
#include "engine/ui/UiFactory.h"

#include "engine/core/GameObject.h"
#include "engine/core/Scene.h"
#include "engine/ui/Button.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/Dropdown.h"
#include "engine/ui/EventSystem.h"
#include "engine/ui/Image.h"
#include "engine/ui/InputField.h"
#include "engine/ui/Label.h"
#include "engine/ui/RectMask.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/ScrollRect.h"
#include "engine/ui/Shadow.h"
#include "engine/ui/Slider.h"
#include "engine/ui/TabLook.h"
#include "engine/ui/Theme.h"
#include "engine/ui/Toggle.h"
#include "engine/ui/ToggleGroup.h"

namespace qb::ui {

namespace {

// A radius larger than any control: drawing clamps it to half the shorter side, which makes a pill.
constexpr float kPill = 10000;

// The offset is negative because y grows upwards in canvas space, so the shadow falls 8 units
// below the object. The blur follows from the same constant: 8 * 1.5 = 12 units.
Shadow& AddShadow(GameObject& object) {
  auto& shadow = object.AddComponent<Shadow>();
  shadow.effectColor = theme::kShadow;
  shadow.effectDistance = {0, -theme::kShadowOffset};
  shadow.blur = theme::kShadowOffset * 1.5f;
  return shadow;
}

} // namespace

GameObject& UiFactory::CreateCanvas(Scene& scene, std::string name, int sortingOrder) {
  GameObject& object = scene.CreateObject(std::move(name));
  object.AddComponent<RectTransform>();
  object.AddComponent<Canvas>().sortingOrder = sortingOrder;
  return object;
}

GameObject& UiFactory::CreateEventSystem(Scene& scene) {
  GameObject& object = scene.CreateObject("EventSystem");
  object.AddComponent<EventSystem>();
  return object;
}

// Reuses the rect the object already has, so calling it repeatedly on one object adds no second
// one. The builders below rely on this to adjust a rect after CreateObject, CreateStretched or
// CreatePanel has made it.
RectTransform& UiFactory::Rect(GameObject& object) {
  if (auto* rect = object.GetComponent<RectTransform>()) return *rect;
  return object.AddComponent<RectTransform>();
}

GameObject& UiFactory::CreateObject(GameObject& parent, std::string name, Vector2 anchor, Vector2 position,
                                    Vector2 size) {
  GameObject& object = parent.CreateChild(std::move(name));
  object.AddComponent<RectTransform>().Place(anchor, position, size);
  return object;
}

// The inset is the same on all four sides. Callers that need uneven margins create the child with
// the default of 0 and then call Stretch again on its rect.
GameObject& UiFactory::CreateStretched(GameObject& parent, std::string name, float inset) {
  GameObject& object = parent.CreateChild(std::move(name));
  object.AddComponent<RectTransform>().Stretch(inset, inset, inset, inset);
  return object;
}

// Returns the image, not the object. The control builders go through gameObject() to add their
// component beside it, so that the control and its background share one rect.
Image& UiFactory::CreatePanel(GameObject& parent, std::string name, Color color, float radius, Vector2 anchor,
                              Vector2 position, Vector2 size) {
  GameObject& object = CreateObject(parent, std::move(name), anchor, position, size);
  auto& image = object.AddComponent<Image>();
  image.color = color;
  image.cornerRadius = radius;
  return image;
}

// The label takes its size from the parent, so text that needs its own margins or position gets a
// holder object first, as in CreateToggle and CreateDropdown. Text is centred vertically whatever
// the horizontal alignment.
Label& UiFactory::CreateLabel(GameObject& parent, std::string name, std::string_view text, float fontSize,
                              Color color, HorizontalAlignment alignment) {
  GameObject& object = CreateStretched(parent, std::move(name));
  auto& label = object.AddComponent<Label>();
  label.SetText(text);
  label.SetFontSize(fontSize);
  label.color = color;
  label.SetAlignment(alignment, VerticalAlignment::Middle);
  return label;
}

Button& UiFactory::CreateButton(GameObject& parent, std::string name, std::string_view caption, Vector2 anchor,
                                Vector2 position, Vector2 size, Color color) {
  // A pill: the radius is clamped to half the height, whatever size the button is given later.
  Image& background = CreatePanel(parent, std::move(name), color, kPill, anchor, position, size);
  AddShadow(background.gameObject());
  auto& button = background.gameObject().AddComponent<Button>();
  button.targetGraphic = Handle<Graphic>(&background);
  Label& label = CreateLabel(background.gameObject(), "Text", caption, theme::kFontBody, theme::kInkOnPrimary);
  label.SetFontWeight(FontWeight::Bold);
  return button;
}

Toggle& UiFactory::CreateToggle(GameObject& parent, std::string name, std::string_view caption, Vector2 anchor,
                                Vector2 position, Vector2 size, ToggleGroup* group) {
  GameObject& object = CreateObject(parent, std::move(name), anchor, position, size);
  // The whole row is the hit area; the box sits at its left.
  auto& hit = object.AddComponent<Image>();
  // Fully transparent, so only the box, its mark and the caption are seen.
  hit.color = Color::Clear();
  const float box = 60;
  // Anchored at the middle of the row's left edge and moved right by half its width, 60 / 2 = 30,
  // so a centred pivot puts its left side flush with the row.
  Image& frame = CreatePanel(object, "Box", theme::kSurface, theme::kRadiusSmall, {0, 0.5f}, {box / 2, 0}, {box, box});
  frame.color = theme::kSurfaceSunken;
  // The mark is the box scaled by 0.6, corners included: 36 units a side with a radius of 9.6.
  Image& mark = CreatePanel(frame.gameObject(), "Checkmark", theme::kPrimary, theme::kRadiusSmall * 0.6f,
                            {0.5f, 0.5f}, {}, {box * 0.6f, box * 0.6f});
  auto& toggle = object.AddComponent<Toggle>();
  toggle.targetGraphic = Handle<Graphic>(&frame);
  toggle.graphic = Handle<Graphic>(&mark);
  // A new toggle is off, so the mark must start hidden. Toggle would not do it later by itself:
  // setting false on a toggle that is already off returns before ShowGraphic.
  mark.SetEnabled(false);
  GameObject& textHolder = CreateStretched(object, "Label");
  // Replaces the zero insets with a left one of 60 + 24 = 84, which starts the caption one space
  // after the box.
  Rect(textHolder).Stretch(box + theme::kSpace, 0, 0, 0);
  CreateLabel(textHolder, "Text", caption, theme::kFontBody, theme::kInk, HorizontalAlignment::Left);
  // Being off, the toggle switches nothing else off as it joins, and joining does not turn it on
  // either. Without a group it flips freely.
  if (group) toggle.SetGroup(group);
  return toggle;
}

Toggle& UiFactory::CreateTab(GameObject& parent, std::string name, std::string_view caption, Vector2 anchor,
                             Vector2 position, Vector2 size, ToggleGroup& group) {
  Image& pill = CreatePanel(parent, std::move(name), theme::kSurface, kPill, anchor, position, size);
  auto& toggle = pill.gameObject().AddComponent<Toggle>();
  Label& label = CreateLabel(pill.gameObject(), "Text", caption, theme::kFontCaption, theme::kInkMuted);
  label.SetFontWeight(FontWeight::Bold);
  // The toggle's graphic stays unset, so ShowGraphic has nothing to show or hide here. The look of
  // a tab is left to TabLook, which is handed the toggle, the pill and the caption.
  auto& look = pill.gameObject().AddComponent<TabLook>();
  look.toggle = Handle<Toggle>(&toggle);
  look.pill = Handle<Image>(&pill);
  look.caption = Handle<Label>(&label);
  toggle.SetGroup(&group);
  return toggle;
}

Slider& UiFactory::CreateSlider(GameObject& parent, std::string name, Vector2 anchor, Vector2 position,
                                Vector2 size) {
  GameObject& object = CreateObject(parent, std::move(name), anchor, position, size);
  auto& hit = object.AddComponent<Image>();
  hit.color = Color::Clear();
  const float track = 20;
  Image& background = CreatePanel(object, "Background", theme::kSurfaceSunken, track / 2, {0.5f, 0.5f}, {},
                                  {size.x, track});
  // Anchoring to both side edges makes the track follow the slider's width when it is resized
  // later. The size delta must then be reset: on a stretched axis it adds to the parent's width,
  // so leaving 400 on a slider 400 wide would give a track of 800.
  Rect(background.gameObject()).SetAnchors({0, 0.5f}, {1, 0.5f});
  Rect(background.gameObject()).SetSizeDelta({0, track});
  Image& fill = CreatePanel(background.gameObject(), "Fill", theme::kPrimary, track / 2, {0, 0}, {}, {0, 0});
  // Covers the left half of the track at first, through anchors alone; the zero size delta leaves
  // no extra width or height.
  Rect(fill.gameObject()).SetAnchors({0, 0}, {0.5f, 1});
  Rect(fill.gameObject()).SetSizeDelta({0, 0});
  // The handle gets its own area over the whole slider instead of being a child of the track, so
  // its 56 units are laid out apart from the track's height of 20.
  GameObject& area = CreateStretched(object, "HandleArea");
  const float knob = 56;
  Image& handle = CreatePanel(area, "Handle", theme::kSurface, kPill, {0.5f, 0.5f}, {}, {knob, knob});
  AddShadow(handle.gameObject());
  auto& slider = object.AddComponent<Slider>();
  slider.fillRect = Handle<RectTransform>(&Rect(fill.gameObject()));
  slider.handleRect = Handle<RectTransform>(&Rect(handle.gameObject()));
  slider.targetGraphic = Handle<Graphic>(&handle);
  return slider;
}

InputField& UiFactory::CreateInputField(GameObject& parent, std::string name, std::string_view placeholder,
                                        Vector2 anchor, Vector2 position, Vector2 size) {
  Image& background = CreatePanel(parent, std::move(name), theme::kSurface, theme::kRadius, anchor, position, size);
  AddShadow(background.gameObject());
  GameObject& area = CreateStretched(background.gameObject(), "TextArea");
  // 24 + 8 = 32 units are kept free at the left and right, none above or below.
  Rect(area).Stretch(theme::kSpace + 8, 0, theme::kSpace + 8, 0);
  // Hint and text fill the same area with the same size and alignment, so typed text begins where
  // the hint began.
  Label& hint = CreateLabel(area, "Placeholder", placeholder, theme::kFontBody, theme::kInkMuted,
                            HorizontalAlignment::Left);
  Label& text = CreateLabel(area, "Text", "", theme::kFontBody, theme::kInk, HorizontalAlignment::Left);
  // Text longer than the field stays on its line instead of wrapping out of the box.
  text.SetWrap(false);
  auto& field = background.gameObject().AddComponent<InputField>();
  field.textComponent = Handle<Label>(&text);
  field.placeholder = Handle<Label>(&hint);
  field.targetGraphic = Handle<Graphic>(&background);
  return field;
}

Dropdown& UiFactory::CreateDropdown(GameObject& parent, std::string name, const std::vector<std::string>& options,
                                    Vector2 anchor, Vector2 position, Vector2 size) {
  Image& background = CreatePanel(parent, std::move(name), theme::kSurface, theme::kRadius, anchor, position, size);
  AddShadow(background.gameObject());
  GameObject& area = CreateStretched(background.gameObject(), "CaptionArea");
  // The right inset leaves room for the arrow: its holder is centred 48 from the right edge and 64
  // wide, so it reaches 48 + 32 = 80 units in, just where the caption ends.
  Rect(area).Stretch(theme::kSpace + 8, 0, 80, 0);
  Label& caption = CreateLabel(area, "Label", "", theme::kFontBody, theme::kInk, HorizontalAlignment::Left);
  // A small downward chevron drawn as text keeps to the font's own shapes.
  GameObject& arrowHolder = CreateObject(background.gameObject(), "Arrow", {1, 0.5f}, {-48, 0}, {64, 64});
  CreateLabel(arrowHolder, "Text", "▼", theme::kFontCaption, theme::kPrimary);
  auto& dropdown = background.gameObject().AddComponent<Dropdown>();
  dropdown.captionText = Handle<Label>(&caption);
  dropdown.targetGraphic = Handle<Graphic>(&background);
  // Options come last, when captionText is already set and the dropdown has a label to write to.
  dropdown.AddOptions(options);
  return dropdown;
}

ScrollRect& UiFactory::CreateScrollView(GameObject& parent, std::string name, Vector2 anchor, Vector2 position,
                                        Vector2 size) {
  Image& background = CreatePanel(parent, std::move(name), theme::kSurfaceSunken, theme::kRadius, anchor, position,
                                  size);
  GameObject& viewport = CreateStretched(background.gameObject(), "Viewport", theme::kSpaceSmall);
  // The mask sits on the viewport, not the background, so content is cut 12 units inside the
  // panel's edge.
  viewport.AddComponent<RectMask>();
  GameObject& content = viewport.CreateChild("Content");
  auto& contentRect = content.AddComponent<RectTransform>();
  // Content spans the viewport's top edge and has its pivot there, so giving it more height
  // extends it downwards while its top stays put. The zero size delta means the viewport's full
  // width and no height; the view that fills it must set the height.
  contentRect.SetAnchors({0, 1}, {1, 1});
  contentRect.SetPivot({0.5f, 1});
  contentRect.SetSizeDelta({0, 0});
  auto& scroll = background.gameObject().AddComponent<ScrollRect>();
  scroll.viewport = Handle<RectTransform>(&Rect(viewport));
  scroll.content = Handle<RectTransform>(&contentRect);
  return scroll;
}

} // namespace qb::ui
