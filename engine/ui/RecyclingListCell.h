// A row of a recycling list. The list positions it and sets its indices; its data source fills it.
// `cellIdentifier` names the kind of row, so a recycled row is only reused for rows of its kind.
#pragma once

#include "engine/core/Component.h"

#include <string>

namespace qb::ui {

class RecyclingListCell : public Component {
public:
  std::string cellIdentifier;
  int dataIndex = -1;
  int cellIndex = -1;

  // Called when the list asks the row to redraw itself from its data (RefreshActiveCellViews).
  virtual void RefreshCellView() {}
};

} // namespace qb::ui
