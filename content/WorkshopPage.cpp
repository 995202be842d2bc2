// The workshop's page frame.
#include "content/WorkshopPage.h"

#include "engine/ui/Image.h"
#include "engine/ui/Label.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/ScrollRect.h"
#include "engine/ui/Theme.h"
#include "engine/ui/UiFactory.h"

namespace qb::workshop {

using namespace qb::ui;

// Builds the shared parts of the pages from UiFactory panels, each call adding its objects under
// the given parent and returning references into that tree. PageCard uses PanelButton for its
// body, and List and NonData then place their content on such a card, measured from its top edge.
// Cards and notices start hidden, so the page has to activate them.
Button& PanelButton(GameObject& parent, std::string name, Color color, float radius, Vector2 anchor,
                    Vector2 position, Vector2 size) {
  ui::Image& image = UiFactory::CreatePanel(parent, std::move(name), color, radius, anchor, position, size);
  auto& button = image.gameObject().AddComponent<Button>();
  button.targetGraphic = Handle<Graphic>(&image);
  return button;
}

Card PageCard(GameObject& parent, std::string name, std::string_view title) {
  // The card catches its own touches, so only a touch beside it reaches the window's background.
  Button& card = PanelButton(parent, std::move(name), theme::kSurface, theme::kRadiusLarge, {0.5f, 0.5f}, {0, -40},
                             kCardSize);
  GameObject& object = card.gameObject();
  GameObject& heading = UiFactory::CreateObject(object, "Title", {0.5f, 1}, {0, -80}, {640, 90});
  Label& label = UiFactory::CreateLabel(heading, "Text", title, theme::kFontTitle, theme::kInk);
  label.SetFontWeight(FontWeight::Bold);
  Button& backButton =
      UiFactory::CreateButton(object, "BackBt", "返回", {0, 1}, {110, -80}, {160, 90}, theme::kSecondary);
  object.SetActive(false);
  // The title and back button are returned so that the page can change the text and connect its
  // own handler.
  return {object, label, backButton};
}

RecyclingListView& List(GameObject& card, float top, float height, RecyclingListDataSource& source) {
  const float width = kCardSize.x - 60;
  // The offset is that of the list's middle: top 200 and height 1300 give -850.
  ScrollRect& scroll = UiFactory::CreateScrollView(card, "List", {0.5f, 1}, {0, -top - height / 2}, {width, height});
  RecyclingListView& list = scroll.gameObject().AddComponent<RecyclingListView>();
  // Only the address of source is stored, so source must outlive the list.
  list.dataSource = &source;
  return list;
}

GameObject& NonData(GameObject& card, std::string_view text, float top) {
  // The notice lies 120 below the given top: top 200 gives -320.
  GameObject& none = UiFactory::CreateObject(card, "NonData", {0.5f, 1}, {0, -top - 120}, {kCardSize.x - 80, 120});
  UiFactory::CreateLabel(none, "Text", text, theme::kFontBody, theme::kInkMuted);
  none.SetActive(false);
  return none;
}

} // namespace qb::workshop
