// The shared word dictionaries' SQLite queries.
#include "devserver/cloud/DictStore.h"

#include "devserver/cloud/SecretToken.h"
#include "devserver/cloud/SqliteStatement.h"
#include "platform/json/JsonRecord.h"

#include <algorithm>
#include <stdexcept>

namespace qb::devserver {

namespace {

// Keeps the shared dictionaries, their review state, weekly use counts and reports in SQLite. A
// row's status is 0 while it waits, 1 once passed and 2 when refused; an update to a passed row
// waits in the update_ columns, so the passed words stay in use. No timer runs: most public calls
// take the lock and first call AdvanceReviews with the caller's time, which settles whatever has
// come due. The private helpers take no lock themselves and rely on the caller holding it. Names
// and time stamps are unique, which lookups by name and paging depend on.
constexpr char kSchema[] = R"sql(
CREATE TABLE IF NOT EXISTS word_dicts (
  record_id TEXT PRIMARY KEY,
  name TEXT NOT NULL UNIQUE,
  type_name TEXT NOT NULL,
  uploader TEXT NOT NULL,
  words TEXT NOT NULL,
  status INTEGER NOT NULL,
  block_reason TEXT NOT NULL DEFAULT '',
  time_stamp INTEGER NOT NULL UNIQUE,
  pass_at INTEGER NOT NULL,
  update_type TEXT,
  update_words TEXT,
  update_pass_at INTEGER,
  use_last_week INTEGER NOT NULL DEFAULT 0,
  use_this_week INTEGER NOT NULL DEFAULT 0,
  use_total INTEGER NOT NULL DEFAULT 0,
  use_week INTEGER NOT NULL DEFAULT 0,
  report_count INTEGER NOT NULL DEFAULT 0,
  report_reasons TEXT NOT NULL DEFAULT ''
);
CREATE INDEX IF NOT EXISTS word_dicts_uploader ON word_dicts(uploader);
CREATE TABLE IF NOT EXISTS word_dict_reports (
  record_id TEXT NOT NULL REFERENCES word_dicts(record_id),
  reporter TEXT NOT NULL,
  reason TEXT NOT NULL,
  at INTEGER NOT NULL,
  PRIMARY KEY (record_id, reporter)
);
)sql";

// Select reads these by position, so a change in order or number has to be made there too. The
// last one is computed and tells whether an update waits.
constexpr char kColumns[] =
    "record_id, name, type_name, uploader, words, status, block_reason, time_stamp, use_last_week, use_this_week, "
    "use_total, report_count, report_reasons, update_words IS NOT NULL";

std::string WordsText(const std::vector<std::string>& words) {
  json::Json list = json::Json::array();
  for (const std::string& w : words) list.push_back(w);
  return json::Dump(list);
}

// Text that is not a JSON array throws; entries that are not strings are left out.
std::vector<std::string> ParseWords(const std::string& text) {
  json::Json list;
  std::string error;
  std::vector<std::string> words;
  if (!json::Parse(text, list, error) || !list.is_array()) throw std::runtime_error("a stored word list is not JSON");
  for (const auto& w : list)
    if (w.is_string()) words.push_back(w.get<std::string>());
  return words;
}

} // namespace

DictStore::DictStore(const std::string& path, std::int64_t passDelayMs) : passDelayMs_(passDelayMs) {
  if (sqlite3_open_v2(path.c_str(), &db_, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_FULLMUTEX,
                      nullptr) != SQLITE_OK) {
    // SQLite usually hands back a handle even when opening fails. Its message must be copied
    // before the handle is closed, and it is closed here because the destructor does not run after
    // a throwing constructor.
    const std::string message = db_ ? sqlite3_errmsg(db_) : "out of memory";
    sqlite3_close(db_);
    db_ = nullptr;
    throw std::runtime_error("cannot open the dictionary database: " + message);
  }
  // A statement that finds the database locked by another connection retries for up to 2 seconds
  // before it fails.
  sqlite3_busy_timeout(db_, 2000);
  Exec(db_, kSchema);
  // Databases made before the counters went by week lack the week column.
  Statement week(db_, "SELECT 1 FROM pragma_table_info('word_dicts') WHERE name = 'use_week'", {});
  // CREATE TABLE IF NOT EXISTS leaves an old table unchanged, so the column is added here. Old
  // rows start at week 0, and the next AdvanceWeek clears their weekly counts; use_total is kept.
  if (!week.Step()) Exec(db_, "ALTER TABLE word_dicts ADD COLUMN use_week INTEGER NOT NULL DEFAULT 0");
}

