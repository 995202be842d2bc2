// Rows of the gallery's player list.
#include "app/GalleryList.h"

#include "engine/core/GameObject.h"
#include "engine/ui/Image.h"
#include "engine/ui/Label.h"
#include "engine/ui/RecyclingListView.h"
#include "engine/ui/Theme.h"
#include "engine/ui/UiFactory.h"

#include <fmt/format.h>

namespace qb::app {

using namespace qb::ui;

// Supplies the rows of a recycling list: the view asks for the row count, a height and a cell for
// an index. GetCellView first asks the list for a spare cell marked as a player row and builds a
// new one only when there is none. New and reused rows then go through the same filling code, so a
// reused row loses the colours and texts of its former index.
int GalleryList::GetNumberOfCells(RecyclingListView&) { return count; }

float GalleryList::GetCellViewSize(RecyclingListView&, int) { return 96; }

RecyclingListCell* GalleryList::GetCellView(RecyclingListView& list, int dataIndex, int) {
  RecyclingListCell* cell = list.GetCellView("player");
  if (!cell) {
    ++createdRows;
    GameObject& row = list.scrollRect().content->gameObject().CreateChild("Row");
    row.AddComponent<RectTransform>();
    cell = &row.AddComponent<RecyclingListCell>();
    // Has to be the same text as in the lookup above, which asks for spare rows by it.
    cell->cellIdentifier = "player";
    ui::Image& background = UiFactory::CreatePanel(row, "Background", theme::kSurface, theme::kRadiusSmall, {0.5f, 0.5f},
                                               {}, {0, 0});
    UiFactory::Rect(background.gameObject()).Stretch(4, 4, 4, 4);
    UiFactory::CreatePanel(row, "Avatar", theme::kAccent, 30, {0, 0.5f}, {48, 0}, {60, 60});
    GameObject& nameArea = UiFactory::CreateStretched(row, "NameArea");
    UiFactory::Rect(nameArea).Stretch(100, 0, 140, 0);
    UiFactory::CreateLabel(nameArea, "Name", "", theme::kFontCaption, theme::kInk, HorizontalAlignment::Left);
    GameObject& scoreArea = UiFactory::CreateObject(row, "ScoreArea", {1, 0.5f}, {-80, 0}, {140, 80});
    UiFactory::CreateLabel(scoreArea, "Score", "", theme::kFontCaption, theme::kPrimary);
  }
  GameObject& row = cell->gameObject();
  const bool even = dataIndex % 2 == 0;
  // Children are reached by the order they were created in above: background, avatar, name area,
  // score area.
  row.GetChild(0).GetComponent<ui::Image>()->color = even ? theme::kSurface : theme::kPaper;
  row.GetChild(1).GetComponent<ui::Image>()->color = dataIndex % 3 == 0   ? theme::kAccent
                                                 : dataIndex % 3 == 1 ? theme::kSecondary
                                                                      : theme::kSuccess;
  row.GetChild(2).GetChild(0).GetComponent<Label>()->SetText(fmt::format("玩家 {:03}", dataIndex + 1));
  // Index 14 shows 玩家 015 with 14 * 37 = 518, less 500, so 18 分.
  row.GetChild(3).GetChild(0).GetComponent<Label>()->SetText(fmt::format("{} 分", (dataIndex * 37) % 500));
  return cell;
}

} // namespace qb::app
