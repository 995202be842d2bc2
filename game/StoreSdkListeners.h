// The store SDK's listeners of the start-up. Each keeps what its module answered in fields the start-up routine
// reads on later frames (the SDK may answer from its own side at any time; a callback only sets fields), and is
// polled by ZeltRunner once a frame for whether that answer ends the game. The start-up registers them with the
// poller, where they stay for the life of the program.
#pragma once

#include "online/ZeltRunner.h"
#include "platform/store_sdk/StoreSdk.h"

#include <cstdint>
#include <string>

namespace qb {

// The sign-in module's init answer; codes 1102 and 2005 end the game.
struct ZELTDrawGameInitListener final : store::IInitListener, ZeltRunner::IZELTComponent {
  static inline bool isInited = false;
  bool isInitiating = false;
  std::int32_t initErrorCode = 0;
  std::string initErrorMessage;

  void OnInitSuccess() override {
    isInitiating = false;
    initErrorCode = 0;
    isInited = true;
  }
  void OnInitFailure(std::int32_t code, const std::string& message) override {
    isInited = false;
    initErrorCode = code;
    initErrorMessage = message;
    isInitiating = false;
  }
  void Update(bool& shouldQuit) override { shouldQuit = initErrorCode == 1102 || initErrorCode == 2005; }
};

// The store's login answer; it never ends the game.
struct ZELTDrawGameLoginListener final : store::ILoginListener, ZeltRunner::IZELTComponent {
  bool isLogining = false;
  bool isLoginSuccess = false;
  std::int32_t loginErrorCode = 0;

  void OnLoginSuccess(const store::StoreUser&) override {
    isLogining = false;
    isLoginSuccess = true;
    loginErrorCode = 0;
  }
  void OnLoginFailure(std::int32_t code, const std::string&) override {
    isLogining = false;
    isLoginSuccess = false;
    loginErrorCode = code;
  }
  void Update(bool& shouldQuit) override { shouldQuit = false; }
};

// The update-check module's init answer: 1001 and 1002 count as passed, 2001 ends the game; another failure is
// only logged. `answered` tells the start-up that an answer came at all.
struct DrawGameAuxInitListener final : store::IInitListener, ZeltRunner::IZELTComponent {
  bool initOK = false;
  bool shouldQuitGame = false;
  bool answered = false;

  void OnInitSuccess() override {
    initOK = true;
    answered = true;
  }
  void OnInitFailure(std::int32_t code, const std::string& message) override;
  void Update(bool& shouldQuit) override { shouldQuit = shouldQuitGame; }
};

} // namespace qb
