/*
 * Owns the installed messaging client and connects it to the frame loop and the game's signals.
 * Install comes first, then InitIMSDK, which keeps the credentials, starts the client and sets the
 * listeners, then Login, which uses those credentials. Completions and events arrive only while
 * Pump runs.
 */
#include "online/IMUtil.h"

#include "engine/core/Engine.h"
#include "engine/core/Log.h"
#include "platform/im/XmppImClient.h"
#include "shell/DrawGameSettings.h"

#include <algorithm>

#include <charconv>

namespace qb {

void IMUtil::InstallXmppFromSettings(std::filesystem::path folder) {
  im::XmppEndpoint endpoint;
  if (const DrawGameSettings* settings = DrawGameSettings::Setting()) {
    endpoint.host = settings->imHost();
    // Clamped before the narrowing cast, which would otherwise wrap: 70000 becomes 65535 here
    // instead of 4464.
    endpoint.port = static_cast<std::uint16_t>(std::clamp(settings->imPort(), 0, 65535));
    endpoint.domain = settings->imDomain();
  }
  // InitIMSDK builds the configuration and log paths from this folder, so it has to be set before
  // that call. Install on its own leaves it unchanged.
  dataFolder = std::move(folder);
  Install(std::make_shared<im::XmppImClient>(endpoint));
}

void IMUtil::Install(std::shared_ptr<im::IImClient> client) {
  client_ = std::move(client);
  // The hook calls Pump, which looks up client_ each frame, so it holds no client itself. With no
  // engine at this moment the connection is empty, and no frame will pump the client.
  pumpHook_ = Engine::Exists() ? Engine::Current().AddPhaseHook(FramePhase::NetworkReceive, [] { Pump(); })
                               : Connection();
}

void IMUtil::Uninstall() {
  pumpHook_ = Connection();
  client_.reset();
}

void IMUtil::Pump() {
  // Hold the client while it delivers: a listener may install another one.
  const std::shared_ptr<im::IImClient> client = client_;
  if (client) client->Pump();
}

bool IMUtil::InitIMSDK(const std::string& userId, const std::string& signature, const std::string& appId) {
  std::int64_t id = 0;
  const auto [end, ec] = std::from_chars(appId.data(), appId.data() + appId.size(), id);
  // from_chars stops at the first character that is not a digit, so the end test is what rejects
  // text such as "123abc". Checking before the assignments keeps the earlier credentials when the
  // id is bad.
  if (appId.empty() || ec != std::errc() || end != appId.data() + appId.size()) return false;
  sdk_app_id = id;
  user_id = userId;
  user_sig = signature;
  // The credentials are already stored at this point, so a missing client fails the call but does
  // not undo them.
  if (!client_) {
    log::Error("初始化IM失败 {}", "no client");
    return false;
  }
  const std::int32_t result = client_->Init(sdk_app_id, (dataFolder / kConfigFolder).string(),
                                            (dataFolder / kLogFolder).string());
  if (result != 0) {
    log::Error("初始化IM失败 {}", result);
    return false;
  }
  // Replaces the listeners of an earlier start-up attempt, so a retry never raises an event twice.
  client_->SetListeners({
      [] { OnKickedOff.Raise(); },
      [](const std::vector<im::ImMessage>& messages) {
        for (const auto& message : messages) OnNewMessageReceived.Raise(message);
      },
      [](const std::vector<im::FriendAddPendency>& applications) {
        if (OnNewFriendApplicationReceived.Empty()) return;
        for (const auto& application : applications) OnNewFriendApplicationReceived.Raise(application);
      },
  });
  return true;
}

bool IMUtil::Login() {
  if (!client_) return false;
  // A result of 0 means only that the request was accepted. Login can return true and the sign-in
  // still fail later, which shows in this completion's log line and in GetLoginStatus.
  const std::int32_t result = client_->Login(user_id, user_sig, [](const im::ImResult& r) {
    log::Info("IM login finished: code {}, {}", r.code, r.desc);
  });
  if (result != 0) {
    log::Error("登陆IM失败 {}", result);
    return false;
  }
  log::Info("IM login {} status {}", user_id, static_cast<int>(client_->GetLoginStatus()));
  return true;
}

void IMUtil::Logout() {
  if (!client_) return;
  const std::int32_t result = client_->Logout([](const im::ImResult& r) {
    log::Info("IM logout finished: code {}, {}", r.code, r.desc);
  });
  log::Info("IM logout: {}", result);
}

im::LoginStatus IMUtil::GetLoginStatus() {
  // Without a client the state reads as logged out, so callers need no null test.
  return client_ ? client_->GetLoginStatus() : im::LoginStatus::LoggedOut;
}

} // namespace qb
