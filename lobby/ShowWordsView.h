// The popup that lists a room's dictionaries, one to a row, at most three.
#pragma once

#include "engine/core/Component.h"
#include "engine/core/GameObject.h"
#include "engine/core/Handle.h"
#include "engine/ui/Label.h"

#include <string_view>

namespace qb {

class ShowWordsView : public Component {
public:
  Handle<GameObject> Go1, Go2, Go3;
  Handle<ui::Label> Wd1, Wd2, Wd3;

  // Activates the popup for `w`, dictionary names joined by "#": row k shows the k-th name, or is hidden when the
  // name is missing or empty. Names after the third are not shown.
  void Open(std::string_view w);
};

} // namespace qb
