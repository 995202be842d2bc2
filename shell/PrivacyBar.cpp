// The links of the consent text and the agreement line.
#include "shell/PrivacyBar.h"

#include "engine/core/Engine.h"
#include "shell/DrawGameSettings.h"

namespace qb {

// Resolves in three steps: the point to a link index, the index to the link's id, and the id to a
// page in the settings. A miss at each step gives an empty string, which OpenLinkAt takes as
// nothing to open.
std::string PrivacyBar::LinkedPage(ui::Label& label, Vector2 screen) {
  const int link = label.FindIntersectingLink(screen);
  if (link < 0) return {};
  const DrawGameSettings* settings = DrawGameSettings::Setting();
  if (!settings) return {};
  const std::string_view id = label.LinkId(link);
  if (id == kUserLink) return settings->userAgreementURL;
  if (id == kPrivacyLink) return settings->privacyPolicyURL;
  return {};
}

bool PrivacyBar::OpenLinkAt(ui::Label& label, Vector2 screen) {
  const std::string page = LinkedPage(label, screen);
  // The empty check comes first, so OpenURL runs only with a page; its result becomes the answer.
  return !page.empty() && Engine::Current().OpenURL(page);
}

void PrivacyBar::OnPointerClick(const ui::PointerEventData& event) {
  if (ui::Label* label = text.Get()) OpenLinkAt(*label, event.position);
}

} // namespace qb
