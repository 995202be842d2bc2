// The development sign-in.
#include "game/DevSignIn.h"

#include "engine/core/Log.h"
#include "engine/routine/Waits.h"
#include "engine/store/SettingsStore.h"
#include "online/TcbData.h"
#include "online/TcbUtil.h"
#include "platform/cloud/HttpCloudClient.h"
#include "platform/http/HttpClient.h"
#include "platform/json/JsonRecord.h"
#include "room/UserInfo.h"
#include "shell/DrawGameSettings.h"

#include <fmt/format.h>

#include <random>

namespace qb {

// Obtains a login ticket from a development backend and signs in to the cloud with it. Run posts
// the given id, checks the reply, sets up the cloud client through TcbUtil and only then logs in,
// finishing by copying the player's id and local name into UserInfo. ProfileStoreUserId supplies
// an id that stays the same between runs.
std::string DevSignIn::ProfileStoreUserId() {
  SettingsStore& store = SettingsStore::Current();
  std::string id = store.GetString(kStoreUserKey, "");
  if (id.empty()) {
    std::mt19937_64 random{std::random_device{}()};
    // The mask keeps the low 48 bits, which is exactly 12 hexadecimal digits; smaller values are
    // padded with zeros.
    id = fmt::format("dev-{:012x}", random() & 0xFFFFFFFFFFFFull);
    store.SetString(kStoreUserKey, id);
    store.Save();
  }
  return id;
}

Task<bool> DevSignIn::Run(std::string baseUrl, std::string zeltId) {
  // Static, so the client outlives this coroutine if it is stopped while the request is pending.
  static http::HttpClient client;
  json::Json ask = json::Json::object();
  ask["zeltId"] = zeltId;
  http::HttpRequest request = http::HttpRequest::Post(baseUrl + "/dev/v1/ticket", json::Dump(ask), "application/json");
  request.timeoutMs = 5000;
  Async<http::HttpResponse> reply = client.Send(std::move(request));
  co_await reply;
  // Completion is tested first because the later conditions read the result.
  if (!reply.IsCompleted() || reply.Result().TransportFailed() || reply.Result().status != 200) {
    log::Warning("development sign-in: no ticket from the local backend");
    co_return false;
  }
  json::Json issued;
  std::string error;
  if (!json::Parse(reply.Result().body, issued, error) || !issued.is_object() || !issued.contains("LoginTicket") ||
      !issued["LoginTicket"].is_string() || !issued.contains("AToken") || !issued["AToken"].is_string()) {
    log::Warning("development sign-in: the ticket reply is not readable");
    co_return false;
  }
  const DrawGameSettings* settings = DrawGameSettings::Setting();
  TcbUtil::Init(std::make_unique<cloud::HttpCloudClient>(baseUrl), settings ? settings->EnvID() : std::string());
  bool ok = false;
  // An exception from the login leaves ok false, so it ends like a refusal.
  try {
    Task<bool> login = TcbUtil::LoginWithTicket(issued["LoginTicket"].get<std::string>(), issued["AToken"].get<std::string>());
    ok = co_await std::move(login);
  } catch (const std::exception& e) {
    log::Warning("development sign-in failed: {}", e.what());
  }
  if (!ok) co_return false;
  // A new player has no name yet: the sign-in asked the server to take the local one, which stands meanwhile.
  if (TcbData::myPlayerData.Name.empty()) TcbData::myPlayerData.Name = UserInfo::userCustomName;
  UserInfo::SetZELTInfo(TcbData::myPlayerData.ZeltId, UserInfo::userCustomName);
  log::Info("development sign-in as {}", zeltId);
  co_return true;
}

} // namespace qb
