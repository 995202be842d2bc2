// A prepared SQLite statement with bound parameters, and one-off execution of fixed SQL. Every value from outside
// goes in as a bound parameter, never into the SQL text. Errors throw std::runtime_error.
#pragma once

#include <sqlite3.h>

#include <cstdint>
#include <initializer_list>
#include <stdexcept>
#include <string>
#include <string_view>
#include <variant>

namespace qb::devserver {

using SqlParam = std::variant<std::int64_t, std::string_view>;

// Prepares one SQL text, binds the parameters in the order of the list, hands out rows one Step at
// a time and finalizes the statement when it goes out of scope. Int and Text read the current row,
// so they belong after a Step that returned true and before the next one. The connection must
// outlive the object, since the destructor and the error texts still need it.
class Statement {
public:
  Statement(sqlite3* db, const char* sql, std::initializer_list<SqlParam> params) : db_(db) {
    if (sqlite3_prepare_v2(db, sql, -1, &stmt_, nullptr) != SQLITE_OK) Throw("prepare");
    // SQLite numbers bound parameters from 1, while the columns read by Int and Text count from 0.
    int index = 1;
    for (const SqlParam& p : params) {
      // SQLITE_TRANSIENT makes SQLite copy the text during the call, so a string_view need only
      // stay valid until the constructor returns.
      const int rc = std::holds_alternative<std::int64_t>(p)
                         ? sqlite3_bind_int64(stmt_, index, std::get<std::int64_t>(p))
                         : sqlite3_bind_text(stmt_, index, std::get<std::string_view>(p).data(),
                                             static_cast<int>(std::get<std::string_view>(p).size()), SQLITE_TRANSIENT);
      if (rc != SQLITE_OK) Throw("bind");
      ++index;
    }
  }
  ~Statement() { sqlite3_finalize(stmt_); }
  Statement(const Statement&) = delete;
  Statement& operator=(const Statement&) = delete;

  // True while a row is available.
  bool Step() {
    const int rc = sqlite3_step(stmt_);
    if (rc == SQLITE_ROW) return true;
    if (rc != SQLITE_DONE) Throw("step");
    return false;
  }
  std::int64_t Int(int column) const { return sqlite3_column_int64(stmt_, column); }
  std::string Text(int column) const {
    // A NULL column gives a null pointer and is returned as an empty string. The length comes from
    // sqlite3_column_bytes, so text with embedded zero bytes is kept whole.
    const auto* text = reinterpret_cast<const char*>(sqlite3_column_text(stmt_, column));
    return text ? std::string(text, static_cast<std::size_t>(sqlite3_column_bytes(stmt_, column))) : std::string();
  }

private:
  [[noreturn]] void Throw(const char* what) {
    throw std::runtime_error(std::string("sqlite ") + what + ": " + sqlite3_errmsg(db_));
  }
  sqlite3* db_;
  sqlite3_stmt* stmt_ = nullptr;
};

inline void Exec(sqlite3* db, const char* sql) {
  char* error = nullptr;
  if (sqlite3_exec(db, sql, nullptr, nullptr, &error) != SQLITE_OK) {
    std::string message = error ? error : "unknown error";
    sqlite3_free(error);
    throw std::runtime_error("sqlite: " + message);
  }
}

} // namespace qb::devserver
