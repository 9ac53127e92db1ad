// A prepared SQLite statement that finalizes itself, with the few binds and
// reads the tile cache needs. Kept prepared, it is reset before each use.
#pragma once

#include <sqlite3.h>

#include <cstdint>
#include <string>
#include <string_view>

namespace tilekml::fetch {

class SqliteStatement {
 public:
  SqliteStatement() = default;
  // Prepares `sql` on `db`; check `ok()` (the connection's error says why).
  SqliteStatement(sqlite3* db, std::string_view sql);
  SqliteStatement(SqliteStatement&& other) noexcept : statement_(other.statement_) { other.statement_ = nullptr; }
  SqliteStatement& operator=(SqliteStatement&& other) noexcept;
  SqliteStatement(const SqliteStatement&) = delete;
  SqliteStatement& operator=(const SqliteStatement&) = delete;
  ~SqliteStatement() { sqlite3_finalize(statement_); }

  bool ok() const { return statement_ != nullptr; }

  // Resets the statement and clears its bindings for a new use.
  SqliteStatement& reset();
  // Binds parameter `index` (from 1); text and blobs are copied.
  SqliteStatement& bind(int index, std::int64_t value);
  SqliteStatement& bind(int index, std::string_view text);
  SqliteStatement& bindBlob(int index, std::string_view bytes);

  // One step: SQLITE_ROW, SQLITE_DONE or an error code.
  int step() { return sqlite3_step(statement_); }

  std::int64_t integer(int column) const { return sqlite3_column_int64(statement_, column); }
  std::string text(int column) const;
  // A blob or text column's bytes, valid until the next step or reset.
  std::string_view bytes(int column) const;

 private:
  sqlite3_stmt* statement_ = nullptr;
};

}  // namespace tilekml::fetch