// Numbers weeks that start on Monday at 00:00 UTC. Time 0 shifts to 259,200,000 ms, which is less
// than a week of 604,800,000 ms and gives week 0. Monday 1970-01-05 is 345,600,000 ms, shifts to
// exactly one week and gives week 1.
std::int64_t DictStore::WeekOf(std::int64_t nowMs) {
  constexpr std::int64_t kWeekMs = 7 * 86'400'000LL;
  constexpr std::int64_t kMondayShiftMs = 3 * 86'400'000LL; // 1970-01-01 was a Thursday
  const std::int64_t shifted = nowMs + kMondayShiftMs;
  // Integer division rounds toward zero, so times before week 0 need rounding down: a shifted
  // value of -1 gives week -1 here, where plain division would give 0.
  return shifted >= 0 ? shifted / kWeekMs : (shifted - kWeekMs + 1) / kWeekMs;
}

DictStore::~DictStore() { sqlite3_close(db_); }

// Settles each review whose time has come. With a delay of 5000 ms, a dictionary put at 1000 has
// pass_at 6000: a call at 5999 leaves it waiting and a call at 6000 decides it.
void DictStore::AdvanceReviews(std::int64_t nowMs) {
  AdvanceWeek(nowMs);
  struct Due {
    std::string name, words;
    bool update;
  };
  // The due rows are copied out and the query is closed before any verdict is applied, since the
  // verdicts change the very rows the query selects on.
  std::vector<Due> due;
  {
    Statement q(db_,
                "SELECT name, words, 0 FROM word_dicts WHERE status = 0 AND pass_at <= ? UNION ALL "
                "SELECT name, update_words, 1 FROM word_dicts WHERE update_words IS NOT NULL AND update_pass_at <= ?",
                {nowMs, nowMs});
    while (q.Step()) due.push_back({q.Text(0), q.Text(1), q.Int(2) != 0});
  }
  for (const Due& d : due) {
    // Without a reviewer each due dictionary passes. Otherwise an empty reason passes it (status
    // 1) and any other text refuses it (status 2).
    const std::string reason = reviewer_ ? reviewer_(d.name, ParseWords(d.words)) : std::string();
    ApplyVerdict(d.name, d.update, reason.empty() ? 1 : 2, reason);
  }
}

// Moves the counters of rows last touched in an earlier week. A row at week 10 with 7 uses has 7
// as last week's count when moved in week 11, but 0 when first moved in week 12, because week 11
// had no uses. A row already at this week or a later one is left alone, so repeated calls and a
// clock set back change nothing.
void DictStore::AdvanceWeek(std::int64_t nowMs) {
  const std::int64_t week = WeekOf(nowMs);
  Statement(db_,
            "UPDATE word_dicts SET use_last_week = CASE WHEN use_week = ? THEN use_this_week ELSE 0 END, "
            "use_this_week = 0, use_week = ? WHERE use_week < ?",
            {week - 1, week, week})
      .Step();
}

// Applies a verdict either to the waiting update or to the dictionary itself, as `updateWaits`
// says. In both update branches the row's status stays as it is, so a passed dictionary remains
// passed even when its update is refused.
void DictStore::ApplyVerdict(std::string_view name, bool updateWaits, std::int32_t status, std::string_view reason) {
  if (updateWaits && status == 1) {
    // SQL evaluates the right-hand sides on the old row, so the update columns can be copied and
    // cleared in one statement.
    Statement(db_,
              "UPDATE word_dicts SET type_name = update_type, words = update_words, update_type = NULL, "
              "update_words = NULL, update_pass_at = NULL, block_reason = '' WHERE name = ?",
              {name})
        .Step();
  } else if (updateWaits) {
    // A refused update leaves the passed words in place.
    Statement(db_,
              "UPDATE word_dicts SET update_type = NULL, update_words = NULL, update_pass_at = NULL, "
              "block_reason = ? WHERE name = ?",
              {reason, name})
        .Step();
  } else {
    // The reason is stored only with a refusal; any other status clears it.
    Statement(db_, "UPDATE word_dicts SET status = ?, block_reason = ? WHERE name = ?",
              {static_cast<std::int64_t>(status), status == 2 ? reason : std::string_view(""), name})
        .Step();
  }
}

