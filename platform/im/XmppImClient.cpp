#include "platform/im/XmppImClient.h"

#include "engine/core/Log.h"
#include "platform/im/ImIds.h"
#include "platform/json/JsonRecord.h"

#include <strophe.h>

#include <algorithm>
#include <chrono>
#include <ctime>
#include <filesystem>
#include <map>
#include <mutex>
#include <optional>

namespace qb::im {

namespace {

constexpr char kResource[] = "game";
constexpr char kProfileNode[] = "urn:x-quibbo:profile";
constexpr char kFriendNs[] = "urn:x-quibbo:friend";
constexpr char kPubsubNs[] = "http://jabber.org/protocol/pubsub";
constexpr char kRosterNs[] = "jabber:iq:roster";
constexpr char kNickNs[] = "http://jabber.org/protocol/nick";
// Texts read from peers beyond this many bytes are dropped; cards and wordings are a few hundred bytes.
constexpr std::size_t kMaxPeerText = 4096;
// Incoming requests kept for the pending-request query; the oldest goes first.
constexpr std::size_t kMaxIncomingRequests = 500;
// Ticks of 100 ns from 0001-01-01 to 1970-01-01.
constexpr std::int64_t kTicksTo1970 = 621355968000000000;

using SteadyClock = std::chrono::steady_clock;

std::int64_t LocalUnixSeconds() {
  return std::chrono::duration_cast<std::chrono::seconds>(std::chrono::system_clock::now().time_since_epoch()).count();
}

// "YYYY-MM-DDTHH:MM:SS[.fff]Z" to seconds since 1970, or nothing.
std::optional<std::int64_t> ParseUtc(const std::string& text) {
  int y = 0, mo = 0, d = 0, h = 0, mi = 0, s = 0;
  if (std::sscanf(text.c_str(), "%4d-%2d-%2dT%2d:%2d:%2d", &y, &mo, &d, &h, &mi, &s) != 6) return std::nullopt;
  if (mo < 1 || mo > 12 || d < 1 || d > 31 || h > 23 || mi > 59 || s > 60) return std::nullopt;
  // Days from civil (proleptic Gregorian).
  y -= mo <= 2;
  const int era = (y >= 0 ? y : y - 399) / 400;
  const unsigned yoe = static_cast<unsigned>(y - era * 400);
  const unsigned doy = static_cast<unsigned>((153 * (mo + (mo > 2 ? -3 : 9)) + 2) / 5 + d - 1);
  const unsigned doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
  const std::int64_t days = static_cast<std::int64_t>(era) * 146097 + static_cast<std::int64_t>(doe) - 719468;
  return days * 86400 + h * 3600 + mi * 60 + s;
}

// Owns one reference of a stanza.
struct StanzaRef {
  xmpp_stanza_t* s = nullptr;
  explicit StanzaRef(xmpp_stanza_t* stanza) : s(stanza) {}
  ~StanzaRef() {
    if (s) xmpp_stanza_release(s);
  }
  StanzaRef(const StanzaRef&) = delete;
  StanzaRef& operator=(const StanzaRef&) = delete;
};

xmpp_stanza_t* NewElement(xmpp_ctx_t* ctx, const char* name, const char* ns = nullptr) {
  xmpp_stanza_t* s = xmpp_stanza_new(ctx);
  xmpp_stanza_set_name(s, name);
  if (ns) xmpp_stanza_set_ns(s, ns);
  return s;
}

// Adds a child element to `parent` and returns it (the parent holds the only reference).
xmpp_stanza_t* AddChild(xmpp_stanza_t* parent, const char* name, const char* ns = nullptr) {
  xmpp_stanza_t* child = NewElement(xmpp_stanza_get_context(parent), name, ns);
  xmpp_stanza_add_child(parent, child);
  xmpp_stanza_release(child);
  return child;
}

// Adds <name>text</name>; the library escapes the text when it writes the stanza.
void AddTextChild(xmpp_stanza_t* parent, const char* name, const std::string& text, const char* ns = nullptr) {
  xmpp_stanza_t* child = AddChild(parent, name, ns);
  xmpp_stanza_t* body = xmpp_stanza_new(xmpp_stanza_get_context(parent));
  xmpp_stanza_set_text(body, text.c_str());
  xmpp_stanza_add_child(child, body);
  xmpp_stanza_release(body);
}

std::string TextOf(xmpp_stanza_t* s) {
  if (!s) return {};
  char* text = xmpp_stanza_get_text(s);
  if (!text) return {};
  std::string out(text);
  xmpp_free(xmpp_stanza_get_context(s), text);
  return out;
}

std::string Attr(xmpp_stanza_t* s, const char* name) {
  const char* v = s ? xmpp_stanza_get_attribute(s, name) : nullptr;
  return v ? v : "";
}

// Set by the library's log when it gives up authenticating: the only sign that a connection ended because its
// credentials were refused rather than because the server could not be reached.
void MarkAuthRejected(void* session);

void LogFromLibrary(void* session, xmpp_log_level_t level, const char* area, const char* message) {
  // Debug and info output shows the stream, the sign-in exchange included: never passed on.
  if (level != XMPP_LEVEL_ERROR) return;
  log::Warning("xmpp {}: {}", area, message);
  if (area && std::string_view(area) == "auth") MarkAuthRejected(session);
}

bool IsLoopback(const std::string& host) {
  return host == "127.0.0.1" || host == "::1" || host == "localhost";
}

} // namespace

struct XmppImClient::Session {
  struct PendingIq {
    SteadyClock::time_point deadline;
    // The answer (result or error), or null with the code of why none came.
    std::function<void(xmpp_stanza_t* reply, std::int32_t failCode)> onReply;
  };
  struct RosterItem {
    std::string subscription; // none, to, from, both
    bool asked = false;       // we asked for the contact's presence and wait for the answer
  };
  struct Incoming {
    std::string id, source, wording, nick;
    std::int64_t receivedAt = 0; // service time, seconds
  };

