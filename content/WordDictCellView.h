// The three-slot row of every dictionary and word grid (the workshop's pages and the room picker): per slot a
// button with the name, a hot or new badge, and a delete button shown only when the row has a delete action.
// Chosen names are coloured; names holding the picker's last search text are lit. The slot buttons call the click
// action, the delete buttons the delete action, each with the data index of the slot (cellIndex + k).
#pragma once

#include "engine/core/Connection.h"
#include "engine/core/Handle.h"
#include "engine/ui/Button.h"
#include "engine/ui/Label.h"
#include "engine/ui/RecyclingListCell.h"
#include "engine/ui/RecyclingListView.h"

#include <array>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace qb {

class WordDictCellView final : public ui::RecyclingListCell {
public:
  using Action = std::function<void(int dataIndex)>;
  struct Item {
    std::string name; // empty: the slot is hidden
    bool hot = false;
    bool isNew = false;
  };
  struct Slot {
    Handle<ui::Button> bt;
    Handle<ui::Label> text;
    Handle<ui::Label> im; // the mark, on its badge
    Handle<ui::Button> del;
    bool Selected = false;
  };
  std::array<Slot, 3> slots;
  int cellIndex = 0;
  Action callBack, DelCallBack;

  // A row of `width` x `height` under `content` (the list's content), recycled under `identifier`.
  static WordDictCellView& Build(GameObject& content, std::string_view identifier, float width, float height);
  // The row `list` recycles under `identifier`, or a new one as wide as the list.
  static WordDictCellView& For(ui::RecyclingListView& list, std::string_view identifier, float height);

  void SetData(int i, const std::array<std::string, 3>& names, const std::array<bool, 3>& selected, Action click,
               Action del);
  void SetData(int i, const std::array<Item, 3>& items, const std::array<bool, 3>& selected, Action click,
               Action del);
  void OnClick1(int index);
  void OnDelClick(int index);

private:
  std::vector<Connection> clicks_;
};

} // namespace qb
