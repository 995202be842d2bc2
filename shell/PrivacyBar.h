// A rich-text line with the links to the user agreement ("user") and the privacy policy ("privacy"): a tap on a
// link opens its web page with the desktop's opener; a tap elsewhere does nothing. The consent window's text and
// the start menu's agreement line are such texts.
#pragma once

#include "engine/core/Component.h"
#include "engine/core/Handle.h"
#include "engine/core/Vector2.h"
#include "engine/ui/Label.h"
#include "engine/ui/PointerHandlers.h"

#include <string>

namespace qb {

class PrivacyBar : public Component, public ui::IPointerClickHandler {
public:
  static constexpr const char* kUserLink = "user";
  static constexpr const char* kPrivacyLink = "privacy";

  Handle<ui::Label> text;

  // The page of the link of `label` under the point `screen` (canvas units, as the pointer events give it) (from the
  // settings), or "" when the point is on no link or the link is neither of the two.
  static std::string LinkedPage(ui::Label& label, Vector2 screen);
  // Opens LinkedPage when there is one; true when it did.
  static bool OpenLinkAt(ui::Label& label, Vector2 screen);

  void OnPointerClick(const ui::PointerEventData& event) override;
};

} // namespace qb