  XmppImClient* owner = nullptr;
  xmpp_ctx_t* ctx = nullptr;
  xmpp_conn_t* conn = nullptr;
  bool connDead = false; // the library reported the end of the connection; released by the loop
  bool authRejected = false; // this connection's credentials were refused
  bool established = false;
  std::string userId, domain;
  // Kept on the worker while signed in, to sign in again after a lost connection; dropped at sign-out and when
  // the account signs in elsewhere.
  std::string password;
  std::optional<SteadyClock::time_point> reconnectAt;
  double reconnectDelay = 1; // seconds; doubles up to 30 after each failed attempt

  ImCompletion loginDone;
  std::vector<ImCompletion> logoutDone;
  std::map<std::string, PendingIq> iqs;
  std::uint64_t nextId = 1;
  std::map<std::string, RosterItem> roster; // by user id
  std::vector<Incoming> incoming;           // in arrival order
  std::map<std::string, UserProfile> profiles;
  std::string myNick;

  void Complete(ImCompletion done, ImResult result) {
    if (!done) return;
    owner->Deliver([done = std::move(done), result = std::move(result)] { done(result); });
  }

  std::string JidOf(const std::string& id) const { return LocalpartFromUserId(id) + "@" + domain; }

  // The user id of a stanza's sender on our domain, or nothing (other domains and malformed addresses).
  std::optional<std::string> SenderId(xmpp_stanza_t* stanza) const {
    const char* from = xmpp_stanza_get_from(stanza);
    if (!from) return std::nullopt;
    char* node = xmpp_jid_node(ctx, from);
    char* dom = xmpp_jid_domain(ctx, from);
    std::optional<std::string> id;
    if (node && dom && domain == dom) id = UserIdFromLocalpart(node);
    if (node) xmpp_free(ctx, node);
    if (dom) xmpp_free(ctx, dom);
    return id;
  }

  std::string NewId() { return "q" + std::to_string(nextId++); }

  // Sends an iq and waits for its answer.
  void SendIq(xmpp_stanza_t* iq, std::function<void(xmpp_stanza_t*, std::int32_t)> onReply) {
    std::string id = NewId();
    xmpp_stanza_set_id(iq, id.c_str());
    const auto timeout = std::chrono::duration_cast<SteadyClock::duration>(
        std::chrono::duration<double>(owner->endpoint_.requestTimeoutSeconds));
    iqs[id] = {SteadyClock::now() + timeout, std::move(onReply)};
    xmpp_send(conn, iq);
  }

  void FailAllIqs(std::int32_t code) {
    auto pending = std::move(iqs);
    iqs.clear();
    for (auto& [id, iq] : pending) iq.onReply(nullptr, code);
  }

  void ExpireIqs() {
    const auto now = SteadyClock::now();
    for (auto it = iqs.begin(); it != iqs.end();) {
      if (it->second.deadline <= now) {
        auto onReply = std::move(it->second.onReply);
        it = iqs.erase(it);
        onReply(nullptr, kTimedOut);
      } else {
        ++it;
      }
    }
  }

  static ImResult ErrorResult(xmpp_stanza_t* reply, std::int32_t failCode) {
    if (!reply) return {failCode, failCode == kTimedOut ? "no answer from the service" : "connection lost", ""};
    std::string condition = "error";
    if (xmpp_stanza_t* error = xmpp_stanza_get_child_by_name(reply, "error")) {
      if (xmpp_stanza_t* c = xmpp_stanza_get_children(error)) {
        if (const char* name = xmpp_stanza_get_name(c)) condition = name;
      }
    }
    return {kServiceError, condition, ""};
  }

  static bool IsResult(xmpp_stanza_t* reply) {
    const char* type = reply ? xmpp_stanza_get_type(reply) : nullptr;
    return type && std::string_view(type) == "result";
  }

  // --- Connection ---------------------------------------------------------------------------------------------

  static void OnConnection(xmpp_conn_t*, xmpp_conn_event_t event, int error, xmpp_stream_error_t* streamError,
                           void* userdata) {
    auto& self = *static_cast<Session*>(userdata);
    if (event == XMPP_CONN_CONNECT) {
      self.OnStreamReady();
      return;
    }
    if (event == XMPP_CONN_RAW_CONNECT) return;
    self.OnEnded(error, streamError);
  }

