// Shows which link of a rich-text label was tapped, in a status label (the gallery's link demo).
#pragma once

#include "engine/core/Component.h"
#include "engine/core/GameObject.h"
#include "engine/core/Handle.h"
#include "engine/ui/Label.h"
#include "engine/ui/PointerHandlers.h"

#include <string>

namespace qb::app {

class LinkTap : public Component, public ui::IPointerClickHandler {
public:
  Handle<ui::Label> status;

  void OnPointerClick(const ui::PointerEventData& event) override {
    auto* label = gameObject().GetComponent<ui::Label>();
    ui::Label* shown = status.Get();
    if (!label || !shown) return;
    const int link = label->FindIntersectingLink(event.position);
    shown->SetText(link < 0 ? std::string("没有点到链接") : "打开链接：" + std::string(label->LinkId(link)));
  }
};

} // namespace qb::app
