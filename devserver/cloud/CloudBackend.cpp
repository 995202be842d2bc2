// The cloud wire's routes, the session checks and the built-in function cl_getInitData.
#include "devserver/cloud/CloudBackend.h"

#include "devserver/cloud/ItemTableEncoder.h"
#include "devserver/cloud/OperationStream.h"
#include "devserver/cloud/SecretToken.h"
#include "engine/core/Log.h"
#include "platform/json/JsonRecord.h"

#include <httplib.h>

#include <charconv>
#include <chrono>
#include <map>
#include <mutex>
#include <stdexcept>
#include <vector>

namespace qb::devserver {

namespace {

// Serves the cloud wire over HTTP: it turns tickets into sessions, checks the access token of
// signed-in calls and runs cloud functions by name. Start opens the player store, builds the
// services over it, registers the routes and only then begins to listen. Issue puts tickets into
// the store, the ticket route trades one for an access and a refresh token, and SignedIn maps an
// access token back to its player. Tokens go to the store as hashes and are looked up by hash.
// Functions and route modules share one State, which owns the store and the server.
constexpr std::int64_t kTicketSeconds = 10 * 60;
constexpr std::int64_t kRoomTokenSeconds = 24 * 60 * 60;
constexpr std::int64_t kAccessSeconds = 2 * 60 * 60;
constexpr std::int64_t kRefreshSeconds = 30 * 24 * 60 * 60;
// 1 MiB, 1048576 bytes; used both for the declared length and as the server's own payload limit.
constexpr std::size_t kMaxBody = 1u << 20;

// The tuning values every player record carries.
constexpr char kCustomDataConfig[] =
    // GoldReward is OperationStream::kGoldReward, the factor the shop charges catalogue prices by.
    R"({"GoldReward":1,"AddCreditViaAd":20,"AddCreditViaBattle":5,"maxCredit":100,"minCredit":0,)"
    R"("MaxVoteSendCount":3,"ResumeCredit":10,"MaxCreditCostPerBattle":10,"DailyFirstBattleRewardCredit":10,)"
    R"("DailyFirstBattleRewardGold":50,"fstGoldFix":1.5,"sndGoldFix":1.2,"trdGoldFix":1.1,"otherRankGoldFix":1})";

// Wall-clock seconds, because expiry times are kept in the store and must still mean the same to a
// later run.
std::int64_t UnixNow() {
  return std::chrono::duration_cast<std::chrono::seconds>(std::chrono::system_clock::now().time_since_epoch()).count();
}

// A string member of the request's JSON object body, or empty.
std::string BodyText(const httplib::Request& req, const char* key) {
  // A body that does not parse, is not an object, lacks the key or holds another type there gives
  // the same empty string, so callers need only one test.
  json::Json body;
  std::string error;
  if (!json::Parse(req.body, body, error) || !body.is_object()) return {};
  const auto it = body.find(key);
  return it != body.end() && it->is_string() ? it->get<std::string>() : std::string();
}

// The scheme must match exactly, case included, and at least one character must follow it: "Bearer
// abc" gives "abc", while "Bearer " alone gives an empty string.
std::string BearerToken(const httplib::Request& req) {
  const std::string header = req.get_header_value("Authorization");
  constexpr std::string_view kBearer = "Bearer ";
  if (header.size() <= kBearer.size() || header.compare(0, kBearer.size(), kBearer) != 0) return {};
  return header.substr(kBearer.size());
}

// Throws runtime_error and not invalid_argument, so a damaged record is answered as an internal
// error instead of being blamed on the caller's argument.
json::Json ParseStored(const std::string& text) {
  json::Json value;
  std::string error;
  if (!json::Parse(text, value, error)) throw std::runtime_error("a stored player value is not JSON");
  return value;
}

} // namespace

void ReplyJson(httplib::Response& res, int status, const json::Json& body) {
  res.status = status;
  res.set_content(json::Dump(body), "application/json");
}

void ReplyError(httplib::Response& res, int status, std::string_view code, std::string_view message) {
  json::Json body = json::Json::object();
  body["code"] = code;
  body["message"] = message;
  ReplyJson(res, status, body);
}

// Handlers and services keep pointers or references into this object, so it must stay at one
// address; CloudBackend holds it by unique_ptr. Members are destroyed in reverse order, which lets
// the services go before the store they use and the front before its server.
struct CloudBackend::State final : CloudRouteContext {
  CloudBackendOptions options;
  std::unique_ptr<PlayerStore> store;
  HttpServer server;
  std::unique_ptr<HttpFront> front;
  int port = 0;
  std::map<std::string, CloudFunction> functions;
  std::vector<CloudRouteModule> modules;
  std::unique_ptr<SignedEndpoints> signedEndpoints;
  std::unique_ptr<Moderation> moderation;
  std::unique_ptr<OperationStream> operations;

