// The signed endpoints: signature and time-stamp checks, the store-account check, tickets and instant-messaging
// credentials, the ban table, the catalogue and the stored reports.
#include "devserver/cloud/SignedEndpoints.h"

#include "devserver/cloud/SecretToken.h"
#include "devserver/cloud/SqliteStatement.h"
#include "engine/core/Log.h"
#include "platform/crypto/Digest.h"
#include "platform/json/JsonRecord.h"

#include <httplib.h>
#include <openssl/crypto.h>
#include <openssl/evp.h>
#include <openssl/hmac.h>

#include <fmt/format.h>

#include <chrono>
#include <charconv>

namespace qb::devserver {

namespace {

// Serves four signed HTTP endpoints: sign-in, ban lookup, catalogue download and player reports.
// Each handler reads its parameters, has Verify check the time stamp and signature, applies its
// own size limits, and only then touches the database or replies. Sign-in goes further: it binds
// or compares the store token, derives the messaging password, provisions the messaging account if
// a hook is set, and issues tickets last. Tables are created here in the player store's database,
// and access to them goes through its transactions.
constexpr char kSchema[] = R"sql(
CREATE TABLE IF NOT EXISTS store_accounts (
  zelt_id TEXT PRIMARY KEY,
  token_hash TEXT NOT NULL,
  created_at INTEGER NOT NULL
);
CREATE TABLE IF NOT EXISTS im_accounts (
  zelt_id TEXT PRIMARY KEY,
  generation INTEGER NOT NULL
);
CREATE TABLE IF NOT EXISTS bans (
  zelt_id TEXT PRIMARY KEY,
  until_ms INTEGER NOT NULL
);
CREATE TABLE IF NOT EXISTS reports (
  id INTEGER PRIMARY KEY AUTOINCREMENT,
  reporter TEXT NOT NULL,
  target TEXT NOT NULL,
  room_id TEXT NOT NULL,
  chain_index INTEGER NOT NULL,
  paint TEXT NOT NULL,
  note TEXT NOT NULL,
  created_at INTEGER NOT NULL
);
)sql";

constexpr std::size_t kMaxId = 128;
constexpr std::size_t kMaxToken = 1024;
// Sizes are in bytes, so this allows 786,432 bytes of paint text.
constexpr std::size_t kMaxPaint = 768 * 1024;
constexpr std::size_t kMaxNote = 2048;
constexpr std::int64_t kKeptReports = 10000;

std::int64_t NowMs() {
  return std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::system_clock::now().time_since_epoch())
      .count();
}

// The comparison time does not depend on where the texts differ, so it reveals nothing about a
// partly right hash or signature. Only a length difference returns early.
bool SameText(std::string_view a, std::string_view b) {
  return a.size() == b.size() && CRYPTO_memcmp(a.data(), b.data(), a.size()) == 0;
}

// A store user id the backend accepts: 1 to 64 letters, digits, "-", "_" or ".".
bool ValidStoreId(std::string_view id) {
  if (id.empty() || id.size() > 64) return false;
  for (const char c : id)
    if (!((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '-' || c == '_' || c == '.'))
      return false;
  return true;
}

void Text(httplib::Response& res, int status, const std::string& body) {
  res.status = status;
  res.set_content(body, "text/plain; charset=utf-8");
}

// Separate outcomes let sign-in tell a wrong clock from a wrong signature; the other endpoints
// answer every failure with the same 403 and put the cause in the log.
enum class Check { Ok, Malformed, Stale, BadSignature };

// The request's time stamp and signature against the template filled with `pairs` and the salt.
Check Verify(const httplib::Request& req, const std::vector<std::pair<const char*, std::string>>& pairs,
             std::string_view salt, std::int64_t windowSeconds) {
  const std::string ts = req.get_param_value("timestamp");
  const std::string sign = req.get_param_value("sign");
  std::int64_t tsMs = 0;
  // The whole text must be a number: from_chars stops at the first foreign character, so "12a"
  // leaves `end` short of the end and is malformed. A leading space or plus sign is refused too.
  const auto [end, ec] = std::from_chars(ts.data(), ts.data() + ts.size(), tsMs);
  if (ts.empty() || ec != std::errc() || end != ts.data() + ts.size() || sign.size() != 32) return Check::Malformed;
  if (salt.empty()) return Check::BadSignature; // an unconfigured salt signs nothing
  const std::int64_t skew = NowMs() - tsMs;
  // The window reaches both ways and includes its edges: with 300 seconds, a stamp up to 300,000
  // ms old or ahead passes.
  if (skew > windowSeconds * 1000 || skew < -windowSeconds * 1000) return Check::Stale;
  std::string input;
  // The order of `pairs` is part of the signature. For player "p1" at 1700000000000 the input is
  // "player:p1##timestamp:1700000000000##", then the salt and "###". The timestamp pair only marks
  // a position; its value is replaced by the text as received, so reformatting the number cannot
  // change the hash.
  for (const auto& [key, value] : pairs) input += fmt::format("{}:{}##", key, key == std::string_view("timestamp") ? ts : value);
  input += salt;
  input += "###";
  return SameText(crypto::Md5Hex(input), sign) ? Check::Ok : Check::BadSignature;
}

const char* CheckText(Check check) {
  switch (check) {
  case Check::Malformed: return "malformed request";
  case Check::Stale: return "time stamp outside the window";
  case Check::BadSignature: return "bad signature";
  default: return "ok";
  }
}

// The buffer has room for OpenSSL's largest digest, so only the first `length` bytes, 32 for
// SHA-256, are turned into hex.
std::string HmacSha256Hex(std::string_view key, std::string_view data) {
  unsigned char digest[EVP_MAX_MD_SIZE];
  unsigned int length = 0;
  if (!HMAC(EVP_sha256(), key.data(), static_cast<int>(key.size()), reinterpret_cast<const unsigned char*>(data.data()),
            data.size(), digest, &length))
    throw std::runtime_error("HMAC-SHA256 failed");
  return crypto::ToLowerHex(std::span<const std::uint8_t>(digest, length));
}

} // namespace