  void OnStreamReady() {
    xmpp_handler_add(conn, &Session::OnIq, nullptr, "iq", nullptr, this);
    xmpp_handler_add(conn, &Session::OnPresence, nullptr, "presence", nullptr, this);
    xmpp_handler_add(conn, &Session::OnMessage, nullptr, "message", nullptr, this);
    // The roster first, so that requests the server delivers after the initial presence can be told apart from
    // answers to our own; then the presence, then the service's time, which also marks that the stored requests
    // have been delivered (the server answers in order).
    StanzaRef iq(xmpp_iq_new(ctx, "get", nullptr));
    AddChild(iq.s, "query", kRosterNs);
    SendIq(iq.s, [this](xmpp_stanza_t* reply, std::int32_t failCode) {
      if (!IsResult(reply)) {
        FinishLogin(ErrorResult(reply, failCode));
        return;
      }
      ApplyRoster(xmpp_stanza_get_child_by_ns(reply, kRosterNs), true);
      StanzaRef presence(xmpp_presence_new(ctx));
      xmpp_send(conn, presence.s);
      StanzaRef time(xmpp_iq_new(ctx, "get", nullptr));
      xmpp_stanza_set_to(time.s, domain.c_str());
      AddChild(time.s, "time", "urn:xmpp:time");
      SendIq(time.s, [this](xmpp_stanza_t* timeReply, std::int32_t timeFail) {
        if (!timeReply) {
          FinishLogin(ErrorResult(timeReply, timeFail));
          return;
        }
        const std::string utc = TextOf(xmpp_stanza_get_child_by_path(timeReply, "iq", "time", "utc", nullptr));
        if (const auto seconds = ParseUtc(utc)) owner->serverTimeOffset_ = *seconds - LocalUnixSeconds();
        else log::Warning("instant messaging: the service did not tell its time; the local clock stands in");
        established = true;
        reconnectDelay = 1;
        owner->status_ = LoginStatus::LoggedIn;
        FinishLogin({kOk, "", ""});
      });
    });
  }

  void FinishLogin(ImResult result) {
    if (result.code != kOk && conn) xmpp_disconnect(conn);
    Complete(std::exchange(loginDone, nullptr), std::move(result));
  }

  void OnEnded(int error, xmpp_stream_error_t* streamError) {
    const bool kicked = streamError && streamError->type == XMPP_SE_CONFLICT;
    connDead = true;
    const bool wasEstablished = std::exchange(established, false);
    owner->status_ = LoginStatus::LoggedOut;
    FailAllIqs(kConnectionLost);
    const bool refused = !wasEstablished && authRejected;
    if (loginDone) {
      Complete(std::exchange(loginDone, nullptr),
               {refused ? kAuthFailed : kConnectionLost, refused ? "sign-in refused" : "connection failed", ""});
    }
    const bool signingOut = !logoutDone.empty();
    for (auto& done : std::exchange(logoutDone, {})) Complete(std::move(done), {kOk, "", ""});
    if (kicked || signingOut || refused || password.empty()) {
      password.clear();
      reconnectAt.reset();
    } else {
      // Lost: sign in again by itself, waiting longer after each failed attempt.
      reconnectAt = SteadyClock::now() + std::chrono::duration_cast<SteadyClock::duration>(
                                             std::chrono::duration<double>(reconnectDelay));
      reconnectDelay = std::min(reconnectDelay * 2, 30.0);
    }
    if (kicked) {
      log::Info("instant messaging: signed out, the account signed in elsewhere");
      owner->Deliver([owner = owner] {
        if (owner->listeners_.kickedOffline) owner->listeners_.kickedOffline();
      });
    } else if (wasEstablished) {
      log::Info("instant messaging: connection ended ({})", error);
    }
    roster.clear();
    incoming.clear();
  }

  // Opens a connection for `userId` with the kept password; false (logged) when it cannot start.
  bool Connect() {
    conn = xmpp_conn_new(ctx);
    connDead = false;
    authRejected = false;
    const std::string jid = JidOf(userId) + "/" + kResource;
    xmpp_conn_set_jid(conn, jid.c_str());
    xmpp_conn_set_pass(conn, password.c_str());
    // TLS everywhere but on loopback, where the development server runs without certificates.
    const XmppEndpoint& endpoint = owner->endpoint_;
    xmpp_conn_set_flags(conn, (IsLoopback(endpoint.host) ? XMPP_CONN_FLAG_DISABLE_TLS : XMPP_CONN_FLAG_MANDATORY_TLS) |
                                  XMPP_CONN_FLAG_DISABLE_SM);
    owner->status_ = LoginStatus::LoggingIn;
    if (xmpp_connect_client(conn, endpoint.host.c_str(), endpoint.port, &Session::OnConnection, this) == XMPP_EOK)
      return true;
    xmpp_conn_release(conn);
    conn = nullptr;
    owner->status_ = LoginStatus::LoggedOut;
    return false;
  }

  // Ends and releases the connection there is (at most 2 s for the server to close it).
  void DropConnection() {
    if (!conn) return;
    if (!connDead) {
      xmpp_disconnect(conn);
      const auto deadline = SteadyClock::now() + std::chrono::seconds(2);
      while (!connDead && SteadyClock::now() < deadline) xmpp_run_once(ctx, 10);
    }
    xmpp_conn_release(conn);
    conn = nullptr;
    connDead = false;
  }