std::vector<StoredDict> DictStore::Select(const char* where, std::initializer_list<SqlParam> params,
                                          std::size_t limit, const char* order) {
  // Only fixed text and the internal limit go into the SQL; every outside value is a bound parameter.
  const std::string sql = std::string("SELECT ") + kColumns + " FROM word_dicts WHERE " + where + " ORDER BY " +
                          order + " LIMIT " + std::to_string(limit);
  Statement q(db_, sql.c_str(), params);
  std::vector<StoredDict> out;
  while (q.Step()) {
    StoredDict d;
    d.recordId = q.Text(0);
    d.name = q.Text(1);
    d.typeName = q.Text(2);
    d.uploader = q.Text(3);
    // The words are parsed for each row, also when the caller will not send them, so a damaged
    // list in one row makes the whole query throw.
    d.words = ParseWords(q.Text(4));
    d.status = static_cast<std::int32_t>(q.Int(5));
    d.blockReason = q.Text(6);
    d.timeStamp = static_cast<std::uint64_t>(q.Int(7));
    d.useLastWeek = static_cast<std::int32_t>(q.Int(8));
    d.useThisWeek = static_cast<std::int32_t>(q.Int(9));
    d.useTotal = static_cast<std::int32_t>(q.Int(10));
    d.reportCount = static_cast<std::int32_t>(q.Int(11));
    d.reportReasons = q.Text(12);
    d.updateWaits = q.Int(13) != 0;
    out.push_back(std::move(d));
  }
  return out;
}

// A free name inserts a new waiting dictionary, and a name held by another player is refused. The
// uploader's own passed dictionary gets a waiting update; one still waiting or refused is
// overwritten and reviewed afresh. Reviews are advanced first, so a dictionary whose time has just
// come is already treated as passed or refused.
DictStore::Upload DictStore::Put(std::string_view uploader, std::string_view typeName, std::string_view name,
                                 const std::vector<std::string>& words, std::int64_t nowMs) {
  std::lock_guard lock(mutex_);
  AdvanceReviews(nowMs);
  const std::string wordsText = WordsText(words);
  Statement existing(db_, "SELECT uploader, status FROM word_dicts WHERE name = ?", {name});
  if (existing.Step()) {
    if (existing.Text(0) != uploader) return Upload::NameTaken;
    if (existing.Int(1) == 1) {
      // There is room for one waiting update: a second one replaces the first and starts the delay
      // again.
      Statement(db_, "UPDATE word_dicts SET update_type = ?, update_words = ?, update_pass_at = ? WHERE name = ?",
                {typeName, wordsText, nowMs + passDelayMs_, name})
          .Step();
      return Upload::UpdateWaits;
    }
    Statement(db_,
              "UPDATE word_dicts SET type_name = ?, words = ?, status = 0, block_reason = '', pass_at = ? "
              "WHERE name = ?",
              {typeName, wordsText, nowMs + passDelayMs_, name})
        .Step();
    return Upload::Replaced;
  }
  // Stamps are unique and rising, so that paging by stamp never skips a dictionary.
  Statement last(db_, "SELECT COALESCE(MAX(time_stamp), 0) FROM word_dicts", {});
  // The aggregate yields a row even for an empty table, with 0 in place of NULL.
  last.Step();
  // With a largest stamp of 5000, an upload at 5000 gets 5001, and so does one at 4000 after the
  // clock was set back.
  const std::int64_t stamp = std::max(nowMs, last.Int(0) + 1);
  const std::string recordId = NewSecretToken();
  Statement(db_,
            "INSERT INTO word_dicts (record_id, name, type_name, uploader, words, status, time_stamp, pass_at) "
            "VALUES (?, ?, ?, ?, ?, 0, ?, ?)",
            {std::string_view(recordId).substr(0, 24), name, typeName, uploader, wordsText, stamp, nowMs + passDelayMs_})
      .Step();
  return Upload::Created;
}

// Finds passed dictionaries whose name contains the text. instr compares literally and by case, so
// "%" and "_" are ordinary characters here, unlike in LIKE.
std::vector<StoredDict> DictStore::Search(std::string_view text, std::size_t limit, std::int64_t nowMs) {
  std::lock_guard lock(mutex_);
  AdvanceReviews(nowMs);
  return Select("status = 1 AND instr(name, ?) > 0", {text}, limit);
}

// Lists passed dictionaries, newest first. The comparison is strict, so the last stamp of a page
// can be passed back without repeating its row: with stamps 30, 20 and 10 and a limit of 2, 0
// gives 30 and 20, then 20 gives 10. A stamp too large for SQLite's signed integer is treated like
// 0.
std::vector<StoredDict> DictStore::Page(std::uint64_t beforeTimeStamp, std::size_t limit, std::int64_t nowMs) {
  std::lock_guard lock(mutex_);
  AdvanceReviews(nowMs);
  if (beforeTimeStamp == 0 || beforeTimeStamp > static_cast<std::uint64_t>(INT64_MAX))
    return Select("status = 1", {}, limit, "time_stamp DESC");
  return Select("status = 1 AND time_stamp < ?", {static_cast<std::int64_t>(beforeTimeStamp)}, limit,
                "time_stamp DESC");
}