SignedEndpoints::SignedEndpoints(PlayerStore& store, SignedEndpointOptions options, TicketIssuer issue)
    : store_(store), options_(std::move(options)), issue_(std::move(issue)) {
  // Without a configured key a random one is made for this object, so messaging passwords differ
  // after a restart. Set a key if they must stay the same.
  if (options_.imKey.empty()) options_.imKey = NewSecretToken();
  store_.AddSchema(kSchema);
}

// Keeps one row per player, so a new end time replaces the old one, whether later or earlier. An
// end time of 0 or in the past lifts the ban, because the lookup compares it with the clock.
void SignedEndpoints::SetBan(std::string_view zeltId, std::int64_t untilMs) {
  store_.InTransaction([&](PlayerStore::Transaction& t) {
    Statement upsert(t.db(),
                     "INSERT INTO bans (zelt_id, until_ms) VALUES (?1, ?2) "
                     "ON CONFLICT (zelt_id) DO UPDATE SET until_ms = excluded.until_ms",
                     {zeltId, untilMs});
    upsert.Step();
  });
}

// The password is derived on demand and not stored: the same key, id and generation give the same
// result, and another generation gives a new password. The first 40 of the 64 hex digits are used.
std::string SignedEndpoints::ImPassword(std::string_view zeltId) {
  std::int64_t generation = 0;
  store_.InTransaction([&](PlayerStore::Transaction& t) {
    // A first call creates the row with generation 0; for a known player the insert does nothing
    // and the stored generation is kept.
    Statement insert(t.db(), "INSERT OR IGNORE INTO im_accounts (zelt_id, generation) VALUES (?1, 0)", {zeltId});
    insert.Step();
    Statement row(t.db(), "SELECT generation FROM im_accounts WHERE zelt_id = ?1", {zeltId});
    if (row.Step()) generation = row.Int(0);
  });
  return HmacSha256Hex(options_.imKey, fmt::format("im-password#{}#{}", zeltId, generation)).substr(0, 40);
}

