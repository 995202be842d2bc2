// The waiting room's layout on the 1080 x 1920 canvas, above the chat: the header with the room number,
// dictionaries and drawing time, three rows of four seats, the idle watchdog's counter, the tool buttons and the
// ready button, and the start countdown banner over them.
#include "engine/core/GameObject.h"
#include "engine/ui/Button.h"
#include "engine/ui/CanvasGroup.h"
#include "engine/ui/Image.h"
#include "engine/ui/Label.h"
#include "engine/ui/Theme.h"
#include "engine/ui/UiFactory.h"
#include "lobby/EmptyCounter.h"
#include "lobby/ReadyListNode.h"
#include "lobby/ReadyListUserDetailPreview.h"
#include "lobby/ReadyListView.h"
#include "lobby/TimingClock.h"
#include "shell/DialogMasks.h"

#include <functional>

namespace qb {

using namespace qb::ui;

namespace {

// Positions are measured from the parent's top centre, so x is signed and y is negative downwards.
// The connection goes into `links`, which is the view's own list and so lasts as long as the view
// the actions refer to.
Button& AddButton(GameObject& parent, std::vector<Connection>& links, const char* name, const char* caption,
                  Vector2 position, Vector2 size, Color color, std::function<void()> action) {
  Button& button = UiFactory::CreateButton(parent, name, caption, {0.5f, 1}, position, size, color);
  links.push_back(button.onClick.Connect(std::move(action)));
  return button;
}

// In the 150-high header the caption spans 6 to 50 above the centre and the value 54 below to 6
// above, so they touch at 6 and do not overlap.
Label& HeaderField(GameObject& card, const char* name, const char* caption, float x) {
  GameObject& caption_ = UiFactory::CreateObject(card, std::string(name) + "Caption", {0.5f, 0.5f}, {x, 28}, {300, 44});
  UiFactory::CreateLabel(caption_, "Text", caption, theme::kFontSmall, theme::kInkMuted);
  GameObject& value = UiFactory::CreateObject(card, name, {0.5f, 0.5f}, {x, -24}, {300, 60});
  Label& label = UiFactory::CreateLabel(value, "Text", "", theme::kFontBody, theme::kInk);
  label.SetFontWeight(FontWeight::Bold);
  return label;
}

} // namespace

ReadyListView& ReadyListView::Build(GameObject& canvas, EventSystem& input) {
  GameObject& object = UiFactory::CreateStretched(canvas, "ReadyListView");
  ReadyListView& view = object.AddComponent<ReadyListView>();
  view.eventSystem = &input;
  view.canvasGroup = &object.AddComponent<CanvasGroup>();
  std::vector<Connection>& links = view.clicks_;

  ui::Image& header = UiFactory::CreatePanel(object, "Header", theme::kSurface, theme::kRadiusLarge, {0.5f, 1},
                                             {0, -125}, {1080 - 2 * theme::kSpaceLarge, 150});
  GameObject& roomId = UiFactory::CreateObject(header.gameObject(), "RoomID", {0.5f, 0.5f}, {-330, 0}, {300, 130});
  view.roomIDText = &UiFactory::CreateLabel(roomId, "Text", "", theme::kFontBody, theme::kInk);
  // Needed for the size and line-break tags that SyncWithRoomInfo puts into this text.
  view.roomIDText->SetRichText(true);
  view.roomIDText->SetFontWeight(FontWeight::Bold);
  view.dictionaryText = &HeaderField(header.gameObject(), "Dictionary", "词库", 20);
  view.timeText = &HeaderField(header.gameObject(), "Time", "作画时间（秒）", 330);

  for (int i = 0; i < kSeatCount; ++i) {
    // Four seats to a row, filled from the left: seat index 5 is column 1, row 1, at x -125 and y
    // -710. The index is also the place in the room's player list and the key to the card's
    // placement, so this order must be kept.
    const float x = -375 + 250 * static_cast<float>(i % 4);
    const float y = -375 - 335 * static_cast<float>(i / 4);
    view.headNodes[static_cast<std::size_t>(i)] =
        &ReadyListNode::Build(object, "Seat" + std::to_string(i + 1), {x, y}, view);
  }
  // The player card over the seats, its centre on the middle row.
  view.detail = &ReadyListUserDetailPreview::Build(object, -710, view);

  view.emptyCounter = &EmptyCounter::Build(object, {0, -1274}, {1080 - 2 * theme::kSpaceLarge, 128});

  const Vector2 tool{230, 100};
  // The four 230-wide tools stand 250 apart and leave gaps of 20; the row spans 1345 to 1445 below
  // the top, between the counter, which ends at 1338, and the ready button, which starts at 1450.
  const float toolY = -1395;
  AddButton(object, links, "Back", "离开", {-375, toolY}, tool, theme::kSecondary, [&view] { view.OnBackButtonClicked(); });
  AddButton(object, links, "Invite", "邀请", {-125, toolY}, tool, theme::kSecondary, [&view] { view.OnCopyClicked(); });
  Button& kick = AddButton(object, links, "Kick", "请出房间", {125, toolY}, tool, theme::kSurface,
                           [&view] { view.OnKickButtonClicked(); });
  // Kept because each redraw recolours them for kick mode.
  view.kickButtonImage = kick.gameObject().GetComponent<ui::Image>();
  view.kickButtonText = kick.gameObject().GetComponentInChildren<Label>(true);
  AddButton(object, links, "Settings", "房间设置", {375, toolY}, tool, theme::kSecondary,
            [&view] { view.OnSettingsButtonClicked(); });

  constexpr float kReadyY = -1500, kReadyHeight = 100;
  // Created before the ready button so that it lies behind it. It is 14 larger on each side, 668
  // by 128, and the radius of 64 is half its height, which makes the ends round.
  ui::Image& glow = UiFactory::CreatePanel(object, "ReadyGlow", theme::kAccent, kReadyHeight / 2 + 14,
                                           {0.5f, 1}, {0, kReadyY}, {640 + 28, kReadyHeight + 28});
  // Otherwise the rim that shows around the button would take clicks.
  glow.raycastTarget = false;
  view.readyButtonShadow = &glow;
  Button& ready = AddButton(object, links, "Ready", "请准备", {0, kReadyY}, {640, kReadyHeight},
                            theme::kPrimary, [&view] { view.OnReadyButtonClicked(); });
  view.readyButtonImage = ready.gameObject().GetComponent<ui::Image>();
  view.readyButtonText = ready.gameObject().GetComponentInChildren<Label>(true);
  view.readyButtonText->SetFontWeight(FontWeight::Bold);

  // The banner sits beside the view on the canvas, so the dim mask it asks for goes just below it.
  view.timingClock = &TimingClock::Build(canvas, 200);
  object.SetActive(false);
  return view;
}

// Called after Build, because it passes the mask on to the clock made there. Until then the dialog
// and circle handles are empty, which is why the routines test the circle before using it.
void ReadyListView::Attach(ErrorDialog& dialog, ConnectionCircle& busy, DialogMasks& mask,
                           UIViewTransitionManager* manager) {
  errorDialog = &dialog;
  circle = &busy;
  transitionManager = manager;
  if (TimingClock* clock = timingClock.Get()) clock->mask = &mask;
}

} // namespace qb
