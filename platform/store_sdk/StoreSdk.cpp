// The local store account and the update check.
#include "platform/store_sdk/StoreSdk.h"

#include "engine/core/Async.h"
#include "engine/core/Connection.h"
#include "engine/core/Engine.h"
#include "engine/core/Log.h"
#include "engine/store/SettingsStore.h"
#include "platform/http/HttpClient.h"
#include "platform/json/JsonRecord.h"

#include <fmt/format.h>

#include <random>

namespace qb::store {

namespace {

struct State {
  bool inited = false;
  ILoginListener* userListener = nullptr;
  std::optional<StoreUser> user;
  std::string forumPage, groupPage;
  std::string updateService, buildVersion;
  // The update check in flight: its reply, polled once a frame until it has come.
  Async<http::HttpResponse> updateReply;
  Connection updatePoll;
};

// The update service's answer: 0, or one of the update codes with the store's message for the player.
struct UpdateAnswer {
  std::int32_t code = 0;
  std::string message;
  static constexpr auto Fields() {
    return json::FieldList(json::F("code", &UpdateAnswer::code), json::F("message", &UpdateAnswer::message, 1024));
  }
};

State& Current() {
  static State state;
  return state;
}

// `count` random bytes as lower-case hexadecimal digits, from the system's random source.
std::string RandomHex(int count) {
  std::random_device source;
  std::string text;
  for (int i = 0; i < count; ++i) text += fmt::format("{:02x}", source() & 0xFF);
  return text;
}

// The HTTP client of the update check; its worker lives until the program ends.
http::HttpClient& UpdateClient() {
  static http::HttpClient client;
  return client;
}

// Hands the update service's reply to `listener`, on the main thread.
void AnswerUpdateCheck(const http::HttpResponse& response, IInitListener& listener) {
  UpdateAnswer answer;
  std::string error;
  if (response.TransportFailed()) {
    error = response.transportError;
  } else if (response.status != 200) {
    error = fmt::format("HTTP {}", response.status);
  } else if (!json::FromText(response.body, answer, error)) {
    error = "unreadable answer: " + error;
  }
  if (!error.empty()) {
    log::Warning("store: the update service did not answer ({})", error);
    listener.OnInitFailure(StoreSdk::kUpdateUnanswered, "the update service did not answer");
    return;
  }
  const std::string& version = Current().buildVersion;
  if (answer.code == 0) {
    log::Info("store: build {} is current", version);
    listener.OnInitSuccess();
    return;
  }
  // A build that may no longer be played is an error of the player's installation; the rest is information.
  if (answer.code == StoreSdk::kUpdateRequired)
    log::Error("store: build {} must be updated: {}", version, answer.message);
  else
    log::Info("store: update check of build {}: {} {}", version, answer.code, answer.message);
  listener.OnInitFailure(answer.code, answer.message);
}

// Asks the update service whether build `version` of `gameId` may be played; answers on a later frame.
void CheckForUpdate(const std::string& gameId, IInitListener& listener) {
  State& state = Current();
  if (state.updateService.empty()) {
    log::Info("store: no update service; build {} is taken as current", state.buildVersion);
    listener.OnInitFailure(StoreSdk::kUpdateUnknown, "no update service");
    return;
  }
  http::HttpRequest request =
      http::HttpRequest::Get(state.updateService + "/store/v1/update-check?gameId=" + http::FormEncode(gameId) +
                             "&version=" + http::FormEncode(state.buildVersion));
  request.timeoutMs = StoreSdk::kUpdateTimeoutMs;
  request.maxBodyBytes = StoreSdk::kUpdateAnswerBytes;
  state.updateReply = UpdateClient().Send(std::move(request));
  IInitListener* answerTo = &listener;
  // The reply comes on the HTTP worker; the listener hears of it on the main thread, in the frame's update.
  state.updatePoll = Engine::Current().AddPhaseHook(FramePhase::Update, [answerTo] {
    State& current = Current();
    if (!current.updateReply.IsDone()) return;
    const Async<http::HttpResponse> reply = current.updateReply;
    current.updateReply = {};
    current.updatePoll = {};
    if (reply.IsCompleted()) {
      AnswerUpdateCheck(reply.Result(), *answerTo);
    } else {
      log::Warning("store: the update check could not be sent");
      answerTo->OnInitFailure(StoreSdk::kUpdateUnanswered, "the update service did not answer");
    }
  });
}

} // namespace

void StoreSdk::Init(const std::string& gameId, std::int32_t module, IInitListener* listener) {
  if (module == kUpdateModule) {
    if (listener) CheckForUpdate(gameId, *listener);
    return;
  }
  Current().inited = true;
  log::Info("store: module {} of game {} ready (local accounts)", module, gameId);
  if (listener) listener->OnInitSuccess();
}

void StoreSdk::SetUpdateService(std::string baseUrl, std::string buildVersion) {
  State& state = Current();
  if (!baseUrl.empty() && !http::SecureEnough(baseUrl)) {
    log::Warning("store: the update service's address is neither https nor loopback; no update service");
    baseUrl.clear();
  }
  state.updateService = std::move(baseUrl);
  state.buildVersion = std::move(buildVersion);
}

void StoreSdk::SetUserListener(ILoginListener* listener) { Current().userListener = listener; }

void StoreSdk::Login() {
  State& state = Current();
  if (!state.inited) {
    log::Warning("store: login before init");
    if (state.userListener) state.userListener->OnLoginFailure(kNotInitialised, "not initialised");
    return;
  }
  state.user = LocalAccount(SettingsStore::Current());
  log::Info("store: signed in as {}", state.user->userId);
  if (state.userListener) state.userListener->OnLoginSuccess(*state.user);
}

const std::optional<StoreUser>& StoreSdk::CurrentUser() { return Current().user; }

void StoreSdk::Reset() {
  Current().updateReply.Cancel();
  Current() = State{};
}

void StoreSdk::SetCommunityPages(std::string forumPage, std::string groupPage) {
  Current().forumPage = std::move(forumPage);
  Current().groupPage = std::move(groupPage);
}

bool StoreSdk::OpenPageDetail(std::int32_t page) {
  const std::string& forum = Current().forumPage;
  if (page != kForumPage || forum.empty()) {
    log::Warning("store: no page {} for this game", page);
    return false;
  }
  return Engine::Current().OpenURL(forum);
}

bool StoreSdk::JoinGroup(const std::string& groupKey) {
  const std::string& group = Current().groupPage;
  // The key goes into the address: only letters and digits are taken.
  const bool plain = !groupKey.empty() && groupKey.size() <= 64 &&
                     groupKey.find_first_not_of("0123456789ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz") ==
                         std::string::npos;
  if (group.empty() || !plain) {
    log::Warning("store: no chat group to join");
    return false;
  }
  return Engine::Current().OpenURL(group + groupKey);
}

StoreUser StoreSdk::LocalAccount(SettingsStore& store) {
  StoreUser user{store.GetString(kUserIdKey, ""), store.GetString(kNicknameKey, ""), store.GetString(kTokenKey, "")};
  if (!user.userId.empty() && !user.accessToken.empty()) return user;
  user.userId = "zelt-" + RandomHex(6);
  user.nickname = "玩家" + user.userId.substr(5, 4);
  user.accessToken = RandomHex(32);
  store.SetString(kUserIdKey, user.userId);
  store.SetString(kNicknameKey, user.nickname);
  store.SetString(kTokenKey, user.accessToken);
  store.Save();
  return user;
}

} // namespace qb::store
