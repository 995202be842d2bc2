// The shared word dictionaries of the development backend, in SQLite: uploads with their review state (pending,
// passed, refused), a later update of a passed dictionary waiting for its own review, use counters by week, and
// reports. A pending upload or update is reviewed `passDelayMs` after it came: the reviewer (the moderation
// stand-in) passes it or refuses it with its reason; a moderator's verdict (SetReview) may come first. Names are
// unique over every uploader. Every statement is prepared with bound parameters. Thread-safe: one lock around the
// connection.
#pragma once

#include "devserver/cloud/SqliteStatement.h"

#include <cstdint>
#include <functional>
#include <map>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace qb::devserver {

struct StoredDict {
  std::string recordId; // the cloud record id ("_id")
  std::string name;
  std::string typeName;
  std::string uploader; // store user id
  std::vector<std::string> words;
  std::int32_t status = 0; // 0 pending, 1 passed, 2 refused
  std::string blockReason;
  std::uint64_t timeStamp = 0; // upload time in ms since 1970; unique, so it serves as the paging cursor
  std::int32_t useLastWeek = 0, useThisWeek = 0, useTotal = 0;
  std::int32_t reportCount = 0;
  std::string reportReasons;
  bool updateWaits = false; // a later update waits for review
};

class DictStore {
public:
  enum class Upload { Created, Replaced, UpdateWaits, NameTaken };
  enum class Report { Reported, AlreadyReported, NoSuchDict, OwnDict };
  static constexpr std::size_t kMaxReportReasons = 2048; // bytes of report reasons kept per dictionary
  // The reason a dictionary (its name and words) is refused, or empty text when it passes.
  using Reviewer = std::function<std::string(const std::string& name, const std::vector<std::string>& words)>;
  // The week a time falls in: weeks start on Monday, 00:00 UTC.
  static std::int64_t WeekOf(std::int64_t nowMs);

  // Opens (creating when missing) the database at `path`; ":memory:" keeps it in memory. Throws on failure.
  DictStore(const std::string& path, std::int64_t passDelayMs);
  ~DictStore();
  DictStore(const DictStore&) = delete;
  DictStore& operator=(const DictStore&) = delete;
  // Without a reviewer every due review passes. Set before the store is shared.
  void SetReviewer(Reviewer reviewer) { reviewer_ = std::move(reviewer); }

  // A new dictionary, or the uploader's own of that name again: a pending or refused one is replaced and waits
  // for review again; a passed one keeps its words while the new ones wait as an update. A name another
  // uploader holds is refused.
  Upload Put(std::string_view uploader, std::string_view typeName, std::string_view name,
             const std::vector<std::string>& words, std::int64_t nowMs);
  // Passed dictionaries whose name contains `text`, oldest first.
  std::vector<StoredDict> Search(std::string_view text, std::size_t limit, std::int64_t nowMs);
  // Passed dictionaries, newest first: the newest ones for `beforeTimeStamp` 0, else those stamped before it (so
  // the oldest stamp of a page is the cursor of the next).
  std::vector<StoredDict> Page(std::uint64_t beforeTimeStamp, std::size_t limit, std::int64_t nowMs);
  // The uploader's own, every state, oldest first.
  std::vector<StoredDict> ByUploader(std::string_view uploader, std::int64_t nowMs);
  // One report per reporter and dictionary; the reason is appended to the dictionary's reasons.
  Report AddReport(std::string_view reporter, std::string_view name, std::string_view reason, std::int64_t nowMs);
  // The moderator's verdict on a dictionary (and on its waiting update): 1 passes, 2 refuses with `reason`.
  bool SetReview(std::string_view name, std::int32_t status, std::string_view reason);
  std::optional<StoredDict> Find(std::string_view name, std::int64_t nowMs);
  // The words of the passed dictionary `name`; nullopt when there is none.
  std::optional<std::vector<std::string>> PassedWords(std::string_view name, std::int64_t nowMs);
  // One game drew from each of these passed dictionaries: their counts of this week and in total go up.
  void AddUse(const std::vector<std::string>& names, std::int64_t nowMs);

private:
  void AdvanceReviews(std::int64_t nowMs);
  void AdvanceWeek(std::int64_t nowMs);
  void ApplyVerdict(std::string_view name, bool updateWaits, std::int32_t status, std::string_view reason);
  std::vector<StoredDict> Select(const char* where, std::initializer_list<SqlParam> params, std::size_t limit,
                                 const char* order = "time_stamp");

  std::int64_t passDelayMs_;
  Reviewer reviewer_;
  std::mutex mutex_;
  sqlite3* db_ = nullptr;
};

} // namespace qb::devserver
