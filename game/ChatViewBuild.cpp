// The chat's layout: the input row at the bottom of the canvas, the lines' window above it.
#include "engine/core/GameObject.h"
#include "engine/ui/Button.h"
#include "engine/ui/CanvasGroup.h"
#include "engine/ui/Image.h"
#include "engine/ui/Theme.h"
#include "engine/ui/UiFactory.h"
#include "game/ChatView.h"
#include "game/ReportChatWindowView.h"

namespace qb {

using namespace qb::ui;

namespace {
// Creates the chat's object tree under the canvas and stores in the view the handles that its
// other methods work through. The window is anchored to the canvas's bottom edge and carries both
// the input row and the blue panel, so moving the window for the keyboard moves everything
// together. The line objects are all made here and later only recycled. Button handlers call back
// into the view, and their connections are kept in links_.
constexpr float kRowHeight = 110;
constexpr Color kChatBlue = Color::FromHex(0x1B2F57E6);
} // namespace

ChatView& ChatView::Build(GameObject& canvas, EventSystem& input, ReportChatWindowView& reportWindow) {
  GameObject& object = UiFactory::CreateStretched(canvas, "ChatView");
  ChatView& view = object.AddComponent<ChatView>();
  view.eventSystem = &input;
  view.canvasGroup = &object.AddComponent<CanvasGroup>();

  GameObject& window = UiFactory::CreateObject(object, "Window");
  RectTransform& windowRect = UiFactory::Rect(window);
  windowRect.SetAnchors({0, 0}, {1, 0});
  windowRect.SetPivot({0.5f, 0});
  windowRect.SetAnchoredPosition({0, kWindowRestY});
  // The anchors span the canvas's width, so the negative width is an inset: one kSpace on each
  // side.
  windowRect.SetSizeDelta({-2 * theme::kSpace, kRowHeight});
  view.window = &windowRect;

  // The lines, in a window that grows upwards from the input row.
  ui::Image& background = UiFactory::CreatePanel(window, "BlueBG", kChatBlue, theme::kRadius, {}, {}, {});
  RectTransform& bgRect = UiFactory::Rect(background.gameObject());
  // Fixed to the window's top edge with its own pivot at the bottom, the panel grows upwards when
  // AnimateSize changes its height, and the input row stays where it is.
  bgRect.SetAnchors({0, 1}, {1, 1});
  bgRect.SetPivot({0.5f, 0});
  bgRect.SetAnchoredPosition({0, theme::kSpaceSmall});
  bgRect.SetSizeDelta({0, view.normalSize});
  background.raycastTarget = false;
  view.blueBG = &bgRect;
  ScrollRect& scroll = UiFactory::CreateScrollView(background.gameObject(), "Scroll", {}, {}, {});
  UiFactory::Rect(scroll.gameObject()).Stretch(theme::kSpaceSmall, theme::kSpaceSmall, 96, theme::kSpaceSmall);
  // The scroll view's own frame is made invisible and ignores the pointer, so the blue panel
  // behind it shows through.
  if (ui::Image* frame = scroll.gameObject().GetComponent<ui::Image>()) {
    frame->color = Color{0, 0, 0, 0};
    frame->raycastTarget = false;
  }
  GameObject& viewport = scroll.viewport->gameObject();
  BlockRaycastRect& catcher = viewport.AddComponent<BlockRaycastRect>();
  // Off because the chat starts collapsed; OnExpandButtonClicked turns it on and off with the
  // expanded state.
  catcher.raycastTarget = false;
  view.scrollInteractable = &catcher;
  view.scroll = &scroll;
  GameObject& content = scroll.content->gameObject();
  for (int i = 0; i < kLineCount; ++i) {
    GameObject& line = UiFactory::CreateObject(content, "Line");
    RectTransform& rect = UiFactory::Rect(line);
    // RebuildLayout depends on these anchors and this pivot: a width of 0 there means the full
    // content width, and a negative y counts down from the content's top edge.
    rect.SetAnchors({0, 1}, {1, 1});
    rect.SetPivot({0, 1});
    Label& text = line.AddComponent<Label>();
    text.SetFontSize(theme::kFontSmall);
    text.SetAlignment(HorizontalAlignment::Left, VerticalAlignment::Top);
    text.SetWrap(true);
    text.SetRichText(true);
    text.raycastTarget = true;
    // The ClickText must sit on the same object as the label, because ChatView looks it up there
    // to set or clear the sender.
    ClickText& click = line.AddComponent<ClickText>();
    click.text = &text;
    click.reportChatWindowView = &reportWindow;
    // Unused lines stay inactive, so RebuildLayout gives them no space until RecycleOldest
    // activates them.
    line.SetActive(false);
  }

  // Expand or collapse, at the window's top right, with the unread badge.
  Button& expand = UiFactory::CreateButton(background.gameObject(), "Expand", "展开", {1, 1}, {-76, -44}, {128, 64},
                                           theme::kSecondary);
  // The handler holds the view by reference; the button lies below the view's own object in the
  // tree.
  view.links_.push_back(expand.onClick.Connect([&view] { view.OnExpandButtonClicked(); }));
  view.expandText = expand.gameObject().GetComponentInChildren<Label>(true);
  view.expandText->SetFontSize(theme::kFontSmall);
  ui::Image& badge = UiFactory::CreatePanel(background.gameObject(), "NewMsg", theme::kDanger, 28, {1, 1}, {-16, -12},
                                            {48, 48});
  badge.raycastTarget = false;
  view.newMsgNode = &badge.gameObject();
  GameObject& badgeText = UiFactory::CreateStretched(badge.gameObject(), "Count");
  view.newMsgText = &UiFactory::CreateLabel(badgeText, "Text", "0", theme::kFontSmall - 6, Color::White());
  // Hidden until a line from someone else arrives while the chat is collapsed; the text is then
  // replaced by the count.
  badge.gameObject().SetActive(false);

  // The input row.
  InputField& field = UiFactory::CreateInputField(window, "Input", "说点什么…", {0, 0.5f}, {0, 0}, {0, kRowHeight - 10});
  RectTransform& fieldRect = UiFactory::Rect(field.gameObject());
  fieldRect.SetAnchors({0, 0.5f}, {1, 0.5f});
  fieldRect.SetPivot({0, 0.5f});
  fieldRect.SetAnchoredPosition({0, 0});
  // The field takes the row's whole width less 220 units for the send button and a small gap.
  // Changing the button's width means changing this figure too.
  fieldRect.SetSizeDelta({-(220 + theme::kSpaceSmall), kRowHeight - 10});
  field.characterLimit = 60;
  view.inputField = &field;
  Button& send = UiFactory::CreateButton(window, "Send", "发送", {1, 0.5f}, {-110, 0}, {220, kRowHeight - 10},
                                         theme::kPrimary);
  view.links_.push_back(send.onClick.Connect([&view] { view.OnSendButtonClicked(); }));
  view.confirmBt = &send;
  view.buttonText = send.gameObject().GetComponentInChildren<Label>(true);

  // The room number, kept hidden.
  GameObject& room = UiFactory::CreateObject(window, "RoomID", {0, 1}, {120, 40}, {240, 60});
  view.roomIDText = &UiFactory::CreateLabel(room, "Text", "", theme::kFontSmall, theme::kInkMuted);
  view.roomID = &room;
  // OnEnable writes the current room's id into the label but hides this object again each time.
  room.SetActive(false);

  object.SetActive(false);
  return view;
}

} // namespace qb