// Lists the uploader's dictionaries in every status, at most 1000 of them.
std::vector<StoredDict> DictStore::ByUploader(std::string_view uploader, std::int64_t nowMs) {
  std::lock_guard lock(mutex_);
  AdvanceReviews(nowMs);
  return Select("uploader = ?", {uploader}, 1000);
}

std::optional<StoredDict> DictStore::Find(std::string_view name, std::int64_t nowMs) {
  std::lock_guard lock(mutex_);
  AdvanceReviews(nowMs);
  std::vector<StoredDict> found = Select("name = ?", {name}, 1);
  if (found.empty()) return std::nullopt;
  return std::move(found.front());
}

// Unlike Find, this sees passed dictionaries only. While an update waits it still returns the
// words passed before.
std::optional<std::vector<std::string>> DictStore::PassedWords(std::string_view name, std::int64_t nowMs) {
  std::lock_guard lock(mutex_);
  AdvanceReviews(nowMs);
  std::vector<StoredDict> found = Select("status = 1 AND name = ?", {name}, 1);
  if (found.empty()) return std::nullopt;
  return std::move(found.front().words);
}

// The week is moved on before counting, so the use falls in the current week. A name listed twice
// counts twice; unknown names and dictionaries not passed match no row and are skipped.
void DictStore::AddUse(const std::vector<std::string>& names, std::int64_t nowMs) {
  std::lock_guard lock(mutex_);
  AdvanceReviews(nowMs);
  for (const std::string& name : names)
    Statement(db_,
              "UPDATE word_dicts SET use_this_week = use_this_week + 1, use_total = use_total + 1 "
              "WHERE name = ? AND status = 1",
              {std::string_view(name)})
        .Step();
}

DictStore::Report DictStore::AddReport(std::string_view reporter, std::string_view name, std::string_view reason,
                                       std::int64_t nowMs) {
  std::lock_guard lock(mutex_);
  Statement dict(db_, "SELECT record_id, uploader, length(report_reasons) FROM word_dicts WHERE name = ?", {name});
  if (!dict.Step()) return Report::NoSuchDict;
  const std::string recordId = dict.Text(0);
  if (dict.Text(1) == reporter) return Report::OwnDict;
  const std::int64_t reasonsLength = dict.Int(2);
  // One report for each player and dictionary. The table's primary key holds the same rule, but
  // this check gives the repeat its own answer instead of a failed insert.
  Statement seen(db_, "SELECT 1 FROM word_dict_reports WHERE record_id = ? AND reporter = ?", {recordId, reporter});
  if (seen.Step()) return Report::AlreadyReported;
  // The report row and the counter must change together, so a failure in either undoes both.
  // IMMEDIATE takes the write lock at the start rather than at the first insert.
  Exec(db_, "BEGIN IMMEDIATE");
  try {
    Statement(db_, "INSERT INTO word_dict_reports (record_id, reporter, reason, at) VALUES (?, ?, ?, ?)",
              {recordId, reporter, reason, nowMs})
        .Step();
    // The 1 leaves room for the ";" between reasons. When the limit would be passed, the new
    // reason is not appended, but the report is still stored with its reason and counted.
    const bool keepReason = reasonsLength + static_cast<std::int64_t>(reason.size()) + 1 <=
                            static_cast<std::int64_t>(kMaxReportReasons);
    Statement(db_,
              "UPDATE word_dicts SET report_count = report_count + 1, report_reasons = CASE WHEN ? THEN "
              "report_reasons || CASE WHEN report_reasons = '' THEN '' ELSE ';' END || ? ELSE report_reasons END "
              "WHERE record_id = ?",
              {static_cast<std::int64_t>(keepReason), reason, recordId})
        .Step();
    Exec(db_, "COMMIT");
  } catch (...) {
    Exec(db_, "ROLLBACK");
    throw;
  }
  return Report::Reported;
}

// Gives a verdict at once, without waiting for the due time or asking the reviewer. If an update
// waits, the verdict goes to the update and not to the dictionary already passed. False means that
// no dictionary has this name.
bool DictStore::SetReview(std::string_view name, std::int32_t status, std::string_view reason) {
  std::lock_guard lock(mutex_);
  Statement find(db_, "SELECT update_words IS NOT NULL FROM word_dicts WHERE name = ?", {name});
  if (!find.Step()) return false;
  ApplyVerdict(name, find.Int(0) != 0, status, reason);
  return true;
}

} // namespace qb::devserver
