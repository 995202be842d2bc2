// The players' SQLite queries of the dev backend.
#include "devserver/cloud/PlayerStore.h"

#include "devserver/cloud/SecretToken.h"
#include "devserver/cloud/SqliteStatement.h"

#include <chrono>
#include <stdexcept>
#include <vector>

namespace qb::devserver {

namespace {

// Stores players with their items, tickets, room tokens and sessions in one SQLite database over a
// single connection. The query methods hold mutex_ while they use the connection; FindLocked and
// Transaction::Save take no lock themselves and count on the caller holding it. A change spanning
// several steps goes through InTransaction, which keeps the lock from BEGIN to COMMIT, so a record
// read there cannot be changed by another thread before it is saved. Tickets, tokens and sessions
// are stored and looked up by the hashes the caller passes in.
constexpr char kSchema[] = R"sql(
CREATE TABLE IF NOT EXISTS players (
  zelt_id TEXT PRIMARY KEY,
  uuid TEXT NOT NULL UNIQUE,
  name TEXT NOT NULL DEFAULT '',
  credit INTEGER NOT NULL,
  gold INTEGER NOT NULL,
  sex INTEGER NOT NULL DEFAULT 0,
  read_ads INTEGER NOT NULL DEFAULT 0,
  city TEXT NOT NULL DEFAULT '',
  chat_forbidden INTEGER NOT NULL DEFAULT 0,
  daily TEXT NOT NULL,
  equip TEXT NOT NULL,
  achievement TEXT NOT NULL,
  feedback TEXT NOT NULL,
  black_list TEXT NOT NULL,
  created_at INTEGER NOT NULL
);
CREATE TABLE IF NOT EXISTS items (
  zelt_id TEXT NOT NULL REFERENCES players(zelt_id),
  item_id INTEGER NOT NULL,
  count INTEGER NOT NULL,
  PRIMARY KEY (zelt_id, item_id)
);
CREATE TABLE IF NOT EXISTS tickets (
  ticket_hash TEXT PRIMARY KEY,
  zelt_id TEXT NOT NULL,
  expires_at INTEGER NOT NULL
);
CREATE TABLE IF NOT EXISTS room_tokens (
  zelt_id TEXT PRIMARY KEY,
  token_hash TEXT NOT NULL,
  expires_at INTEGER NOT NULL
);
CREATE TABLE IF NOT EXISTS sessions (
  access_hash TEXT PRIMARY KEY,
  refresh_hash TEXT NOT NULL UNIQUE,
  zelt_id TEXT NOT NULL,
  access_expires_at INTEGER NOT NULL,
  refresh_expires_at INTEGER NOT NULL
);
)sql";

constexpr std::int32_t kStartCredit = 100;
constexpr std::int32_t kStartGold = 100;

std::int64_t UnixNow() {
  return std::chrono::duration_cast<std::chrono::seconds>(std::chrono::system_clock::now().time_since_epoch()).count();
}

} // namespace

PlayerStore::PlayerStore(const std::string& path) {
  if (sqlite3_open_v2(path.c_str(), &db_, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_FULLMUTEX,
                      nullptr) != SQLITE_OK) {
    // SQLite usually hands back a handle even when opening fails. The message is copied out first,
    // since closing the handle ends the text's life, and the handle must still be closed.
    const std::string message = db_ ? sqlite3_errmsg(db_) : "out of memory";
    sqlite3_close(db_);
    db_ = nullptr;
    throw std::runtime_error("cannot open the database: " + message);
  }
  // Waits up to five seconds for another connection's lock before a statement fails as busy.
  sqlite3_busy_timeout(db_, 5000);
  // SQLite leaves foreign keys off by default and the setting belongs to the connection, so
  // without this the reference from items to players would not be enforced.
  Exec(db_, "PRAGMA foreign_keys = ON; PRAGMA journal_mode = WAL;");
  // Runs at every start, and IF NOT EXISTS leaves existing tables alone: a column added to the
  // schema text does not reach a database that already has the table.
  Exec(db_, kSchema);
}

