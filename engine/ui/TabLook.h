// Colours a tab from its toggle's state: the pill in the primary colour and the caption light while it is on.
#pragma once

#include "engine/core/Component.h"
#include "engine/core/Handle.h"
#include "engine/ui/Image.h"
#include "engine/ui/Label.h"
#include "engine/ui/Toggle.h"

namespace qb::ui {

class TabLook : public Component {
public:
  Handle<Toggle> toggle;
  Handle<Image> pill;
  Handle<Label> caption;

protected:
  void LateUpdate() override;
};

} // namespace qb::ui
