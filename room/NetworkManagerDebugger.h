// A small debug window that shows room errors: an error handler whose dialog is the window, closed by its own
// control.
#pragma once

#include "engine/core/Component.h"
#include "engine/core/GameObject.h"
#include "engine/core/Handle.h"
#include "engine/ui/Label.h"
#include "shell/IErrorHandler.h"

#include <string>

namespace qb {

class NetworkManagerDebugger : public Component, public IErrorHandler {
public:
  Handle<GameObject> windowRoot; // the window's root object (set on the scene object)
  Handle<ui::Label> messageText; // its text label
  std::string playerID;

  bool IsValid() override;
  // Shows "[code]<br>message" and ends once the window has been hidden; the answer is an automatic retry.
  Routine DisplayErrorToUser(std::int32_t errCode, std::string message, ErrorConsequence consequence,
                             OutResult* outResult = nullptr) override;
  // The debug window's button: starts the network manager's initialisation on this component.
  void TestLogin();
};

} // namespace qb