PlayerStore::~PlayerStore() { sqlite3_close(db_); }

// Call with mutex_ held. Taking no lock here lets LoadOrCreate search, insert and read again under
// one lock. The column numbers below follow the order of the SELECT list, so the two must change
// together.
std::optional<StoredPlayer> PlayerStore::FindLocked(std::string_view zeltId) {
  Statement row(db_,
                "SELECT uuid, name, credit, gold, sex, read_ads, city, chat_forbidden, daily, equip, achievement, "
                "feedback, black_list FROM players WHERE zelt_id = ?1",
                {zeltId});
  if (!row.Step()) return std::nullopt;
  StoredPlayer p;
  p.zeltId = std::string(zeltId);
  p.uuid = row.Text(0);
  p.name = row.Text(1);
  p.credit = static_cast<std::int32_t>(row.Int(2));
  p.gold = static_cast<std::int32_t>(row.Int(3));
  p.sex = static_cast<std::int32_t>(row.Int(4));
  p.readAds = static_cast<std::int32_t>(row.Int(5));
  p.city = row.Text(6);
  p.chatForbidden = row.Int(7);
  p.dailyJson = row.Text(8);
  p.equipJson = row.Text(9);
  p.achievementJson = row.Text(10);
  p.feedBackJson = row.Text(11);
  p.blackListJson = row.Text(12);
  Statement items(db_, "SELECT item_id, count FROM items WHERE zelt_id = ?1 ORDER BY item_id", {zeltId});
  while (items.Step()) p.items.emplace(static_cast<std::int32_t>(items.Int(0)), static_cast<std::int32_t>(items.Int(1)));
  return p;
}

std::optional<StoredPlayer> PlayerStore::Find(std::string_view zeltId) {
  std::lock_guard lock(mutex_);
  return FindLocked(zeltId);
}

StoredPlayer PlayerStore::LoadOrCreate(std::string_view zeltId) {
  std::lock_guard lock(mutex_);
  // Search and insert happen under the same lock, so two threads asking for a new player do not
  // both try to insert it.
  if (auto found = FindLocked(zeltId)) return *found;
  const std::string uuid = NewSecretToken().substr(0, 32);
  // Columns not named here, such as sex, read_ads and chat_forbidden, take their schema defaults.
  // The JSON texts must parse, since OperationStream reads them back as JSON.
  Statement insert(db_,
                   "INSERT INTO players (zelt_id, uuid, name, credit, gold, daily, equip, achievement, feedback, "
                   "black_list, created_at) VALUES (?1, ?2, '', ?3, ?4, ?5, ?6, ?7, ?8, ?9, ?10)",
                   {zeltId, uuid, std::int64_t{kStartCredit}, std::int64_t{kStartGold},
                    std::string_view(R"({"Ad":0,"Battle":0,"Escape":0,"ResumeCredit":0,"Update":0})"),
                    std::string_view("{}"), std::string_view(R"({"Fst":0,"Snd":0,"Trd":0})"),
                    std::string_view(R"({"Negative":0,"Positive":0})"), std::string_view("[]"), UnixNow()});
  insert.Step();
  // Read back rather than built by hand, so the result includes those defaults.
  return *FindLocked(zeltId);
}

// Sets the count, replacing an earlier one rather than adding to it. The player must already
// exist, or the foreign key rejects the row.
void PlayerStore::SetItemCount(std::string_view zeltId, std::int32_t itemId, std::int32_t count) {
  std::lock_guard lock(mutex_);
  Statement upsert(db_,
                   "INSERT INTO items (zelt_id, item_id, count) VALUES (?1, ?2, ?3) "
                   "ON CONFLICT (zelt_id, item_id) DO UPDATE SET count = excluded.count",
                   {zeltId, std::int64_t{itemId}, std::int64_t{count}});
  upsert.Step();
}

