// The start-up's sign-in: the store account, then the chain of the backend's login ticket, the instant-messaging
// sign-in, the cloud sign-in with the player record. Every wait is bounded and every failure of the chain ends in
// a dialog whose only button closes the game. Tickets, passwords and tokens are never logged.
#include "game/GameStateController.h"

#include "engine/core/Engine.h"
#include "engine/core/Log.h"
#include "engine/routine/Waits.h"
#include "engine/routine/WithTimeout.h"
#include "game/StoreSdkListeners.h"
#include "online/IMUtil.h"
#include "online/TcbData.h"
#include "online/TcbUtil.h"
#include "room/NetworkManager.h"
#include "room/UserInfo.h"
#include "shell/ErrorDialog.h"

#include <memory>

namespace qb {

namespace {

// Registered with the store and the poller for the life of the program.
ZELTDrawGameInitListener initListener;
ZELTDrawGameLoginListener loginListener;

// What one ticket request answered; shared with its callback, which may outlive a stopped chain.
struct TicketState {
  std::string ticket;
  std::string second; // the IM password, or the error code
  std::string roomToken;
  bool imFailed = false;
};

// One cloud sign-in attempt; `ok` stays false when it fails or throws.
Routine CloudSignInAttempt(std::string ticket, std::string token, std::shared_ptr<bool> ok) {
  try {
    Task<bool> login = TcbUtil::LoginWithTicket(std::move(ticket), std::move(token));
    *ok = co_await std::move(login);
  } catch (const std::exception& e) {
    log::Warning("cloud sign-in attempt failed: {}", e.what());
  }
}

} // namespace

void GameStateController::SetLaunchingText(std::string text) {
  if (text == launchingStatus_) return;
  launchingStatus_ = std::move(text);
  if (!launchingStatus_.empty()) log::Info("start-up: {}", launchingStatus_);
  if (ui::Label* label = launchingText.Get()) label->SetText(launchingStatus_);
}

void GameStateController::ShowSignInFailure(const std::string& text) {
  signInFailed = true;
  log::Warning("start-up: sign-in failed: {}", text);
  if (!errorDialog) {
    Engine::Current().Quit();
    return;
  }
  errorDialog->Show(text, "", ErrorDialog::kQuitCaption, [](bool) { Engine::Current().Quit(); });
  errorDialog->MarkAsGameEnd();
}

Routine GameStateController::StoreSignIn() {
  SetLaunchingText("正在登录Zelt");
  ZeltRunner::AddComponent(loginListener);
  ZeltRunner::AddComponent(initListener);
  co_await WaitForNextFrame{};
  for (;;) {
    initListener.isInitiating = true;
    store::StoreSdk::SetUserListener(&loginListener);
    store::StoreSdk::Init(kGameId, store::StoreSdk::kSignInModule, &initListener);
    Routine initWait = [](ZELTDrawGameInitListener* l) -> Routine {
      while (l->isInitiating) co_await WaitForNextFrame{};
    }(&initListener);
    if (!co_await WithTimeout(std::move(initWait), kStoreAnswerSeconds, TimeoutClock::Real)) {
      initListener.isInitiating = false;
      initListener.initErrorCode = -1;
      initListener.initErrorMessage = "登录服务没有响应";
    }
    if (initListener.initErrorCode == 0) break;
    if (initListener.initErrorCode == 1102 || initListener.initErrorCode == 2005) {
      Engine::Current().Quit();
      co_return;
    }
    auto answer = std::make_shared<int>(-1);
    if (!errorDialog) co_return;
    errorDialog->Show(initListener.initErrorMessage, ErrorDialog::kRetryCaption, ErrorDialog::kQuitCaption,
                      [answer](bool yes) { *answer = yes ? 1 : 0; });
    while (*answer < 0) co_await WaitForNextFrame{};
    if (*answer == 0) {
      Engine::Current().Quit();
      co_return;
    }
  }
  for (;;) {
    loginListener.isLogining = true;
    store::StoreSdk::Login();
    Routine loginWait = [](ZELTDrawGameLoginListener* l) -> Routine {
      while (l->isLogining) co_await WaitForNextFrame{};
    }(&loginListener);
    if (!co_await WithTimeout(std::move(loginWait), kStoreAnswerSeconds, TimeoutClock::Real)) {
      loginListener.isLogining = false;
      loginListener.isLoginSuccess = false;
    }
    if (store::StoreSdk::CurrentUser() && loginListener.isLoginSuccess) co_return;
    auto answer = std::make_shared<int>(-1);
    if (!errorDialog) co_return;
    errorDialog->Show("请您先登录Zelt", ErrorDialog::kRetryCaption, ErrorDialog::kQuitCaption,
                      [answer](bool yes) { *answer = yes ? 1 : 0; });
    while (*answer < 0) co_await WaitForNextFrame{};
    if (*answer == 0) {
      Engine::Current().Quit();
      co_return;
    }
  }
}

Routine GameStateController::SignInChain() {
  const std::optional<store::StoreUser>& user = store::StoreSdk::CurrentUser();
  if (!user) co_return;
  const std::string zeltId = user->userId;
  const std::string accessToken = user->accessToken;
  UserInfo::SetZELTInfo(zeltId, user->nickname);

  enum class Outcome { NoTicket, Error, Good };
  Outcome outcome = Outcome::NoTicket;
  auto state = std::make_shared<TicketState>();
  for (int request = 0; request < kTicketRequests; ++request) {
    if (request > 0) co_await WaitForSecondsRealtime(kTicketRetrySeconds);
    *state = TicketState{};
    Routine ask = TcbUtil::GetLoginTicket(
        zeltId, accessToken,
        [state, zeltId](std::string ticket, std::string second, std::string appId, std::string roomToken) {
          state->ticket = std::move(ticket);
          state->second = std::move(second);
          state->roomToken = std::move(roomToken);
          if (state->ticket.empty() || state->ticket == "Exception" || state->ticket == "Error") return;
          if (!IMUtil::InitIMSDK(zeltId, state->second, appId)) state->imFailed = true;
          IMUtil::Logout();
          if (!IMUtil::Login()) state->imFailed = true;
        });
    co_await std::move(ask);
    if (state->ticket.empty() || state->ticket == "Exception") continue;
    if (state->ticket == "Error") {
      outcome = Outcome::Error;
      break;
    }
    outcome = state->imFailed ? Outcome::NoTicket : Outcome::Good;
    break;
  }

  if (outcome == Outcome::Error) {
    ShowSignInFailure(state->second == "20" ? "请先校准系统时间" : "用户信息验证失败 错误码:" + state->second);
  } else if (outcome == Outcome::NoTicket) {
    ShowSignInFailure("用户信息验证失败");
  } else {
    bool signedIn = false;
    for (int attempt = 0; attempt < kCloudSignInAttempts && !signedIn; ++attempt) {
      auto ok = std::make_shared<bool>(false);
      const bool inTime = co_await WithTimeout(CloudSignInAttempt(state->ticket, state->roomToken, ok),
                                               kCloudSignInSeconds, TimeoutClock::Real);
      signedIn = inTime && *ok;
    }
    if (!signedIn) {
      ShowSignInFailure("登录失败");
    } else {
      // A new player has no name yet: the sign-in asked the server to take the local one, which stands meanwhile.
      if (TcbData::myPlayerData.Name.empty()) TcbData::myPlayerData.Name = UserInfo::userCustomName;
      // The instant-messaging sign-in started with the ticket must have gone through: the friends and the
      // presence card wait for it.
      Routine imWait = []() -> Routine {
        while (IMUtil::GetLoginStatus() != im::LoginStatus::LoggedIn) co_await WaitForNextFrame{};
      }();
      if (!co_await WithTimeout(std::move(imWait), kImSignInSeconds, TimeoutClock::Real))
        ShowSignInFailure("用户信息验证失败");
      else
        log::Info("start-up: signed in as {}", zeltId);
    }
  }
  std::shared_ptr<RoomRecord> room;
  if (signInFailed && NetworkManager::TryGetCurrentRoom(room)) {
    Routine leave = NetworkManager::LeaveRoom(nullptr, nullptr);
    co_await std::move(leave);
  }
}

} // namespace qb