void SignedEndpoints::Register(httplib::Server& server) {
  server.Get("/loginV2", [this](const httplib::Request& req, httplib::Response& res) {
    const std::string zeltId = req.get_param_value("ZeltId");
    const std::string token = req.get_param_value("AccessToken");
    const Check check = Verify(req, {{"ZeltId", zeltId}, {"AccessToken", token}, {"timestamp", ""}},
                               options_.loginSalt, options_.windowSeconds);
    // The signature is checked before the id and token, but all of these checks come before any
    // database work, so a refused request cannot bind a store account.
    if (check != Check::Ok || !ValidStoreId(zeltId) || token.empty() || token.size() > kMaxToken) {
      // An id that breaks the allowed pattern is replaced in the log, so its raw characters do not
      // reach it.
      log::Warning("loginV2 refused ({}) for {}", check == Check::Ok ? "bad store account" : CheckText(check),
                   ValidStoreId(zeltId) ? zeltId : std::string("an invalid id"));
      // "20" tells the game its clock is off; the others end in its sign-in failure dialog.
      Text(res, 200, check == Check::Stale ? "error_20" : check == Check::BadSignature ? "error_10" : "error_40");
      return;
    }
    // The store stand-in has no server of its own: the first sign-in of a store id binds its access token, and
    // later sign-ins must present the same token.
    bool accepted = false;
    const std::string tokenHash = HashSecret(token);
    // Lookup and insert share one transaction, so two first sign-ins with different tokens cannot
    // both bind the id. The `return` inside leaves only the lambda, and the transaction still
    // commits.
    store_.InTransaction([&](PlayerStore::Transaction& t) {
      Statement row(t.db(), "SELECT token_hash FROM store_accounts WHERE zelt_id = ?1", {zeltId});
      if (row.Step()) {
        accepted = SameText(row.Text(0), tokenHash);
        return;
      }
      Statement insert(t.db(), "INSERT INTO store_accounts (zelt_id, token_hash, created_at) VALUES (?1, ?2, ?3)",
                       {zeltId, tokenHash, NowMs() / 1000});
      insert.Step();
      accepted = true;
    });
    if (!accepted) {
      log::Warning("loginV2 refused for {}: the store access token does not match", log::Escaped(zeltId));
      Text(res, 200, "error_30");
      return;
    }
    // This must stay outside the transaction above, because ImPassword opens one of its own.
    const std::string password = ImPassword(zeltId);
    // The hook is optional. It runs before the tickets are issued, so a failed provisioning leaves
    // no ticket behind; the token bound above does stay bound.
    if (options_.imAccount && !options_.imAccount(zeltId, password)) {
      log::Error("loginV2: the instant-messaging account of {} could not be provisioned", log::Escaped(zeltId));
      Text(res, 200, "error_50");
      return;
    }
    auto [ticket, roomToken] = issue_(zeltId);
    json::Json body = json::Json::object();
    body["IMSign"] = password;
    body["IMId"] = options_.imAppId;
    body["LoginTicket"] = ticket;
    body["AToken"] = roomToken;
    log::Info("loginV2: ticket issued to {}", log::Escaped(zeltId));
    res.status = 200;
    res.set_content(json::Dump(body), "application/json");
  });

  server.Get("/gb", [this](const httplib::Request& req, httplib::Response& res) {
    const std::string player = req.get_param_value("player");
    // This and the endpoints below sign with signSalt, while sign-in uses loginSalt, so a
    // signature made for one group does not fit the other unless both salts are equal.
    const Check check = Verify(req, {{"player", player}, {"timestamp", ""}}, options_.signSalt, options_.windowSeconds);
    if (check != Check::Ok || player.size() > kMaxId) {
      log::Warning("gb refused: {}", CheckText(check == Check::Ok ? Check::Malformed : check));
      Text(res, 403, "refused");
      return;
    }
    std::int64_t until = 0;
    store_.InTransaction([&](PlayerStore::Transaction& t) {
      Statement row(t.db(), "SELECT until_ms FROM bans WHERE zelt_id = ?1", {player});
      if (row.Step()) until = row.Int(0);
    });
    // A player without a row and one whose ban has run out both get "0"; expired rows are filtered
    // here and stay in the table.
    Text(res, 200, std::to_string(until > NowMs() ? until : 0));
  });

  server.Get("/wd2", [this](const httplib::Request& req, httplib::Response& res) {
    const std::string player = req.get_param_value("player");
    const Check check = Verify(req, {{"player", player}, {"timestamp", ""}}, options_.signSalt, options_.windowSeconds);
    // The player only takes part in the signature and the length check; the reply is the same
    // catalogue for everyone.
    if (check != Check::Ok || player.size() > kMaxId) {
      log::Warning("wd2 refused: {}", CheckText(check == Check::Ok ? Check::Malformed : check));
      Text(res, 403, "refused");
      return;
    }
    res.status = 200;
    res.set_content(std::string(CatalogueJson()), "application/json");
  });

  server.Post("/report", [this](const httplib::Request& req, httplib::Response& res) {
    const std::string player = req.get_param_value("player");
    const std::string target = req.get_param_value("targetPlayer");
    const std::string room = req.get_param_value("roomId");
    // The time stamp stands second here, before the target and room, and the signer must use that
    // same order.
    const Check check = Verify(req, {{"player", player}, {"timestamp", ""}, {"targetPlayer", target}, {"roomId", room}},
                               options_.signSalt, options_.windowSeconds);
    const std::string chainText = req.get_param_value("chainIndex");
    // Starting at -1 makes missing or non-numeric text fail the range check below, since
    // from_chars leaves the value alone when it cannot convert.
    std::int64_t chain = -1;
    std::from_chars(chainText.data(), chainText.data() + chainText.size(), chain);
    const std::string paint = req.get_param_value("paint");
    const std::string note = req.get_param_value("note");
    // An empty note is accepted, but empty paint is not.
    if (check != Check::Ok || player.size() > kMaxId || target.size() > kMaxId || room.size() > kMaxId || chain < 0 ||
        chain > INT32_MAX || paint.empty() || paint.size() > kMaxPaint || note.size() > kMaxNote) {
      log::Warning("report refused: {}", CheckText(check == Check::Ok ? Check::Malformed : check));
      Text(res, 403, "refused");
      return;
    }
    store_.InTransaction([&](PlayerStore::Transaction& t) {
      Statement insert(t.db(),
                       "INSERT INTO reports (reporter, target, room_id, chain_index, paint, note, created_at) "
                       "VALUES (?1, ?2, ?3, ?4, ?5, ?6, ?7)",
                       {player, target, room, chain, paint, note, NowMs() / 1000});
      insert.Step();
      // Ids only grow, so the newest reports have the highest ones: when MAX(id) is 10,001, the
      // row with id 1 goes and 2 to 10,001 stay. Purging in the insert's transaction keeps the
      // table within the limit after each report.
      Statement purge(t.db(), "DELETE FROM reports WHERE id <= (SELECT MAX(id) FROM reports) - ?1", {kKeptReports});
      purge.Step();
    });
    log::Info("report stored: {} reported {} in room {}", log::Escaped(player), log::Escaped(target), log::Escaped(room));
    Text(res, 200, "ok");
  });
}

} // namespace qb::devserver
