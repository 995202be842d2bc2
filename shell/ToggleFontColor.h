// Colours a toggle's images and labels by its state: each target takes its on colour while the toggle is on and its
// off colour while it is off, when it is shown and at every change.
#pragma once

#include "engine/core/Component.h"
#include "engine/core/Connection.h"
#include "engine/core/Handle.h"
#include "engine/render/Color.h"
#include "engine/ui/Image.h"
#include "engine/ui/Label.h"
#include "engine/ui/Toggle.h"

#include <vector>

namespace qb {

class ToggleFontColor : public Component {
public:
  struct ColorTarget {
    Handle<ui::Image> imageTarget;
    Handle<ui::Label> textTarget;
    Color onColor = Color::White();
    Color offColor = Color::White();
  };

  Handle<ui::Toggle> toggle;
  std::vector<ColorTarget> targets;

protected:
  void Awake() override;
  void OnEnable() override;

private:
  void Apply(bool on);
  Connection changed_;
};

} // namespace qb