  // The parts over the store, made once it is open.
  void MakeServices() {
    // Makes the services once; a further call keeps the existing ones.
    if (signedEndpoints) return;
    // The callback lets the signed endpoints issue tickets without knowing State; the pair is the
    // login ticket first, then the room token.
    signedEndpoints = std::make_unique<SignedEndpoints>(*store, options.signedEndpoints, [this](std::string_view zeltId) {
      IssuedTicket issued = Issue(zeltId);
      return std::make_pair(issued.LoginTicket, issued.AToken);
    });
    moderation = std::make_unique<Moderation>(options.moderation);
    // Takes the moderation pointer, so moderation has to be made before it.
    operations = std::make_unique<OperationStream>(*store, moderation.get());
    // emplace leaves an existing entry alone, so a cl_operation registered before Start stays in
    // force.
    functions.emplace("cl_operation", [this](const std::string& zeltId, const std::string& argument) {
      return operations->Call(zeltId, argument);
    });
  }

  httplib::Server& Server() override { return server; }
  PlayerStore& Store() override { return *store; }
  const CloudBackendOptions& Options() const override { return options; }

  // An empty result means the 401 answer is already written to res; the caller must return without
  // touching it.
  std::string SignedIn(const httplib::Request& req, httplib::Response& res) override {
    const std::string token = BearerToken(req);
    if (token.empty()) {
      ReplyError(res, 401, "UNAUTHENTICATED", "no access token");
      return {};
    }
    const auto session = store->SessionByAccess(HashSecret(token));
    if (!session) {
      ReplyError(res, 401, "UNAUTHENTICATED", "unknown access token");
      return {};
    }
    // A token is refused from the very second it expires. The separate code tells the client that
    // a refresh may help, which an unknown token does not.
    if (session->accessExpiresAt <= UnixNow()) {
      ReplyError(res, 401, "TOKEN_EXPIRED", "the access token has expired");
      return {};
    }
    return session->zeltId;
  }

  // The plain tokens exist only in this reply. As the store receives just their hashes, a client
  // that loses them has to sign in again.
  json::Json NewSession(const std::string& zeltId) {
    const std::string access = NewSecretToken();
    const std::string refresh = NewSecretToken();
    const std::int64_t now = UnixNow();
    // With now at 1000 the access token runs to 8200 and the refresh token to 2593000; expiresIn
    // below tells the client only about the first.
    store->PutSession(HashSecret(access), HashSecret(refresh), {zeltId, now + kAccessSeconds, now + kRefreshSeconds});
    json::Json body = json::Json::object();
    body["accessToken"] = access;
    body["refreshToken"] = refresh;
    body["authType"] = "CUSTOM";
    body["expiresIn"] = kAccessSeconds;
    return body;
  }