void PlayerStore::PutTicket(std::string_view ticketHash, std::string_view zeltId, std::int64_t expiresAt) {
  std::lock_guard lock(mutex_);
  // Expired tickets are cleared whenever a new one is stored. The bound mirrors TicketOwner: a
  // ticket expiring at 1000 is valid at 999 and gone at 1000.
  Statement purge(db_, "DELETE FROM tickets WHERE expires_at <= ?1", {UnixNow()});
  purge.Step();
  Statement insert(db_, "INSERT INTO tickets (ticket_hash, zelt_id, expires_at) VALUES (?1, ?2, ?3)",
                   {ticketHash, zeltId, expiresAt});
  insert.Step();
}

// Looking a ticket up does not use it up; it stays valid until it expires.
std::optional<std::string> PlayerStore::TicketOwner(std::string_view ticketHash, std::int64_t now) {
  std::lock_guard lock(mutex_);
  Statement row(db_, "SELECT zelt_id FROM tickets WHERE ticket_hash = ?1 AND expires_at > ?2", {ticketHash, now});
  if (!row.Step()) return std::nullopt;
  return row.Text(0);
}

void PlayerStore::PutRoomToken(std::string_view zeltId, std::string_view tokenHash, std::int64_t expiresAt) {
  std::lock_guard lock(mutex_);
  // One token per player: storing a new one replaces the previous one, which stops working at
  // once.
  Statement upsert(db_,
                   "INSERT INTO room_tokens (zelt_id, token_hash, expires_at) VALUES (?1, ?2, ?3) "
                   "ON CONFLICT (zelt_id) DO UPDATE SET token_hash = excluded.token_hash, "
                   "expires_at = excluded.expires_at",
                   {zeltId, tokenHash, expiresAt});
  upsert.Step();
}

void PlayerStore::SetChatBan(std::string_view zeltId, std::int64_t untilSeconds) {
  // Makes sure there is a row, as the UPDATE would change nothing for an unknown player. It takes
  // mutex_ itself, so it has to run before the lock below.
  LoadOrCreate(zeltId);
  std::lock_guard lock(mutex_);
  Statement update(db_, "UPDATE players SET chat_forbidden = ?2 WHERE zelt_id = ?1", {zeltId, untilSeconds});
  update.Step();
}

// An unknown player gives 0, the same as one who was never banned.
std::int64_t PlayerStore::ChatBanEnd(std::string_view zeltId) {
  std::lock_guard lock(mutex_);
  Statement row(db_, "SELECT chat_forbidden FROM players WHERE zelt_id = ?1", {zeltId});
  return row.Step() ? row.Int(0) : 0;
}

std::optional<std::string> PlayerStore::RoomTokenOwner(std::string_view uuid, std::string_view tokenHash,
                                                       std::int64_t now) {
  std::lock_guard lock(mutex_);
  // The uuid and the token hash must belong to the same player: a valid token presented with
  // another player's uuid finds nothing.
  Statement row(db_,
                "SELECT p.zelt_id FROM players p JOIN room_tokens t ON t.zelt_id = p.zelt_id "
                "WHERE p.uuid = ?1 AND t.token_hash = ?2 AND t.expires_at > ?3",
                {uuid, tokenHash, now});
  if (!row.Step()) return std::nullopt;
  return row.Text(0);
}

void PlayerStore::PutSession(std::string_view accessHash, std::string_view refreshHash, const StoredSession& s) {
  std::lock_guard lock(mutex_);
  // Goes by the refresh time, so a session whose access has run out is kept and can still be
  // renewed.
  Statement purge(db_, "DELETE FROM sessions WHERE refresh_expires_at <= ?1", {UnixNow()});
  purge.Step();
  Statement insert(db_,
                   "INSERT INTO sessions (access_hash, refresh_hash, zelt_id, access_expires_at, refresh_expires_at) "
                   "VALUES (?1, ?2, ?3, ?4, ?5)",
                   {accessHash, refreshHash, s.zeltId, s.accessExpiresAt, s.refreshExpiresAt});
  insert.Step();
}

