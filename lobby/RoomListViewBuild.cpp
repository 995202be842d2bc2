// The room list's layout on the 1080 x 1920 canvas: title and tool buttons at the top, six cells, the page row and
// the action buttons at the bottom; the dialogs and the dictionaries popup over it.
#include "engine/core/GameObject.h"
#include "engine/routine/Routine.h"
#include "engine/ui/Image.h"
#include "engine/ui/Button.h"
#include "engine/ui/CanvasGroup.h"
#include "engine/ui/Image.h"
#include "engine/ui/Label.h"
#include "engine/ui/Theme.h"
#include "engine/ui/UiFactory.h"
#include "lobby/FilterRoomView.h"
#include "lobby/PanelButton.h"
#include "lobby/RoomListNode.h"
#include "lobby/RoomListView.h"
#include "lobby/SearchRoomView.h"
#include "lobby/ShowWordsView.h"

#include <array>
#include <functional>

namespace qb {

using namespace qb::ui;

namespace {

// Creates the room list's objects and connects the buttons made here to methods of one
// RoomListView, through lambdas that hold a reference to it. AddButton puts each connection into
// the vector it is given; for the list and the words popup alike that is the view's own links_, so
// the connections are kept with the view they call. Build returns the view hidden. Attach has to
// follow it, because it hands the mask to the search dialog that Build created.
Button& AddButton(GameObject& parent, std::vector<Connection>& links, const char* name, const char* caption,
                  Vector2 anchor, Vector2 position, Vector2 size, Color color, std::function<void()> action) {
  Button& button = UiFactory::CreateButton(parent, name, caption, anchor, position, size, color);
  links.push_back(button.onClick.Connect(std::move(action)));
  return button;
}

// The popup keeps no connections of its own: the full-screen backdrop is its close button, and a
// tap there goes to the list view's DisableShowWords instead of to the popup.
ShowWordsView& BuildWordsPopup(GameObject& canvas, RoomListView& view, std::vector<Connection>& links) {
  GameObject& object = UiFactory::CreateStretched(canvas, "ShowWordsView");
  ShowWordsView& popup = object.AddComponent<ShowWordsView>();
  Button& close = Backdrop(object, "Close", Color{0.1f, 0.1f, 0.15f, 0.5f});
  links.push_back(close.onClick.Connect([&view] { view.DisableShowWords(); }));
  ui::Image& card =
      UiFactory::CreatePanel(object, "Card", theme::kSurface, theme::kRadiusLarge, {0.5f, 0.5f}, {0, 100}, {760, 520});
  GameObject& title = UiFactory::CreateObject(card.gameObject(), "Title", {0.5f, 1}, {0, -80}, {700, 80});
  UiFactory::CreateLabel(title, "Text", "房间词库", theme::kFontHeading, theme::kInk).SetFontWeight(FontWeight::Bold);
  // Pointers to the separately named members let one loop fill them; rows[k] and texts[k] must
  // belong to the same row.
  const std::array<Handle<GameObject>*, 3> rows{&popup.Go1, &popup.Go2, &popup.Go3};
  const std::array<Handle<Label>*, 3> texts{&popup.Wd1, &popup.Wd2, &popup.Wd3};
  // Rows 90 high in steps of 110 leave gaps of 20: y is -190, -300 and -410.
  for (std::size_t k = 0; k < rows.size(); ++k) {
    ui::Image& row = UiFactory::CreatePanel(card.gameObject(), "Row" + std::to_string(k + 1), theme::kSurfaceSunken,
                                            theme::kRadiusSmall, {0.5f, 1}, {0, -190 - 110 * static_cast<float>(k)},
                                            {640, 90});
    *rows[k] = &row.gameObject();
    *texts[k] = &UiFactory::CreateLabel(row.gameObject(), "Text", "", theme::kFontBody, theme::kInk);
  }
  object.SetActive(false);
  return popup;
}

} // namespace

RoomListView& RoomListView::Build(GameObject& canvas) {
  GameObject& object = UiFactory::CreateStretched(canvas, "RoomList");
  // Switched off before the view is added, so everything below is wired while the list is hidden.
  object.SetActive(false);
  object.AddComponent<CanvasGroup>();
  RoomListView& view = object.AddComponent<RoomListView>();
  std::vector<Connection>& links = view.links_;

  ui::Image& card = UiFactory::CreatePanel(object, "Card", theme::kSurface, theme::kRadiusLarge, {0.5f, 0.5f}, {0, 0},
                                           {1080 - 2 * theme::kSpaceLarge, 1800});
  GameObject& panel = card.gameObject();
  GameObject& title = UiFactory::CreateObject(panel, "Title", {0.5f, 1}, {0, -90}, {900, 110});
  UiFactory::CreateLabel(title, "Text", "房间列表", theme::kFontTitle, theme::kInk).SetFontWeight(FontWeight::Bold);

  const Vector2 tool{280, 100};
  AddButton(panel, links, "Search", "搜索", {0.5f, 1}, {-310, -230}, tool, theme::kSecondary,
            [&view] { view.OnSearchButtonClicked(); });
  AddButton(panel, links, "Filter", "筛选", {0.5f, 1}, {0, -230}, tool, theme::kSecondary,
            [&view] { view.OnFilterBtClicked(); });
  // Three buttons share TryToRefresh and differ only in the page step: 0 here, -1 for Prev and 1
  // for Next.
  view.refreshButton = &AddButton(panel, links, "Refresh", "刷新", {0.5f, 1}, {310, -230}, tool,
                                  theme::kSecondary, [&view] { view.TryToRefresh(0); });

  // Cells go down from -370 in steps of 185, so the sixth (i = 5) is at -370 - 925 = -1295. A
  // seventh, at -1480, would meet the page row, which sits 330 above the bottom of the 1800 high
  // card, at -1470.
  for (int i = 0; i < PageRoomCount; ++i)
    view.roomListNodes[static_cast<std::size_t>(i)] =
        &RoomListNode::Build(panel, "Room" + std::to_string(i + 1), {0, -370 - 185 * static_cast<float>(i)}, view);

  const Vector2 page{220, 100};
  view.prevButton = &AddButton(panel, links, "Prev", "上一页", {0.5f, 0}, {-330, 330}, page, theme::kSecondary,
                               [&view] { view.TryToRefresh(-1); });
  view.nextButton = &AddButton(panel, links, "Next", "下一页", {0.5f, 0}, {330, 330}, page, theme::kSecondary,
                               [&view] { view.TryToRefresh(1); });
  GameObject& counter = UiFactory::CreateObject(panel, "PageCounter", {0.5f, 0}, {0, 330}, {360, 80});
  view.pageCounterText = &UiFactory::CreateLabel(counter, "Text", "第 1 页", theme::kFontBody, theme::kInk);

  const Vector2 action{300, theme::kControlHeight};
  AddButton(panel, links, "Back", "返回", {0.5f, 0}, {-320, 150}, action, theme::kSecondary,
            [&view] { view.QuitToStartMenu(); });
  view.randomJoinButton = &AddButton(panel, links, "RandomJoin", "随机加入", {0.5f, 0}, {0, 150}, action,
                                     theme::kAccent, [&view] { view.TryRandomStartGame(); });
  view.createButton = &AddButton(panel, links, "CreateRoom", "创建房间", {0.5f, 0}, {320, 150}, action,
                                 theme::kPrimary, [&view] { view.TryCreateRoom(); });

  // The dialogs are created on the canvas after the list, not inside it, so they are its later
  // siblings.
  view.searchRoomView = &SearchRoomView::Build(canvas, view);
  view.filterRoomView = &FilterRoomView::Build(canvas);
  view.showWordsView = &BuildWordsPopup(canvas, view, links);
  return view;
}

void RoomListView::Attach(ErrorDialog& dialog, ConnectionCircle& circle, DialogMasks& mask,
                          UIViewTransitionManager* manager) {
  errorDialog = &dialog;
  connectionCircle = &circle;
  transitionManager = manager;
  // The search dialog reads this mask whenever it is enabled or disabled, so it has to be set
  // before the first opening; until then the dialog opens without dimming. Before Build there is
  // no search dialog and the mask goes nowhere.
  if (SearchRoomView* search = searchRoomView.Get()) search->mask = &mask;
}

} // namespace qb