  void Routes() {
    server.set_payload_max_length(kMaxBody);
    // Runs ahead of routing for every request; Handled ends the request with the answer written
    // here, Unhandled lets it go on to the routes.
    server.set_pre_routing_handler([this](const httplib::Request& req, httplib::Response& res) {
      // Bodies are bounded before they are read: a declared length past the bound, or a chunked body (whose
      // length nothing declares), is refused at once; the connection closes after every answer.
      if (req.has_header("Transfer-Encoding")) {
        ReplyError(res, 411, "LENGTH_REQUIRED", "a request body needs a Content-Length");
        return httplib::Server::HandlerResponse::Handled;
      }
      if (req.has_header("Content-Length")) {
        const std::string length = req.get_header_value("Content-Length");
        std::size_t n = 0;
        // The whole header must be one decimal number. "12x" stops before the end, while an empty
        // or overflowing value sets ec; these get the same 413 as a length of 1048577, and 1048576
        // still passes.
        const auto [end, ec] = std::from_chars(length.data(), length.data() + length.size(), n);
        if (ec != std::errc() || end != length.data() + length.size() || n > kMaxBody) {
          ReplyError(res, 413, "PAYLOAD_TOO_LARGE", "the request body is too large");
          return httplib::Server::HandlerResponse::Handled;
        }
      }
      // Only paths under /cloud/ need the environment header; the rest, such as the ticket hook
      // under /dev/, are let through without it.
      if (req.path.rfind("/cloud/", 0) == 0 && req.get_header_value("X-Cloud-Env") != options.envId) {
        ReplyError(res, 400, "INVALID_ENV", "unknown environment");
        return httplib::Server::HandlerResponse::Handled;
      }
      return httplib::Server::HandlerResponse::Unhandled;
    });
    // The details go to the log, escaped, and the client sees only a general message. Something
    // thrown that is not a std::exception is logged as "unknown".
    server.set_exception_handler([](const httplib::Request&, httplib::Response& res, std::exception_ptr error) {
      std::string what = "unknown";
      try {
        std::rethrow_exception(error);
      } catch (const std::exception& e) {
        what = e.what();
      } catch (...) {
      }
      log::Error("cloud backend: request failed: {}", log::Escaped(what));
      ReplyError(res, 500, "INTERNAL", "internal error");
    });
    // Every error answer has the wire's error shape, the server's own ones (no such route, too large) included.
    server.set_error_handler(httplib::Server::HandlerWithResponse([](const httplib::Request&, httplib::Response& res) {
      // An answer that already has a body was written by a handler and keeps its own code; without
      // this test FUNCTION_NOT_FOUND would turn into the plain NOT_FOUND.
      if (!res.body.empty()) return httplib::Server::HandlerResponse::Unhandled;
      switch (res.status) {
      case 404: ReplyError(res, 404, "NOT_FOUND", "no such route"); break;
      case 413: ReplyError(res, 413, "PAYLOAD_TOO_LARGE", "the request body is too large"); break;
      case 400: ReplyError(res, 400, "INVALID_ARGUMENT", "malformed request"); break;
      default: ReplyError(res, res.status, "INTERNAL", "the request failed"); break;
      }
      return httplib::Server::HandlerResponse::Handled;
    }));
    AuthRoutes();
    FunctionRoutes();
    signedEndpoints->Register(server);
    moderation->Register(server);
    if (options.devHooks) DevHookRoutes();
    // The modules run last. The server takes the first route that matches, so a module cannot
    // displace a built-in route of the same method and path.
    for (const CloudRouteModule& module : modules) module(*this);
  }

  // Sign-in with a ticket, token refresh and the signed-in user.
  void AuthRoutes() {

    server.Post("/cloud/v1/auth/ticket", [this](const httplib::Request& req, httplib::Response& res) {
      const std::string ticket = BodyText(req, "ticket");
      // An empty ticket is refused without asking the store; the current time is passed along so
      // that expiry can be judged there.
      const auto owner = ticket.empty() ? std::nullopt : store->TicketOwner(HashSecret(ticket), UnixNow());
      if (!owner) {
        ReplyError(res, 401, "INVALID_TICKET", "the ticket is unknown or has expired");
        return;
      }
      // The player's record is made at the first sign-in, before the session, so that the user
      // route finds it afterwards.
      store->LoadOrCreate(*owner);
      log::Info("cloud backend: {} signed in", log::Escaped(*owner));
      ReplyJson(res, 200, NewSession(*owner));
    });

    server.Post("/cloud/v1/auth/refresh", [this](const httplib::Request& req, httplib::Response& res) {
      const std::string refresh = BodyText(req, "refreshToken");
      const auto session = refresh.empty() ? std::nullopt : store->TakeSessionByRefresh(HashSecret(refresh));
      // The refresh deadline is checked here, after the lookup. A successful answer carries a new
      // refresh token as well as a new access token, so the client has to replace both.
      if (!session || session->refreshExpiresAt <= UnixNow()) {
        ReplyError(res, 401, "INVALID_REFRESH_TOKEN", "the refresh token is unknown or has expired");
        return;
      }
      ReplyJson(res, 200, NewSession(session->zeltId));
    });

    server.Get("/cloud/v1/user", [this](const httplib::Request& req, httplib::Response& res) {
      const std::string zeltId = SignedIn(req, res);
      if (zeltId.empty()) return;
      // Find does not create a record as sign-in does: a session whose player is missing gets a
      // 401.
      const auto player = store->Find(zeltId);
      if (!player) {
        ReplyError(res, 401, "UNAUTHENTICATED", "no such user");
        return;
      }
      json::Json body = json::Json::object();
      body["uuid"] = player->uuid;
      body["authType"] = "CUSTOM";
      ReplyJson(res, 200, body);
    });
  }

