// The scene's small toast for brief confirmations: text only, no icon.
#pragma once

#include "engine/core/Handle.h"
#include "shell/AlertMessageCache.h"
#include "shell/AlertToast.h"

#include <string_view>

namespace qb {

class MiniAlertView : public AlertToast {
public:
  static AlertMessageCache cache;
  static MiniAlertView* instance;
  // The toast the view manager holds, used while `instance` has not woken.
  static Handle<MiniAlertView> held;

  // The small toast below the centre of the canvas; it becomes the held toast.
  static MiniAlertView& Build(GameObject& canvas);

  static void Show(float showDuration, std::string_view message, bool notFromMainThread);
  static void ShowCache();

protected:
  void Awake() override;
  void OnDestroy() override;
};

} // namespace qb
