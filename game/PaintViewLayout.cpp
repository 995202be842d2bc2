// The layout of the round container and its three panels on the 1080 x 1920 canvas, in the one theme: captions in
// a header card; the drawing board with its ring, tools, palette and submit button; the word choice card; the
// start banner; the guessing panel with the replayed picture, its time bar and the answer input.
#include "engine/core/GameObject.h"
#include "engine/ui/Button.h"
#include "engine/ui/CanvasGroup.h"
#include "engine/ui/EventSystem.h"
#include "engine/ui/Image.h"
#include "engine/ui/InputField.h"
#include "engine/ui/Label.h"
#include "engine/ui/RawImage.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/Shadow.h"
#include "engine/ui/Theme.h"
#include "engine/ui/ToggleGroup.h"
#include "engine/ui/UiFactory.h"
#include "game/ColorManager.h"
#include "game/ColorPickerUI.h"
#include "game/PaintAlert.h"
#include "game/PaintAnswerView.h"
#include "game/PaintCanvas.h"
#include "game/PaintView.h"
#include "game/RoundWaitingView.h"
#include "game/SelectWordView.h"
#include "game/StageWidgets.h"
#include "shell/DialogMasks.h"

namespace qb {

using namespace qb::ui;

namespace {

// Creates the round screen's widget tree in code and hands the pieces to the view classes through
// their public fields. PaintView::Build makes the container first, because the helpers store it as
// a back pointer and put their signal connections in its links. The helpers then fill one panel
// apiece: widgets are created under the panel, stored in its fields, and their clicks are
// connected to its methods. Positions are offsets from the anchor given beside them, with y
// growing upwards. UseMask is a separate later step that needs the fields Build has set.
constexpr float kCardWidth = 1080 - 2 * theme::kSpace;

// The holder takes the place and size and the wrapping label is its child, so the returned Label
// sits on the child object, not on the one called `name`. The text starts empty for the caller to
// set.
Label& Caption(GameObject& parent, const char* name, Vector2 position, Vector2 size, float fontSize = theme::kFontCaption) {
  GameObject& holder = UiFactory::CreateObject(parent, name, {0.5f, 0.5f}, position, size);
  Label& label = UiFactory::CreateLabel(holder, "Text", "", fontSize, theme::kInk);
  label.SetWrap(true);
  return label;
}

// A ring: a faint full circle under a radially filled one, with a label in the middle.
ui::Image& Ring(GameObject& parent, const char* name, Vector2 anchor, Vector2 position, float diameter, Label*& text) {
  // Returns the fill, not the track, because the fill is the part whose amount shows the time; the
  // label comes back through `text`. The track is the parent of the other two circles, so moving
  // or hiding it takes the whole ring along.
  ui::Image& track = UiFactory::CreatePanel(parent, name, theme::kSurfaceSunken, diameter / 2, anchor, position,
                                        {diameter, diameter});
  ui::Image& fill = UiFactory::CreatePanel(track.gameObject(), "Fill", theme::kInkMuted, diameter / 2, {0.5f, 0.5f}, {},
                                       {diameter, diameter});
  // Radial filling lets the arc be shortened by changing one fill amount, without touching the
  // geometry.
  fill.type = ui::Image::Type::Filled;
  fill.fillMethod = FillMethod::Radial360;
  fill.raycastTarget = false;
  // The hole turns the two discs into a band 12 wide: for a diameter of 150 it is 126 across with
  // a radius of 63, against 75 outside. It has the card's surface colour, so it blends in only on
  // a kSurface background.
  ui::Image& hole = UiFactory::CreatePanel(track.gameObject(), "Hole", theme::kSurface, diameter / 2 - 12, {0.5f, 0.5f},
                                       {}, {diameter - 24, diameter - 24});
  hole.raycastTarget = false;
  text = &UiFactory::CreateLabel(hole.gameObject(), "Seconds", "", theme::kFontHeading, theme::kInk);
  text->SetFontWeight(FontWeight::Bold);
  return fill;
}

// Fills the drawing panel from top to bottom and connects its controls. The lambdas capture
// references to objects, not to this function's locals, so they stay valid after it returns for as
// long as those objects live.
void BuildCanvasPanel(PaintView& view, PaintCanvas& canvas) {
  GameObject& panel = canvas.gameObject();
  canvas.paintView = &view;

  // The board: a white square whose largest centred square frames the drawing units.
  ui::Image& board = UiFactory::CreatePanel(panel, "Board", theme::kSurface, theme::kRadius, {0.5f, 1}, {0, -830},
                                        {1000, 1000});
  board.gameObject().AddComponent<Shadow>().effectColor = theme::kShadow;
  GameObject& root = UiFactory::CreateStretched(board.gameObject(), "Root", 8);
  GameObject& strokes = UiFactory::CreateStretched(root, "Strokes");
  // The tools sit on the board's object but put their strokes under the separate Strokes child.
  // The same object is handed out three times below: as the view's manager, the canvas's manager
  // and the canvas's raycaster.
  DrawingTools& tools = board.gameObject().AddComponent<DrawingTools>();
  tools.strokeRoot = &strokes;
  // The colour is asked for at each call instead of being stored here, so a new palette choice
  // needs no message to the tools.
  tools.brushColor = [] { return ColorManager::Instance().CurrentColor(); };
  view.root = &root;
  view.manager = &tools;
  canvas.drawRaycaster = &tools;
  canvas.manager = &tools;

  Label* seconds = nullptr;
  // Ring writes `seconds` during this call, so the label can be stored only afterwards.
  canvas.timingCircle = &Ring(panel, "TimingCircle", {1, 1}, {-110, -300}, 150, seconds);
  canvas.timingText = seconds;

  // Tools: pen and eraser, three thicknesses.
  view.tools.push_back(std::make_unique<DrawingTool>(DrawingTool{"画笔", &Material::Default(), std::nullopt}));
  // The eraser is a tool with a fixed white, matching the board, while the pen carries no colour
  // of its own. The order of these two entries must match penNames below, since a tab selects by
  // index.
  view.tools.push_back(std::make_unique<DrawingTool>(DrawingTool{"橡皮", &Material::Default(), Color::White()}));
  // view.tools owns the tools and the canvas gets plain pointers to them. Growing the vector would
  // not move the tools, but removing one would leave its pointer in pens dangling.
  for (const auto& tool : view.tools) canvas.pens.push_back(tool.get());
  // Parallel to sizeNames below: index 0 is the thin 0.06 and index 2 the thick 0.4. Change both
  // lists together.
  canvas.sizes = {0.06f, 0.15f, 0.4f};
  GameObject& row = UiFactory::CreateObject(panel, "Tools", {0.5f, 0}, {0, 470}, {kCardWidth, 110});
  ToggleGroup& penGroup = row.AddComponent<ToggleGroup>();
  // This small object exists to carry a second toggle group, so that choosing a thickness does not
  // untick the pen. The size tabs themselves are still children of the row and are placed from its
  // left edge.
  GameObject& sizeHolder = UiFactory::CreateObject(row, "Sizes", {0.5f, 0.5f}, {}, {10, 10});
  ToggleGroup& sizeGroup = sizeHolder.AddComponent<ToggleGroup>();
  const char* penNames[] = {"画笔", "橡皮"};
  for (int i = 0; i < 2; ++i) {
    // The tabs are 200 apart and 180 wide, at 110 and 310, which leaves a gap of 20. The size tabs
    // further down keep the same gap with a step of 130 and a width of 110.
    Toggle& tab = UiFactory::CreateTab(row, penNames[i], penNames[i], {0, 0.5f}, {110 + 200.0f * i, 0}, {180, 96},
                                       penGroup);
    canvas.penTabs.push_back(&tab);
    // A switch within the group also signals the tab that goes off; the check on `on` lets just
    // the newly ticked one select. The index is captured by value because the loop variable is
    // gone when the signal fires.
    view.links.push_back(tab.onValueChanged.Connect([&canvas, i](bool on) {
      if (on) canvas.SelectPen(i);
    }));
  }
  const char* sizeNames[] = {"细", "中", "粗"};
  for (int i = 0; i < 3; ++i) {
    Toggle& tab = UiFactory::CreateTab(row, sizeNames[i], sizeNames[i], {0, 0.5f}, {500 + 130.0f * i, 0}, {110, 96},
                                       sizeGroup);
    canvas.sizeTabs.push_back(&tab);
    view.links.push_back(tab.onValueChanged.Connect([&canvas, i](bool on) {
      if (on) canvas.SelectSize(i);
    }));
  }
  Button& trash = UiFactory::CreateButton(row, "Trash", "清空", {1, 0.5f}, {-100, 0}, {170, 96}, theme::kSecondary);

  // The palette and the swatch.
  constexpr Vector2 kPaletteSize{760, 100};
  ui::Image& palette = UiFactory::CreatePanel(panel, "Palette", Color::White(), theme::kRadiusSmall, {0.5f, 0},
                                          {-110, 320}, kPaletteSize);
  ColorPickerUI& picker = palette.gameObject().AddComponent<ColorPickerUI>();
  // The palette image is made at half the panel's 760 x 100 in both directions, so it is stretched
  // evenly. Keep that ratio if kPaletteSize changes.
  picker.colorPallet = ColorPickerUI::MakePalette(380, 50);
  picker.colorPickArea = &UiFactory::Rect(palette.gameObject());
  // A radius of 50 on a 100 x 100 panel makes the swatch a circle.
  ui::Image& swatch = UiFactory::CreatePanel(panel, "Swatch", Color::Black(), 50, {0.5f, 0}, {390, 320}, {100, 100});
  swatch.gameObject().AddComponent<Shadow>().effectColor = theme::kShadow;
  picker.colorPresenter = &swatch;
  // The overlay shares the palette's anchor and x offset but lies 150 higher, so the enlarged
  // colour is not under the finger. It starts hidden and is switched through the picker's
  // colorPickerCanvas.
  GameObject& overlay = UiFactory::CreateObject(panel, "PickerOverlay", {0.5f, 0}, {-110, 470}, {200, 200});
  ui::Image& indicator = UiFactory::CreatePanel(overlay, "Indicator", Color::Black(), 90, {0.5f, 0.5f}, {}, {180, 180});
  indicator.gameObject().AddComponent<Shadow>();
  // The indicator must not take pointer events, or it could catch those meant for the controls it
  // overlaps.
  indicator.raycastTarget = false;
  picker.colorPicker = &indicator;
  picker.colorPickerCanvas = &overlay;
  overlay.SetActive(false);

  Button& submit = UiFactory::CreateButton(panel, "Submit", "提交", {0.5f, 0}, {0, 150}, {640, theme::kControlHeight},
                                           theme::kPrimary);
  view.links.push_back(submit.onClick.Connect([&canvas] { canvas.SendPaintToServer(true); }));

  // The clear-canvas confirmation.
  ui::Image& dialog = UiFactory::CreatePanel(panel, "TrashDialog", theme::kSurface, theme::kRadiusLarge, {0.5f, 0.5f},
                                         {0, 200}, {760, 400});
  dialog.gameObject().AddComponent<Shadow>().effectColor = theme::kShadow;
  Caption(dialog.gameObject(), "Question", {0, 70}, {680, 120}, theme::kFontBody).SetText("清空整个画布吗？");
  Button& yes = UiFactory::CreateButton(dialog.gameObject(), "Yes", "清空", {0.5f, 0}, {160, 90}, {280, 110},
                                        theme::kDanger);
  Button& no = UiFactory::CreateButton(dialog.gameObject(), "No", "取消", {0.5f, 0}, {-160, 90}, {280, 110},
                                       theme::kSecondary);
  // A named reference to the dialog's object for the three handlers to capture. The dialog starts
  // inactive; the trash button merely shows it, and the drawing is cleared by the confirming
  // button alone.
  GameObject& dialogObject = dialog.gameObject();
  view.trashDialog = &dialogObject;
  dialogObject.SetActive(false);
  view.links.push_back(trash.onClick.Connect([&dialogObject] { dialogObject.SetActive(true); }));
  view.links.push_back(no.onClick.Connect([&dialogObject] { dialogObject.SetActive(false); }));
  view.links.push_back(yes.onClick.Connect([&dialogObject, &tools] {
    tools.ClearCanvas();
    dialogObject.SetActive(false);
  }));
  canvas.waitingView = &RoundWaitingView::Build(panel, 700);
}

// Builds the card with its countdown ring and three candidate buttons. The buttons' captions start
// empty, so the words have to be written through buttonText before they are shown.
void BuildSelectWord(SelectWordView& select, PaintView& view) {
  select.paintView = &view;
  ui::Image& card = UiFactory::CreatePanel(select.gameObject(), "Card", theme::kSurface, theme::kRadiusLarge, {0.5f, 0.5f},
                                       {0, -80}, {900, 1080});
  card.gameObject().AddComponent<Shadow>().effectColor = theme::kShadow;
  Label& title = Caption(card.gameObject(), "Title", {0, 430}, {800, 100}, theme::kFontHeading);
  title.SetText("请选择初始题目");
  title.SetFontWeight(FontWeight::Bold);
  Label* seconds = nullptr;
  select.circle = &Ring(card.gameObject(), "Circle", {0.5f, 1}, {0, -300}, 180, seconds);
  select.timerText = seconds;
  for (int i = 0; i < 3; ++i) {
    // The buttons step down by 170 at a height of 140: y is 20, -150 and -320, with gaps of 30.
    // One index ties a button, its entry in buttonText and the argument of OnChooseClicked
    // together, so the push order matters.
    Button& button = UiFactory::CreateButton(card.gameObject(), "Candidate" + std::to_string(i), "", {0.5f, 0.5f},
                                             {0, 20 - 170.0f * i}, {720, 140},
                                             i == 0 ? theme::kPrimary : (i == 1 ? theme::kSecondary : theme::kAccent));
    select.buttons.push_back(&button);
    select.buttonText.push_back(button.gameObject().GetComponentInChildren<Label>(true));
    view.links.push_back(button.onClick.Connect([&select, i] { select.OnChooseClicked(i); }));
  }
  select.waitingView = &RoundWaitingView::Build(select.gameObject(), 220);
}

// Adds the banner's contents to the object that already carries the PaintAlert, which is also the
// card. The canvas group is on that same object, so its alpha covers the card and its texts
// together.
void BuildAlert(PaintAlert& alert) {
  alert.canvasGroup = &alert.gameObject().AddComponent<CanvasGroup>();
  GameObject& card = alert.gameObject();
  alert.roundText = &Caption(card, "Round", {0, 100}, {800, 70}, theme::kFontBody);
  alert.roundText->color = theme::kInkMuted;
  alert.questionText = &Caption(card, "Question", {0, 0}, {800, 120}, theme::kFontTitle);
  alert.questionText->SetFontWeight(FontWeight::Bold);
  alert.progressBar = &StageWidgets::TimeBar(card, "Progress", {0.5f, 0}, {0, 50}, {760, 24}, theme::kPrimary);
}

// Builds two separate parts, the picture above and the input below, so that they can be shown,
// faded or moved independently: the upper one is handed over as a CanvasGroup, the lower one as an
// object with its resting height.
void BuildAnswer(PaintAnswerView& answer, PaintView& view) {
  answer.paintView = &view;
  GameObject& top = UiFactory::CreateObject(answer.gameObject(), "PaintPart", {0.5f, 1}, {0, -800}, {kCardWidth, 1020});
  answer.paintPart = &top.AddComponent<CanvasGroup>();
  ui::Image& card = UiFactory::CreatePanel(top, "Card", theme::kSurface, theme::kRadiusLarge, {0.5f, 0.5f}, {}, {kCardWidth, 1020});
  card.gameObject().AddComponent<Shadow>().effectColor = theme::kShadow;
  // The two captions share the line above the picture: 480 wide at -250 and 250, they leave 20
  // between them.
  answer.dictText = &Caption(card.gameObject(), "Dict", {-250, 420}, {480, 150});
  answer.fromUserText = &Caption(card.gameObject(), "From", {250, 420}, {480, 150});
  GameObject& frame = UiFactory::CreateObject(card.gameObject(), "Picture", {0.5f, 0.5f}, {0, -60}, {760, 760});
  // The picture has no texture yet; the view gets the component to put one in.
  RawImage& picture = frame.AddComponent<RawImage>();
  picture.raycastTarget = false;
  answer.picture = &picture;
  answer.remainTimeSlider = &StageWidgets::TimeBar(card.gameObject(), "RemainTime", {0.5f, 0}, {0, 40}, {900, 24}, theme::kSecondary);

  GameObject& bottom = UiFactory::CreateObject(answer.gameObject(), "AnswerPart", {0.5f, 0}, {0, 330}, {kCardWidth, 200});
  answer.answerPart = &bottom;
  // The resting height is read back from the object, 330 as built, so it follows the layout if the
  // line above changes. Read it before anything moves the part.
  answer.answerPartAnchorPosY = UiFactory::Rect(bottom).anchoredPosition().y;
  ui::Image& inputCard = UiFactory::CreatePanel(bottom, "Card", theme::kSurface, theme::kRadiusLarge, {0.5f, 0.5f}, {},
                                            {kCardWidth, 200});
  inputCard.gameObject().AddComponent<Shadow>().effectColor = theme::kShadow;
  InputField& input = UiFactory::CreateInputField(inputCard.gameObject(), "Answer", "输入你的答案", {0, 0.5f},
                                                  {370, 0}, {680, theme::kControlHeight});
  answer.answerInput = &input;
  Button& confirm = UiFactory::CreateButton(inputCard.gameObject(), "Confirm", "确定", {1, 0.5f}, {-160, 0},
                                            {260, theme::kControlHeight}, theme::kPrimary);
  view.links.push_back(confirm.onClick.Connect([&answer] { answer.OnConfirmInput(); }));
  // Submitting from the keyboard takes the same path as the confirm button. The submitted string
  // is ignored here, so OnConfirmInput has no argument to rely on and works without one on both
  // routes.
  view.links.push_back(input.onSubmit.Connect([&answer](const std::string&) { answer.OnConfirmInput(); }));
  answer.waitingView = &RoundWaitingView::Build(answer.gameObject(), 520);
}

} // namespace

// Builds the container, then the panels. The paint canvas must come before the banner, which is
// stored in its alertView. The returned view belongs to its game object, not to the caller.
PaintView& PaintView::Build(GameObject& canvas, EventSystem& input) {
  PaintView& view = StageWidgets::CreateView<PaintView>(canvas, "PaintView", input);
  GameObject& object = view.gameObject();

  ui::Image& header = UiFactory::CreatePanel(object, "Header", theme::kSurface, theme::kRadiusLarge, {0.5f, 1}, {0, -170},
                                         {kCardWidth, 260});
  header.gameObject().AddComponent<Shadow>().effectColor = theme::kShadow;
  // The three captions fill 300 + 400 + 300 = 1000 units around the centre without a gap, so
  // widening one means narrowing or moving its neighbours.
  view.fromText = &Caption(header.gameObject(), "From", {-350, 0}, {300, 230});
  view.paintQuestionText = &Caption(header.gameObject(), "Question", {0, 0}, {400, 230}, theme::kFontHeading);
  view.dictText = &Caption(header.gameObject(), "Dict", {350, 0}, {300, 230});

  PaintCanvas& paintCanvas = StageWidgets::CreateView<PaintCanvas>(object, "PaintCanvas", input);
  view.paintCanvas = &paintCanvas;
  BuildCanvasPanel(view, paintCanvas);

  // The word choice, the banner and the guessing panel sit beside the container on the canvas, so the dim mask
  // they ask for can be placed just below them.
  SelectWordView& select = StageWidgets::CreateView<SelectWordView>(canvas, "SelectWordView", input);
  view.selectWordView = &select;
  BuildSelectWord(select, view);

  ui::Image& banner = UiFactory::CreatePanel(canvas, "PaintAlert", theme::kSurface, theme::kRadiusLarge, {0.5f, 0.5f},
                                         {0, 100}, {900, 360});
  banner.gameObject().AddComponent<Shadow>().effectColor = theme::kShadow;
  // PaintAlert is added directly to the card's object, unlike the other panels, which come from
  // CreateView. It gets its fields before the object is switched off on the lines below.
  PaintAlert& alert = banner.gameObject().AddComponent<PaintAlert>();
  BuildAlert(alert);
  banner.gameObject().SetActive(false);
  paintCanvas.alertView = &alert;

  PaintAnswerView& answer = StageWidgets::CreateView<PaintAnswerView>(canvas, "PaintAnswerView", input);
  view.answerView = &answer;
  BuildAnswer(answer, view);
  return view;
}

// Call this after Build: before it the handles are empty and the mask is silently not set. A panel
// that is already gone is skipped. The banner is reached through the paint canvas, so without that
// canvas it gets no mask either.
void PaintView::UseMask(DialogMasks& mask) {
  if (SelectWordView* select = selectWordView.Get()) select->mask = &mask;
  if (PaintAnswerView* answer = answerView.Get()) answer->mask = &mask;
  if (PaintCanvas* canvas = paintCanvas.Get())
    if (PaintAlert* alert = canvas->alertView.Get()) alert->mask = &mask;
}

} // namespace qb