  // The cloud functions, each called by name for the signed-in player.
  void FunctionRoutes() {
    // The pattern admits names of 1 to 64 letters, digits and underscores. A name such as "a-b"
    // matches no route and gets NOT_FOUND, not FUNCTION_NOT_FOUND.
    server.Post(R"(/cloud/v1/functions/([A-Za-z0-9_]{1,64}))",
                [this](const httplib::Request& req, httplib::Response& res) {
                  const std::string zeltId = SignedIn(req, res);
                  if (zeltId.empty()) return;
                  // The table is searched at each call, so functions registered after Start can be
                  // called too.
                  const auto function = functions.find(req.matches[1].str());
                  if (function == functions.end()) {
                    ReplyError(res, 404, "FUNCTION_NOT_FOUND", "no such cloud function");
                    return;
                  }
                  // A function returns finished JSON text, which is sent as it is. Its
                  // invalid_argument becomes a 400 whose message reaches the client; other
                  // exceptions go on to the server's exception handler and end as a 500.
                  try {
                    res.status = 200;
                    res.set_content(function->second(zeltId, req.body), "application/json");
                  } catch (const std::invalid_argument& e) {
                    log::Warning("cloud backend: {} refused a call: {}", function->first, log::Escaped(e.what()));
                    ReplyError(res, 400, "INVALID_ARGUMENT", e.what());
                  }
                });
  }

  // Tickets for anyone who asks: local play and tests only.
  void DevHookRoutes() {
    server.Post("/dev/v1/ticket", [this](const httplib::Request& req, httplib::Response& res) {
      const std::string zeltId = BodyText(req, "zeltId");
      // The limit counts bytes, not characters.
      if (zeltId.empty() || zeltId.size() > 128) {
        ReplyError(res, 400, "INVALID_ARGUMENT", "zeltId missing or too long");
        return;
      }
      const IssuedTicket issued = Issue(zeltId);
      json::Json body = json::Json::object();
      body["LoginTicket"] = issued.LoginTicket;
      body["AToken"] = issued.AToken;
      ReplyJson(res, 200, body);
    });
  }

  // Issues two independent secrets: the login ticket, good for 10 minutes, and the room token,
  // good for 24 hours, which VerifyRoomToken checks later. The caller gets the plain values and
  // the store their hashes.
  IssuedTicket Issue(std::string_view zeltId) {
    IssuedTicket issued{NewSecretToken(), NewSecretToken()};
    const std::int64_t now = UnixNow();
    store->PutTicket(HashSecret(issued.LoginTicket), zeltId, now + kTicketSeconds);
    store->PutRoomToken(zeltId, HashSecret(issued.AToken), now + kRoomTokenSeconds);
    return issued;
  }