// Does not test expiry; the caller has to compare the returned times with its own clock.
std::optional<StoredSession> PlayerStore::SessionByAccess(std::string_view accessHash) {
  std::lock_guard lock(mutex_);
  Statement row(db_, "SELECT zelt_id, access_expires_at, refresh_expires_at FROM sessions WHERE access_hash = ?1",
                {accessHash});
  if (!row.Step()) return std::nullopt;
  return StoredSession{row.Text(0), row.Int(1), row.Int(2)};
}

// Reads and deletes under one lock, so of two callers with the same refresh hash only one gets the
// session. Its access hash goes with the row. Expiry is left to the caller here too.
std::optional<StoredSession> PlayerStore::TakeSessionByRefresh(std::string_view refreshHash) {
  std::lock_guard lock(mutex_);
  std::optional<StoredSession> session;
  {
    Statement row(db_, "SELECT zelt_id, access_expires_at, refresh_expires_at FROM sessions WHERE refresh_hash = ?1",
                  {refreshHash});
    if (!row.Step()) return std::nullopt;
    session = StoredSession{row.Text(0), row.Int(1), row.Int(2)};
  }
  Statement remove(db_, "DELETE FROM sessions WHERE refresh_hash = ?1", {refreshHash});
  remove.Step();
  return session;
}

// Writes the whole record, so `p` should come from a Find in the same transaction; otherwise newer
// values would be overwritten. uuid and created_at are left as they are.
void PlayerStore::Transaction::Save(const StoredPlayer& p) {
  Statement update(store_.db_,
                   "UPDATE players SET name = ?2, credit = ?3, gold = ?4, sex = ?5, read_ads = ?6, city = ?7, "
                   "chat_forbidden = ?8, daily = ?9, equip = ?10, achievement = ?11, feedback = ?12, black_list = ?13 "
                   "WHERE zelt_id = ?1",
                   {p.zeltId, p.name, std::int64_t{p.credit}, std::int64_t{p.gold}, std::int64_t{p.sex},
                    std::int64_t{p.readAds}, p.city, p.chatForbidden, p.dailyJson, p.equipJson, p.achievementJson,
                    p.feedBackJson, p.blackListJson});
  update.Step();
  // Items are replaced as a whole, so one dropped from the map also leaves the table. Only the
  // surrounding transaction keeps a failure between delete and inserts from losing them.
  Statement clear(store_.db_, "DELETE FROM items WHERE zelt_id = ?1", {p.zeltId});
  clear.Step();
  for (const auto& [item, count] : p.items) {
    Statement insert(store_.db_, "INSERT INTO items (zelt_id, item_id, count) VALUES (?1, ?2, ?3)",
                     {p.zeltId, std::int64_t{item}, std::int64_t{count}});
    insert.Step();
  }
}

// Runs `work` with mutex_ held throughout, so it should use the Transaction it is given and not
// the store's own methods, which lock mutex_ again.
void PlayerStore::InTransaction(const std::function<void(Transaction&)>& work) {
  std::lock_guard lock(mutex_);
  // IMMEDIATE takes the write lock at the start, so a record read by `work` cannot be changed by
  // another connection before it is written back.
  Exec(db_, "BEGIN IMMEDIATE");
  try {
    Transaction transaction(*this);
    work(transaction);
    Exec(db_, "COMMIT");
  } catch (...) {
    // Also reached when COMMIT throws. The result is ignored so that the caller sees the first
    // error, not one from the rollback.
    sqlite3_exec(db_, "ROLLBACK", nullptr, nullptr, nullptr);
    throw;
  }
}

// Lets other classes add tables to this database. The SQL runs each time such a class is built, so
// it must bear repeating, as with IF NOT EXISTS.
void PlayerStore::AddSchema(const char* sql) {
  std::lock_guard lock(mutex_);
  Exec(db_, sql);
}

} // namespace qb::devserver
