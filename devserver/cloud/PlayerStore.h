// The dev backend's SQLite database: player records with their owned items, and the hashes of the secrets it has
// issued (login tickets, sessions with access and refresh tokens, room-server tokens). Every statement is prepared
// with bound parameters. Thread-safe: one lock around the connection.
#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>

struct sqlite3;

namespace qb::devserver {

struct StoredPlayer {
  std::string zeltId; // the store user id: the player's key here and the player id on the room server
  std::string uuid;   // the cloud user's unique id
  std::string name;
  std::int32_t credit = 0;
  std::int32_t gold = 0;
  std::int32_t sex = 0;
  std::int32_t readAds = 0;
  std::string city;
  std::int64_t chatForbidden = 0;
  std::string dailyJson;       // {"Ad","Battle","Escape","ResumeCredit","Update"}
  std::string equipJson;       // {"<sex>":{"<body part>":<item id>}}
  std::string achievementJson; // {"Fst","Snd","Trd"}
  std::string feedBackJson;    // {"Negative","Positive"}
  std::string blackListJson;   // ["<store id>", ...]
  std::map<std::int32_t, std::int32_t> items;
};

struct StoredSession {
  std::string zeltId;
  std::int64_t accessExpiresAt = 0; // Unix seconds
  std::int64_t refreshExpiresAt = 0;
};

class PlayerStore {
public:
  // Opens (creating when missing) the database at `path`; ":memory:" keeps it in memory. Throws on failure.
  explicit PlayerStore(const std::string& path);
  ~PlayerStore();
  PlayerStore(const PlayerStore&) = delete;
  PlayerStore& operator=(const PlayerStore&) = delete;

  // The player's record, made with the starting values when the player is new.
  StoredPlayer LoadOrCreate(std::string_view zeltId);
  std::optional<StoredPlayer> Find(std::string_view zeltId);
  void SetItemCount(std::string_view zeltId, std::int32_t itemId, std::int32_t count);
  // The end of the player's chat ban (s since 1970 UTC; 0 for none), kept in the record's chat-ban column: the
  // player record carries it to the game and the room server refuses chat lines before it.
  void SetChatBan(std::string_view zeltId, std::int64_t untilSeconds);
  std::int64_t ChatBanEnd(std::string_view zeltId);

  void PutTicket(std::string_view ticketHash, std::string_view zeltId, std::int64_t expiresAt);
  // The store user a live ticket was issued for.
  std::optional<std::string> TicketOwner(std::string_view ticketHash, std::int64_t now);

  // One room-server token per player: a new one replaces the old.
  void PutRoomToken(std::string_view zeltId, std::string_view tokenHash, std::int64_t expiresAt);
  // The store user id of the player whose cloud user id is `uuid`, when `tokenHash` is that player's live token.
  std::optional<std::string> RoomTokenOwner(std::string_view uuid, std::string_view tokenHash, std::int64_t now);

  void PutSession(std::string_view accessHash, std::string_view refreshHash, const StoredSession& session);
  std::optional<StoredSession> SessionByAccess(std::string_view accessHash);
  // Takes the session of a refresh token out (a refresh token is used once).
  std::optional<StoredSession> TakeSessionByRefresh(std::string_view refreshHash);

  // One transaction over the connection, for the backend's other tables and for changes of a player record that
  // must land together: committed when `work` returns, rolled back when it throws (the exception goes on).
  class Transaction {
  public:
    sqlite3* db() const { return store_.db_; }
    std::optional<StoredPlayer> Find(std::string_view zeltId) { return store_.FindLocked(zeltId); }
    // Writes every value of the record and replaces its items.
    void Save(const StoredPlayer& player);

  private:
    friend class PlayerStore;
    explicit Transaction(PlayerStore& store) : store_(store) {}
    PlayerStore& store_;
  };
  void InTransaction(const std::function<void(Transaction&)>& work);
  // Runs a schema script (CREATE TABLE IF NOT EXISTS ...) of another part of the backend.
  void AddSchema(const char* sql);

private:
  std::optional<StoredPlayer> FindLocked(std::string_view zeltId);

  std::mutex mutex_;
  sqlite3* db_ = nullptr;
};

} // namespace qb::devserver