  // --- Roster and requests ------------------------------------------------------------------------------------

  void ApplyRoster(xmpp_stanza_t* query, bool replace) {
    if (!query) return;
    if (replace) roster.clear();
    for (xmpp_stanza_t* item = xmpp_stanza_get_children(query); item; item = xmpp_stanza_get_next(item)) {
      const char* name = xmpp_stanza_get_name(item);
      if (!name || std::string_view(name) != "item") continue;
      const std::string jid = Attr(item, "jid");
      char* node = xmpp_jid_node(ctx, jid.c_str());
      char* dom = xmpp_jid_domain(ctx, jid.c_str());
      std::optional<std::string> id;
      if (node && dom && domain == dom) id = UserIdFromLocalpart(node);
      if (node) xmpp_free(ctx, node);
      if (dom) xmpp_free(ctx, dom);
      if (!id) continue;
      const std::string subscription = Attr(item, "subscription");
      if (subscription == "remove") {
        roster.erase(*id);
        continue;
      }
      roster[*id] = {subscription.empty() ? "none" : subscription, Attr(item, "ask") == "subscribe"};
    }
  }

  bool IsFriend(const RosterItem& item) const { return item.subscription != "none"; }

  Incoming* FindIncoming(const std::string& id) {
    auto it = std::find_if(incoming.begin(), incoming.end(), [&](const Incoming& r) { return r.id == id; });
    return it == incoming.end() ? nullptr : &*it;
  }

  void DropIncoming(const std::string& id) {
    std::erase_if(incoming, [&](const Incoming& r) { return r.id == id; });
  }

  void SendPresence(const std::string& id, const char* type) {
    StanzaRef p(xmpp_presence_new(ctx));
    xmpp_stanza_set_type(p.s, type);
    xmpp_stanza_set_to(p.s, JidOf(id).c_str());
    xmpp_send(conn, p.s);
  }

  static int OnPresence(xmpp_conn_t*, xmpp_stanza_t* stanza, void* userdata) {
    static_cast<Session*>(userdata)->HandlePresence(stanza);
    return 1;
  }

  void HandlePresence(xmpp_stanza_t* stanza) {
    const char* typeText = xmpp_stanza_get_type(stanza);
    const std::string type = typeText ? typeText : "";
    if (type != "subscribe" && type != "unsubscribe") return; // availability is read from the presence card
    const auto id = SenderId(stanza);
    if (!id) {
      log::Warning("instant messaging: a presence request from an unknown address was dropped");
      return;
    }
    if (type == "unsubscribe") {
      DropIncoming(*id);
      return;
    }
    const auto known = roster.find(*id);
    if (known != roster.end() && (known->second.asked || known->second.subscription == "to" ||
                                  known->second.subscription == "both")) {
      // The answer to our own request: approve it, which completes the friendship both ways.
      SendPresence(*id, "subscribed");
      return;
    }
    Incoming request;
    request.id = *id;
    request.wording = TextOf(xmpp_stanza_get_child_by_name(stanza, "status"));
    request.nick = TextOf(xmpp_stanza_get_child_by_ns(stanza, kNickNs));
    request.source = TextOf(xmpp_stanza_get_child_by_ns(stanza, kFriendNs));
    if (request.wording.size() > kMaxPeerText || request.nick.size() > kMaxPeerText ||
        request.source.size() > kMaxPeerText) {
      log::Warning("instant messaging: an oversized friend request from {} was dropped", *id);
      return;
    }
    request.receivedAt = LocalUnixSeconds() + owner->serverTimeOffset_.load();
    DropIncoming(*id);
    if (incoming.size() >= kMaxIncomingRequests) incoming.erase(incoming.begin());
    incoming.push_back(request);
    FriendAddPendency pendency{request.source, request.wording, request.id, request.nick};
    owner->Deliver([owner = owner, pendency] {
      if (owner->listeners_.friendAddRequests) owner->listeners_.friendAddRequests({pendency});
    });
  }

  // --- Stanzas from the service -------------------------------------------------------------------------------

  // An empty result for an iq of the service (which may come without a sender: then it is our own server).
  void SendEmptyResult(xmpp_stanza_t* request) {
    StanzaRef ok(xmpp_iq_new(ctx, "result", xmpp_stanza_get_id(request)));
    if (const char* from = xmpp_stanza_get_from(request)) xmpp_stanza_set_to(ok.s, from);
    xmpp_send(conn, ok.s);
  }

  void SendError(xmpp_stanza_t* request, const char* condition) {
    StanzaRef error(xmpp_iq_new(ctx, "error", xmpp_stanza_get_id(request)));
    if (const char* from = xmpp_stanza_get_from(request)) xmpp_stanza_set_to(error.s, from);
    xmpp_stanza_t* e = AddChild(error.s, "error");
    xmpp_stanza_set_attribute(e, "type", "cancel");
    AddChild(e, condition, "urn:ietf:params:xml:ns:xmpp-stanzas");
    xmpp_send(conn, error.s);
  }