  // cl_getInitData: the player's record with the compressed item table.
  std::string GetInitData(const std::string& zeltId, const std::string& argumentJson) {
    json::Json argument;
    std::string error;
    // The order of the tests matters: the type is checked before the member is looked up, and its
    // presence before it is read. The exception reaches the function route, which answers 400.
    if (!json::Parse(argumentJson, argument, error) || !argument.is_object() || !argument.contains("device") ||
        !argument["device"].is_string())
      throw std::invalid_argument("expected an object with a \"device\" string");
    const StoredPlayer p = store->LoadOrCreate(zeltId);
    json::Json reply = json::Json::object();
    reply["code"] = 0;
    reply["Name"] = p.name;
    reply["ReadAds"] = p.readAds;
    reply["Credit"] = p.credit;
    reply["Gold"] = p.gold;
    reply["Sex"] = p.sex;
    reply["City"] = p.city;
    reply["ChatForbidden"] = p.chatForbidden;
    // These fields are stored as JSON text and parsed here, so that they nest as values in the
    // reply instead of appearing as quoted strings.
    reply["Daily"] = ParseStored(p.dailyJson);
    reply["Equip"] = ParseStored(p.equipJson);
    reply["Achievement"] = ParseStored(p.achievementJson);
    reply["FeedBack"] = ParseStored(p.feedBackJson);
    reply["BlackList"] = ParseStored(p.blackListJson);
    reply["CustomDataConfig"] = ParseStored(kCustomDataConfig);
    reply["zeltId"] = p.zeltId;
    // The item table is written by hand: its code units include lone surrogates, which no UTF-8 string can hold.
    std::string text = json::Dump(reply);
    // Removes the closing brace so that one more member can be appended: {"code":0} would become
    // {"code":0,"Items":...}. The leading comma is valid only because reply already has members.
    text.pop_back();
    text += ",\"Items\":" + EncodeItemTable(p.items) + "}";
    return text;
  }
};

// The built-in function is registered here, before the caller can add its own, so RegisterFunction
// can replace it. The store is not opened yet.
CloudBackend::CloudBackend(CloudBackendOptions options) : state_(std::make_unique<State>()) {
  state_->options = std::move(options);
  state_->functions.emplace("cl_getInitData", [state = state_.get()](const std::string& zeltId,
                                                                      const std::string& argument) {
    return state->GetInitData(zeltId, argument);
  });
}

// Stops the front while State is still whole, because the handlers work on its members.
CloudBackend::~CloudBackend() { Stop(); }

// Does nothing once a front is running. The store may already be open, through Store or
// IssueTicket, and is then reused.
void CloudBackend::Start() {
  State& s = *state_;
  if (s.front) return;
  if (!s.store) s.store = std::make_unique<PlayerStore>(s.options.dbPath);
  s.MakeServices();
  s.Routes();
  // The front stays local until it has started; if binding fails, s.front remains empty and the
  // exception names the port that was asked for.
  auto front = std::make_unique<HttpFront>(s.server, s.options.front);
  try {
    // The port the front returns is kept, and it is the one that Port and the log line report.
    s.port = front->Start(s.options.host, s.options.port);
  } catch (const std::system_error& e) {
    throw std::runtime_error("cannot bind the cloud backend to port " + std::to_string(s.options.port) + ": " +
                             e.what());
  }
  s.front = std::move(front);
  log::Info("cloud backend listening on {}:{}", s.options.host, s.port);
}

// Without a started front there is nothing to stop, so the destructor can call this in either
// case.
void CloudBackend::Stop() {
  if (state_->front) state_->front->Stop();
}

// Gives 0 until Start has succeeded.
std::uint16_t CloudBackend::Port() const { return static_cast<std::uint16_t>(state_->port); }

// Opens the store if needed, so tickets can be issued before Start.
IssuedTicket CloudBackend::IssueTicket(std::string_view zeltId) {
  if (!state_->store) state_->store = std::make_unique<PlayerStore>(state_->options.dbPath);
  return state_->Issue(zeltId);
}

// Needs the signed endpoints, which exist only after Start. The end of the ban is in milliseconds
// here, but in seconds for SetChatBan.
void CloudBackend::SetBan(std::string_view zeltId, std::int64_t untilMs) {
  if (!state_->signedEndpoints) throw std::logic_error("SetBan before Start");
  state_->signedEndpoints->SetBan(zeltId, untilMs);
}

// Works on the store alone and so, unlike SetBan, does not depend on Start.
void CloudBackend::SetChatBan(std::string_view zeltId, std::int64_t untilSeconds) {
  Store().SetChatBan(zeltId, untilSeconds);
}

std::int64_t CloudBackend::ChatBanEnd(std::string_view zeltId) { return Store().ChatBanEnd(zeltId); }

// Items with a count of 0 or less are left out. An unknown player gives an empty set and no record
// is created.
std::set<std::int32_t> CloudBackend::OwnedItems(std::string_view zeltId) {
  std::set<std::int32_t> owned;
  if (const std::optional<StoredPlayer> player = Store().Find(zeltId))
    for (const auto& [item, count] : player->items)
      if (count > 0) owned.insert(item);
  return owned;
}

// Does not open the store: until something else has, no token is accepted. Empty arguments are
// turned away before hashing.
std::optional<std::string> CloudBackend::VerifyRoomToken(std::string_view playerId, std::string_view roomToken) {
  if (!state_->store || playerId.empty() || roomToken.empty()) return std::nullopt;
  return state_->store->RoomTokenOwner(playerId, HashSecret(roomToken), UnixNow());
}

// Replaces an entry of the same name, built-in ones included.
void CloudBackend::RegisterFunction(std::string name, CloudFunction function) {
  state_->functions.insert_or_assign(std::move(name), std::move(function));
}

// The modules are run while Start registers the routes, so they must be added before it.
void CloudBackend::AddRoutes(CloudRouteModule module) { state_->modules.push_back(std::move(module)); }

// Opens the store at first use. Start and IssueTicket make the same test, so whichever comes first
// opens it and the others share it.
PlayerStore& CloudBackend::Store() {
  if (!state_->store) state_->store = std::make_unique<PlayerStore>(state_->options.dbPath);
  return *state_->store;
}

} // namespace qb::devserver
