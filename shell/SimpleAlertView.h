// The scene's toast for information and errors that need no answer, with an error or an OK icon. Callers off the
// main thread only leave the message in the one-slot holder, which the view manager empties every frame.
#pragma once

#include "engine/core/Handle.h"
#include "engine/render/Sprite.h"
#include "engine/ui/Image.h"
#include "shell/AlertMessageCache.h"
#include "shell/AlertToast.h"

#include <string_view>

namespace qb {

class SimpleAlertView : public AlertToast {
public:
  static AlertMessageCache cache;
  // Set when it wakes, cleared when it is destroyed.
  static SimpleAlertView* instance;
  // The toast the view manager holds, used while `instance` has not woken (the toast starts hidden).
  static Handle<SimpleAlertView> held;

  Sprite err;
  Sprite ok;
  Handle<ui::Image> icon;

  // The toast above the centre of the canvas, with its icon; it becomes the held toast.
  static SimpleAlertView& Build(GameObject& canvas);

  // Does nothing when there is no toast. With `notFromMainThread` it only fills the holder (any thread).
  static void Show(float showDuration, std::string_view message, bool notFromMainThread, bool isErr = true);
  // Shows what the holder holds, with the error icon, and empties it.
  static void ShowCache();
  static void Hide();

protected:
  void Awake() override;
  void OnDestroy() override;

private:
  static SimpleAlertView* Find();
};

} // namespace qb
