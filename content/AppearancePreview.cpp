/*
 * Puts an avatar and two test buttons on a card, each button calling TestAppearance directly.
 * Update polls until AvatarStorage exists and is ready, paints one look and then switches the
 * component off, so the polling ends with the first paint.
 */
#include "content/AppearancePreview.h"

#include "content/AvatarStorage.h"
#include "content/AvatarUI.h"
#include "engine/core/GameObject.h"
#include "engine/ui/Button.h"
#include "engine/ui/Theme.h"
#include "engine/ui/UiFactory.h"

namespace qb {

using namespace qb::ui;

AppearancePreview& AppearancePreview::Build(GameObject& card) {
  AvatarUI& avatar = AvatarUI::Create(card, "Avatar", {0.5f, 0.5f}, {0, 250}, {300, 480});
  AppearancePreview& preview = avatar.gameObject().AddComponent<AppearancePreview>();
  preview.avatar = &avatar;
  Button& male = UiFactory::CreateButton(card, "RandomMale", "随机男生", {0.5f, 0.5f}, {-170, -200},
                                         {300, theme::kControlHeight}, theme::kSecondary);
  Button& female = UiFactory::CreateButton(card, "RandomFemale", "随机女生", {0.5f, 0.5f}, {170, -200},
                                           {300, theme::kControlHeight}, theme::kPrimary);
  preview.connections_.push_back(male.onClick.Connect([&avatar] { avatar.TestAppearance(true); }));
  // The handlers hold a reference to the avatar, and their connections are kept in the component
  // that sits on that same avatar's object.
  preview.connections_.push_back(female.onClick.Connect([&avatar] { avatar.TestAppearance(false); }));
  return preview;
}

void AppearancePreview::Update() {
  // Returning early leaves the component enabled, so the check runs again next frame.
  if (!AvatarStorage::instance || !AvatarStorage::instance->IsReady) return;
  avatar->TestAppearance(false);
  SetEnabled(false); // painted once; the buttons paint the next looks
}

} // namespace qb