  static int OnIq(xmpp_conn_t*, xmpp_stanza_t* stanza, void* userdata) {
    static_cast<Session*>(userdata)->HandleIq(stanza);
    return 1;
  }

  void HandleIq(xmpp_stanza_t* stanza) {
    const char* typeText = xmpp_stanza_get_type(stanza);
    const std::string type = typeText ? typeText : "";
    if (type == "result" || type == "error") {
      const char* id = xmpp_stanza_get_id(stanza);
      const auto it = id ? iqs.find(id) : iqs.end();
      if (it == iqs.end()) return;
      auto onReply = std::move(it->second.onReply);
      iqs.erase(it);
      onReply(stanza, kOk);
      return;
    }
    // Roster pushes come from our own account (no sender, or our bare address); others may not change it.
    const char* from = xmpp_stanza_get_from(stanza);
    xmpp_stanza_t* pushed = xmpp_stanza_get_child_by_ns(stanza, kRosterNs);
    if (type == "set" && pushed) {
      const std::string own = JidOf(userId);
      char* bare = from ? xmpp_jid_bare(ctx, from) : nullptr;
      const bool fromOwn = !from || (bare && own == bare);
      if (bare) xmpp_free(ctx, bare);
      if (!fromOwn) {
        SendError(stanza, "forbidden");
        return;
      }
      ApplyRoster(pushed, false);
      SendEmptyResult(stanza);
      return;
    }
    if (type == "get" && xmpp_stanza_get_child_by_ns(stanza, "urn:xmpp:ping")) {
      SendEmptyResult(stanza);
      return;
    }
    if (type == "get" || type == "set") {
      SendError(stanza, "service-unavailable");
    }
  }

  static int OnMessage(xmpp_conn_t*, xmpp_stanza_t* stanza, void* userdata) {
    static_cast<Session*>(userdata)->HandleMessage(stanza);
    return 1;
  }

  void HandleMessage(xmpp_stanza_t* stanza) {
    const char* typeText = xmpp_stanza_get_type(stanza);
    const std::string type = typeText ? typeText : "normal";
    if (type != "headline" && type != "chat" && type != "normal") return;
    xmpp_stanza_t* body = xmpp_stanza_get_child_by_name(stanza, "body");
    if (!body) return;
    const auto id = SenderId(stanza);
    if (!id) {
      log::Warning("instant messaging: a message from an unknown address was dropped");
      return;
    }
    std::string text = TextOf(body);
    if (text.size() > kMaxPeerText) {
      log::Warning("instant messaging: an oversized message from {} was dropped", *id);
      return;
    }
    ImMessage message;
    message.conversation = ConversationType::OneToOne;
    message.sender = *id;
    message.elements.push_back({ElementType::Text, std::move(text)});
    const auto profile = profiles.find(*id);
    message.senderProfile = profile != profiles.end() ? profile->second : UserProfile{*id, "", "", ""};
    message.senderIsContact = roster.contains(*id);
    owner->Deliver([owner = owner, message = std::move(message)] {
      if (owner->listeners_.newMessages) owner->listeners_.newMessages({message});
    });
  }

  // --- Profiles -----------------------------------------------------------------------------------------------

  // Reads the players' profile items, in the order asked; a player without one (or hidden from us) gives a
  // profile holding only its id.
  void FetchProfiles(const std::vector<std::string>& ids, std::function<void(std::vector<UserProfile>)> done) {
    struct Gather {
      std::vector<UserProfile> out;
      std::size_t left = 0;
      std::function<void(std::vector<UserProfile>)> done;
    };
    auto gather = std::make_shared<Gather>();
    gather->out.resize(ids.size());
    gather->left = ids.size();
    gather->done = std::move(done);
    if (ids.empty()) {
      gather->done({});
      return;
    }
    for (std::size_t i = 0; i < ids.size(); ++i) {
      gather->out[i].user_profile_identifier = ids[i];
      StanzaRef iq(xmpp_iq_new(ctx, "get", nullptr));
      xmpp_stanza_set_to(iq.s, JidOf(ids[i]).c_str());
      xmpp_stanza_t* items = AddChild(AddChild(iq.s, "pubsub", kPubsubNs), "items");
      xmpp_stanza_set_attribute(items, "node", kProfileNode);
      xmpp_stanza_set_attribute(items, "max_items", "1");
      SendIq(iq.s, [this, gather, i](xmpp_stanza_t* reply, std::int32_t) {
        UserProfile& profile = gather->out[i];
        if (IsResult(reply)) {
          xmpp_stanza_t* p = xmpp_stanza_get_child_by_path(reply, "iq", "pubsub", "items", "item", "profile", nullptr);
          if (p) {
            std::string nick = TextOf(xmpp_stanza_get_child_by_name(p, "nick"));
            std::string card = TextOf(xmpp_stanza_get_child_by_name(p, "card"));
            std::string location = TextOf(xmpp_stanza_get_child_by_name(p, "location"));
            if (nick.size() <= kMaxPeerText && card.size() <= kMaxPeerText && location.size() <= kMaxPeerText) {
              profile.user_profile_nick_name = std::move(nick);
              profile.user_profile_face_url = std::move(card);
              profile.user_profile_location = std::move(location);
              profiles[profile.user_profile_identifier] = profile;
            } else {
              log::Warning("instant messaging: the oversized profile of {} was ignored",
                           profile.user_profile_identifier);
            }
          }
        }
        if (--gather->left == 0) gather->done(std::move(gather->out));
      });
    }
  }

  static std::string ProfilesJson(const std::vector<UserProfile>& list) {
    json::Json array = json::Json::array();
    for (const auto& p : list) array.push_back(json::ToJson(p));
    return json::Dump(array);
  }
};

namespace {
void MarkAuthRejected(void* session) {
  if (session) static_cast<XmppImClient::Session*>(session)->authRejected = true;
}
} // namespace

XmppImClient::XmppImClient(XmppEndpoint endpoint) : endpoint_(std::move(endpoint)) {
  static std::once_flag libraryReady;
  std::call_once(libraryReady, [] { xmpp_initialize(); });
  worker_ = std::thread([this] { Run(); });
}

XmppImClient::~XmppImClient() {
  {
    std::lock_guard lock(inboxMutex_);
    stopping_ = true;
  }
  inboxReady_.notify_all();
  worker_.join();
}

bool XmppImClient::Post(Command command) {
  {
    std::lock_guard lock(inboxMutex_);
    if (stopping_) return false;
    inbox_.push_back(std::move(command));
  }
  inboxReady_.notify_one();
  return true;
}

std::int32_t XmppImClient::PostSignedIn(Command command) {
  if (!inited_) return kNotInitialized;
  if (status_.load() != LoginStatus::LoggedIn) return kNotLoggedIn;
  return Post(std::move(command)) ? kOk : kNotInitialized;
}

void XmppImClient::Deliver(std::function<void()> call) {
  std::lock_guard lock(outboxMutex_);
  outbox_.push_back(std::move(call));
}

void XmppImClient::Pump() {
  {
    std::lock_guard lock(outboxMutex_);
    delivering_.swap(outbox_);
  }
  for (auto& call : delivering_) call();
  delivering_.clear();
}

std::int64_t XmppImClient::GetServerTime() const { return LocalUnixSeconds() + serverTimeOffset_.load(); }

void XmppImClient::Run() {
  Session session;
  session.owner = this;
  session.domain = endpoint_.domain;
  const xmpp_log_t libraryLog{&LogFromLibrary, &session};
  session.ctx = xmpp_ctx_new(nullptr, &libraryLog);
  std::deque<Command> commands;
  auto releaseDead = [&] {
    if (session.conn && session.connDead) {
      xmpp_conn_release(session.conn);
      session.conn = nullptr;
      session.connDead = false;
    }
  };
  for (;;) {
    bool stop = false;
    {
      std::unique_lock lock(inboxMutex_);
      const auto woken = [&] { return stopping_ || !inbox_.empty(); };
      if (!session.conn && session.reconnectAt) inboxReady_.wait_until(lock, *session.reconnectAt, woken);
      else if (!session.conn) inboxReady_.wait(lock, woken);
      commands.swap(inbox_);
      stop = stopping_;
    }
    for (auto& command : commands) command(session);
    commands.clear();
    if (stop) break;
    if (!session.conn && session.reconnectAt && SteadyClock::now() >= *session.reconnectAt) {
      session.reconnectAt.reset();
      log::Info("instant messaging: signing in again");
      if (!session.Connect()) session.OnEnded(-1, nullptr);
    }
    if (session.conn) xmpp_run_once(session.ctx, 10);
    session.ExpireIqs();
    releaseDead();
  }
  // Shutting down: end the stream politely, for at most a second.
  if (session.conn && !session.connDead) {
    xmpp_disconnect(session.conn);
    const auto deadline = SteadyClock::now() + std::chrono::seconds(1);
    while (!session.connDead && SteadyClock::now() < deadline) xmpp_run_once(session.ctx, 10);
  }
  if (session.conn) xmpp_conn_release(session.conn);
  xmpp_ctx_free(session.ctx);
}

std::int32_t XmppImClient::Init(std::int64_t, const std::string& configDir, const std::string& logDir) {
  std::error_code error;
  for (const auto& dir : {configDir, logDir}) {
    if (dir.empty()) continue;
    std::filesystem::create_directories(dir, error);
    if (error) {
      log::Warning("instant messaging: cannot create {}: {}", dir, error.message());
      return kInvalidParameter;
    }
  }
  inited_ = true;
  return kOk;
}

void XmppImClient::SetListeners(ImListeners listeners) { listeners_ = std::move(listeners); }

std::int32_t XmppImClient::Login(const std::string& userId, const std::string& userSig, ImCompletion done) {
  if (!inited_) return kNotInitialized;
  if (LocalpartFromUserId(userId).empty() || userSig.empty()) return kInvalidParameter;
  status_ = LoginStatus::LoggingIn;
  const bool posted = Post([userId, userSig, done = std::move(done)](Session& s) mutable {
    // A sign-in replaces the connection there is; the old one ends first, without signing in again.
    s.password.clear();
    s.DropConnection();
    s.userId = userId;
    s.password = userSig;
    s.reconnectAt.reset();
    s.reconnectDelay = 1;
    s.loginDone = std::move(done);
    if (!s.Connect()) s.Complete(std::exchange(s.loginDone, nullptr), {kConnectionLost, "cannot connect", ""});
  });
  if (!posted) {
    status_ = LoginStatus::LoggedOut;
    return kNotInitialized;
  }
  return kOk;
}

std::int32_t XmppImClient::Logout(ImCompletion done) {
  if (!inited_) return kNotInitialized;
  const bool posted = Post([this, done = std::move(done)](Session& s) mutable {
    s.reconnectAt.reset();
    if (!s.conn || s.connDead) {
      s.password.clear();
      status_ = LoginStatus::LoggedOut;
      s.Complete(std::move(done), {kOk, "", ""});
      return;
    }
    status_ = LoginStatus::LoggingOut;
    s.logoutDone.push_back(std::move(done));
    xmpp_disconnect(s.conn);
  });
  return posted ? kOk : kNotInitialized;
}

std::int32_t XmppImClient::AddFriend(const std::string& userId, const std::string& source,
                                     const std::string& wording, ImCompletion done) {
  if (LocalpartFromUserId(userId).empty()) return kInvalidParameter;
  return PostSignedIn([userId, source, wording, done = std::move(done)](Session& s) mutable {
    if (!s.established) return s.Complete(std::move(done), {kNotLoggedIn, "not signed in", ""});
    StanzaRef p(xmpp_presence_new(s.ctx));
    xmpp_stanza_set_type(p.s, "subscribe");
    xmpp_stanza_set_to(p.s, s.JidOf(userId).c_str());
    AddTextChild(p.s, "status", wording);
    if (!s.myNick.empty()) AddTextChild(p.s, "nick", s.myNick, kNickNs);
    AddTextChild(p.s, "source", source, kFriendNs);
    xmpp_send(s.conn, p.s);
    s.Complete(std::move(done), {kOk, "", ""});
  });
}

std::int32_t XmppImClient::DeleteFriends(const std::vector<std::string>& userIds, ImCompletion done) {
  if (userIds.empty()) return kInvalidParameter;
  for (const auto& id : userIds)
    if (LocalpartFromUserId(id).empty()) return kInvalidParameter;
  return PostSignedIn([userIds, done = std::move(done)](Session& s) mutable {
    if (!s.established) return s.Complete(std::move(done), {kNotLoggedIn, "not signed in", ""});
    struct Gather {
      std::vector<FriendResultData> results;
      std::size_t left = 0;
      ImCompletion done;
    };
    auto gather = std::make_shared<Gather>();
    gather->results.resize(userIds.size());
    gather->left = userIds.size();
    gather->done = std::move(done);
    auto finish = [&s, gather] {
      if (--gather->left != 0) return;
      json::Json array = json::Json::array();
      for (const auto& r : gather->results) array.push_back(json::ToJson(r));
      s.Complete(std::move(gather->done), {kOk, "", json::Dump(array)});
    };
    for (std::size_t i = 0; i < userIds.size(); ++i) {
      const std::string& id = userIds[i];
      gather->results[i].friend_result_identifier = id;
      s.DropIncoming(id);
      if (!s.roster.contains(id)) {
        gather->results[i].friend_result_code = kFriendNotFriends;
        gather->results[i].friend_result_desc = "not a friend";
        finish();
        continue;
      }
      StanzaRef iq(xmpp_iq_new(s.ctx, "set", nullptr));
      xmpp_stanza_t* item = AddChild(AddChild(iq.s, "query", kRosterNs), "item");
      xmpp_stanza_set_attribute(item, "jid", s.JidOf(id).c_str());
      xmpp_stanza_set_attribute(item, "subscription", "remove");
      s.SendIq(iq.s, [gather, i, finish](xmpp_stanza_t* reply, std::int32_t failCode) {
        if (!Session::IsResult(reply)) {
          const ImResult error = Session::ErrorResult(reply, failCode);
          gather->results[i].friend_result_code = error.code;
          gather->results[i].friend_result_desc = error.desc;
        }
        finish();
      });
    }
  });
}

std::int32_t XmppImClient::RespondFriendRequest(const std::string& userId, FriendResponse response,
                                                ImCompletion done) {
  if (LocalpartFromUserId(userId).empty()) return kInvalidParameter;
  return PostSignedIn([userId, response, done = std::move(done)](Session& s) mutable {
    if (!s.established) return s.Complete(std::move(done), {kNotLoggedIn, "not signed in", ""});
    FriendResultData result{kOk, "", userId};
    if (!s.FindIncoming(userId)) {
      result.friend_result_code = kFriendNoPendingRequest;
      result.friend_result_desc = "no pending request";
    } else if (response == FriendResponse::AgreeAndAdd) {
      s.SendPresence(userId, "subscribed");
      // Ask back, so that the friendship holds both ways; the requester's client approves at once.
      s.SendPresence(userId, "subscribe");
      s.DropIncoming(userId);
    } else {
      s.SendPresence(userId, "unsubscribed");
      s.DropIncoming(userId);
    }
    s.Complete(std::move(done), {kOk, "", json::ToText(result)});
  });
}

std::int32_t XmppImClient::GetFriendList(ImCompletion done) {
  return PostSignedIn([done = std::move(done)](Session& s) mutable {
    if (!s.established) return s.Complete(std::move(done), {kNotLoggedIn, "not signed in", ""});
    std::vector<std::string> ids;
    for (const auto& [id, item] : s.roster)
      if (s.IsFriend(item)) ids.push_back(id);
    s.FetchProfiles(ids, [&s, done = std::move(done)](std::vector<UserProfile> profiles) mutable {
      json::Json array = json::Json::array();
      for (auto& profile : profiles) {
        FriendProfile f;
        f.friend_profile_identifier = profile.user_profile_identifier;
        f.friend_profile_user_profile = std::move(profile);
        array.push_back(json::ToJson(f));
      }
      s.Complete(std::move(done), {kOk, "", json::Dump(array)});
    });
  });
}

std::int32_t XmppImClient::GetPendingRequests(std::uint64_t startSeq, std::int64_t startTimeTicks,
                                              std::int32_t maxCount, ImCompletion done) {
  if (maxCount <= 0) return kInvalidParameter;
  return PostSignedIn([startSeq, startTimeTicks, maxCount, done = std::move(done)](Session& s) mutable {
    const std::int64_t since = (startTimeTicks - kTicksTo1970) / 10000000;
    FriendPendencyCollection page;
    std::uint64_t seq = 0;
    for (const auto& r : s.incoming) {
      if (seq++ < startSeq || r.receivedAt < since) continue;
      if (static_cast<std::int32_t>(page.pendency_page_pendency_info_array.size()) >= maxCount) break;
      page.pendency_page_pendency_info_array.push_back({r.source, r.wording, r.id, r.nick});
    }
    page.pendency_page_current_seq = static_cast<std::int32_t>(seq);
    page.pendency_page_unread_num = static_cast<std::int32_t>(page.pendency_page_pendency_info_array.size());
    s.Complete(std::move(done), {kOk, "", json::ToText(page)});
  });
}

std::int32_t XmppImClient::GetUserProfiles(const std::vector<std::string>& userIds, bool, ImCompletion done) {
  for (const auto& id : userIds)
    if (LocalpartFromUserId(id).empty()) return kInvalidParameter;
  // Every read asks the service: there is no older copy worth serving.
  return PostSignedIn([userIds, done = std::move(done)](Session& s) mutable {
    if (!s.established) return s.Complete(std::move(done), {kNotLoggedIn, "not signed in", ""});
    s.FetchProfiles(userIds, [&s, done = std::move(done)](std::vector<UserProfile> profiles) mutable {
      s.Complete(std::move(done), {kOk, "", Session::ProfilesJson(profiles)});
    });
  });
}

std::int32_t XmppImClient::SetSelfProfile(const SelfProfile& profile, ImCompletion done) {
  // Requests always need the receiver's confirmation over XMPP, so the add permission has nothing to change.
  return PostSignedIn([profile, done = std::move(done)](Session& s) mutable {
    if (!s.established) return s.Complete(std::move(done), {kNotLoggedIn, "not signed in", ""});
    s.myNick = profile.nickName;
    StanzaRef iq(xmpp_iq_new(s.ctx, "set", nullptr));
    xmpp_stanza_t* publish = AddChild(AddChild(iq.s, "pubsub", kPubsubNs), "publish");
    xmpp_stanza_set_attribute(publish, "node", kProfileNode);
    xmpp_stanza_t* item = AddChild(publish, "item");
    xmpp_stanza_set_attribute(item, "id", "current");
    xmpp_stanza_t* p = AddChild(item, "profile", kProfileNode);
    AddTextChild(p, "nick", profile.nickName);
    AddTextChild(p, "card", profile.faceUrl);
    AddTextChild(p, "location", profile.location);
    s.SendIq(iq.s, [&s, done = std::move(done)](xmpp_stanza_t* reply, std::int32_t failCode) mutable {
      s.Complete(std::move(done), Session::IsResult(reply) ? ImResult{} : Session::ErrorResult(reply, failCode));
    });
  });
}

std::int32_t XmppImClient::SendText(const std::string& receiverId, const std::string& text, bool onlineOnly, bool,
                                    ImCompletion done) {
  if (LocalpartFromUserId(receiverId).empty() || text.empty() || text.size() > kMaxPeerText) return kInvalidParameter;
  // XMPP keeps no unread counts, so nothing marks a message as not counted.
  return PostSignedIn([receiverId, text, onlineOnly, done = std::move(done)](Session& s) mutable {
    if (!s.established) return s.Complete(std::move(done), {kNotLoggedIn, "not signed in", ""});
    StanzaRef m(xmpp_message_new(s.ctx, onlineOnly ? "headline" : "chat", s.JidOf(receiverId).c_str(),
                                 s.NewId().c_str()));
    xmpp_message_set_body(m.s, text.c_str());
    xmpp_send(s.conn, m.s);
    s.Complete(std::move(done), {kOk, "", ""});
  });
}

} // namespace qb::im
