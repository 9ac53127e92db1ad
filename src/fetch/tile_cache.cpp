#include "fetch/tile_cache.h"

#include <sqlite3.h>
#include <sys/stat.h>

#include <cerrno>
#include <cstring>

#include "fetch/fetch_limits.h"
#include "fetch/sqlite_statement.h"

namespace tilekml::fetch {
namespace {

constexpr const char* FILE_NAME = "tiles.sqlite";
// Marks the file as a tile cache ("TKML"), so that another program's
// database in its place is refused, never changed.
constexpr std::int64_t APPLICATION_ID = 0x544B4D4C;
constexpr std::int64_t SCHEMA_VERSION = 1;
// A run waits this long for another run's write before it gives up.
constexpr int BUSY_TIMEOUT_MS = 60000;
// The write-ahead log is cut back to this after a checkpoint.
constexpr const char* LOG_LIMIT = "PRAGMA journal_size_limit = 67108864";

// The tiles table follows MBTiles' key (zoom, column, row) with the rows
// counted from the north as the XYZ grid does. `data` is last, so that
// reading the other columns never pages through a tile's bytes.
constexpr const char* SCHEMA = R"(
  CREATE TABLE IF NOT EXISTS tiles (
    server TEXT NOT NULL,
    layer TEXT NOT NULL,
    z INTEGER NOT NULL,
    x INTEGER NOT NULL,
    y INTEGER NOT NULL,
    missing INTEGER NOT NULL,
    etag TEXT NOT NULL,
    last_modified TEXT NOT NULL,
    fetched INTEGER NOT NULL,
    max_age INTEGER NOT NULL,
    last_used INTEGER NOT NULL,
    size INTEGER NOT NULL,
    data BLOB NOT NULL,
    PRIMARY KEY (server, layer, z, x, y));
  CREATE INDEX IF NOT EXISTS tiles_by_use ON tiles (last_used);
)";

constexpr const char* KEY = "server = ?1 AND layer = ?2 AND z = ?3 AND x = ?4 AND y = ?5";

// Makes `directory` and its missing parents, each private to the user.
int makeDirectories(const std::string& directory) {
  for (std::size_t slash = directory.find('/', 1);; slash = directory.find('/', slash + 1)) {
    const std::string prefix = directory.substr(0, slash);
    if (!prefix.empty() && ::mkdir(prefix.c_str(), 0700) != 0 && errno != EEXIST) return errno;
    if (slash == std::string::npos) break;
  }
  struct stat st;
  if (::stat(directory.c_str(), &st) != 0) return errno;
  return S_ISDIR(st.st_mode) ? 0 : ENOTDIR;
}

std::uint64_t fileSize(const std::string& path) {
  struct stat st;
  return ::stat(path.c_str(), &st) == 0 ? static_cast<std::uint64_t>(st.st_size) : 0;
}

}  // namespace

struct TileCache::Database {
  sqlite3* db = nullptr;
  std::string path;
  SqliteStatement findAndTouch;
  SqliteStatement store;
  SqliteStatement revalidate;
  SqliteStatement read;

  // The statements are finalized after this body, which close_v2 waits for.
  ~Database() { sqlite3_close_v2(db); }

  Refusal failure(const std::string& doing) const {
    return Refusal{"the tile cache " + path + ": " + doing + ": " + sqlite3_errmsg(db), sqlite3_system_errno(db)};
  }

  // Moves the log into the database and cuts both files back to what they
  // hold. A checkpoint that another run's reading holds up is only left for
  // later; nothing is lost by it.
  void giveSpaceBack() { exec("PRAGMA wal_checkpoint(TRUNCATE)"); }

  bool exec(const char* sql) { return sqlite3_exec(db, sql, nullptr, nullptr, nullptr) == SQLITE_OK; }

  std::int64_t pragma(const char* sql) {
    SqliteStatement statement(db, sql);
    return statement.ok() && statement.step() == SQLITE_ROW ? statement.integer(0) : -1;
  }

  SqliteStatement& keyed(SqliteStatement& statement, const std::string& server, const TileAddress& tile) {
    return statement.reset()
        .bind(1, server)
        .bind(2, tile.layer)
        .bind(3, std::int64_t{tile.z})
        .bind(4, tile.x)
        .bind(5, tile.y);
  }

  Result<> stepToEnd(SqliteStatement& statement, const char* doing) {
    const int code = statement.step();
    statement.reset();
    if (code != SQLITE_DONE) return failure(doing);
    return DONE;
  }
};

Result<TileCache> TileCache::open(const std::string& directory) {
  if (int error = makeDirectories(directory); error != 0) {
    return Refusal{"the tile cache directory " + directory + " cannot be made: " + std::strerror(error), error};
  }
  auto database = std::make_unique<Database>();
  database->path = directory + "/" + FILE_NAME;
  Database& d = *database;
  const int flags = SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_NOMUTEX;
  if (sqlite3_open_v2(d.path.c_str(), &d.db, flags, nullptr) != SQLITE_OK) return d.failure("cannot be opened");
  sqlite3_busy_timeout(d.db, BUSY_TIMEOUT_MS);
  sqlite3_extended_result_codes(d.db, 1);

  // What the file is, read in one statement so that it sees one moment:
  // another run may be making the cache right now.
  SqliteStatement identity(d.db,
                           "SELECT (SELECT application_id FROM pragma_application_id), "
                           "(SELECT user_version FROM pragma_user_version), (SELECT count(*) FROM sqlite_schema)");
  if (!identity.ok() || identity.step() != SQLITE_ROW) return d.failure("cannot be read");
  const std::int64_t id = identity.integer(0);
  const std::int64_t version = identity.integer(1);
  const bool empty = identity.integer(2) == 0;
  identity = {};
  if (id != APPLICATION_ID && !(id == 0 && empty)) {
    return Refusal{"the tile cache " + d.path + " is another program's database"};
  }
  if (version > SCHEMA_VERSION) return Refusal{"the tile cache " + d.path + " was made by a newer tilekml"};
  // Space freed by removed tiles goes back to the file system; this holds
  // only when set before the first table, so a new file gets it.
  if (!d.exec("PRAGMA auto_vacuum = INCREMENTAL")) return d.failure("cannot be set up");
  SqliteStatement walMode(d.db, "PRAGMA journal_mode = WAL");
  if (!walMode.ok() || walMode.step() != SQLITE_ROW || walMode.text(0) != "wal") {
    return d.failure("cannot be put in write-ahead mode");
  }
  walMode = {};
  // In WAL mode a commit that is not synced may be lost by a power failure
  // but never tears the database; a cached tile is worth no more.
  if (!d.exec("PRAGMA synchronous = NORMAL") || !d.exec(LOG_LIMIT)) return d.failure("cannot be set up");

  if (version != SCHEMA_VERSION) {
    // Another run may be making it at the same moment: the transaction
    // waits for it, and IF NOT EXISTS leaves its work as it is.
    const std::string create = std::string("BEGIN IMMEDIATE;") + SCHEMA +
                               "PRAGMA application_id = " + std::to_string(APPLICATION_ID) +
                               "; PRAGMA user_version = " + std::to_string(SCHEMA_VERSION) + "; COMMIT;";
    if (!d.exec(create.c_str())) {
      Refusal refusal = d.failure("cannot be set up");
      d.exec("ROLLBACK");
      return refusal;
    }
  }

  d.findAndTouch = SqliteStatement(d.db, std::string("UPDATE tiles SET last_used = ?6 WHERE ") + KEY +
                                             " RETURNING missing, etag, last_modified, fetched, max_age, size");
  d.store = SqliteStatement(d.db,
                            "INSERT OR REPLACE INTO tiles (server, layer, z, x, y, missing, etag, last_modified, "
                            "fetched, max_age, last_used, size, data) "
                            "VALUES (?1, ?2, ?3, ?4, ?5, ?6, ?7, ?8, ?9, ?10, ?9, ?11, ?12)");
  d.revalidate =
      SqliteStatement(d.db, std::string("UPDATE tiles SET etag = coalesce(nullif(?6, ''), etag), ") +
                                "last_modified = coalesce(nullif(?7, ''), last_modified), fetched = ?8, max_age = ?9, "
                                "last_used = ?8 WHERE " +
                                KEY + " AND missing = 0");
  d.read = SqliteStatement(d.db, std::string("SELECT size, data FROM tiles WHERE ") + KEY + " AND missing = 0");
  if (!d.findAndTouch.ok() || !d.store.ok() || !d.revalidate.ok() || !d.read.ok()) {
    return d.failure("is not a tile cache this tilekml can read");
  }
  return TileCache(std::move(database));
}

TileCache::TileCache(std::unique_ptr<Database> database) : database_(std::move(database)) {}
TileCache::TileCache(TileCache&&) noexcept = default;
TileCache& TileCache::operator=(TileCache&&) noexcept = default;
TileCache::~TileCache() = default;

const std::string& TileCache::path() const { return database_->path; }

Result<std::vector<std::optional<CacheEntry>>> TileCache::lookUp(const std::string& server,
                                                                 std::span<const TileAddress> tiles, std::int64_t now) {
  Database& d = *database_;
  if (!d.exec("BEGIN IMMEDIATE")) return d.failure("cannot be read");
  std::vector<std::optional<CacheEntry>> entries;
  entries.reserve(tiles.size());
  for (const TileAddress& tile : tiles) {
    SqliteStatement& find = d.keyed(d.findAndTouch, server, tile).bind(6, now);
    int code = find.step();
    if (code == SQLITE_ROW) {
      CacheEntry entry;
      entry.missing = find.integer(0) != 0;
      entry.validators = {find.text(1), find.text(2)};
      entry.fetched = find.integer(3);
      entry.maxAge = find.integer(4);
      entry.size = static_cast<std::uint64_t>(find.integer(5));
      entries.emplace_back(std::move(entry));
      code = find.step();
    } else {
      entries.emplace_back();
    }
    find.reset();
    if (code != SQLITE_DONE) {
      Refusal refusal = d.failure("cannot be read");
      d.exec("ROLLBACK");
      return refusal;
    }
  }
  if (!d.exec("COMMIT")) {
    Refusal refusal = d.failure("cannot be read");
    d.exec("ROLLBACK");
    return refusal;
  }
  return entries;
}

Result<> TileCache::storeTile(const std::string& server, const TileAddress& tile, std::string_view bytes,
                              const Validators& validators, std::int64_t fetched, std::int64_t maxAge) {
  Database& d = *database_;
  d.keyed(d.store, server, tile)
      .bind(6, std::int64_t{0})
      .bind(7, validators.etag)
      .bind(8, validators.lastModified)
      .bind(9, fetched)
      .bind(10, maxAge)
      .bind(11, static_cast<std::int64_t>(bytes.size()))
      .bindBlob(12, bytes);
  return d.stepToEnd(d.store, "a tile cannot be stored");
}

Result<bool> TileCache::storeRevalidated(const std::string& server, const TileAddress& tile,
                                         const Validators& validators, std::int64_t fetched, std::int64_t maxAge) {
  Database& d = *database_;
  d.keyed(d.revalidate, server, tile)
      .bind(6, validators.etag)
      .bind(7, validators.lastModified)
      .bind(8, fetched)
      .bind(9, maxAge);
  if (auto stored = d.stepToEnd(d.revalidate, "a tile cannot be stored"); !stored.ok()) return stored.refusal();
  return sqlite3_changes(d.db) > 0;
}

Result<> TileCache::storeMissing(const std::string& server, const TileAddress& tile, std::int64_t fetched) {
  Database& d = *database_;
  d.keyed(d.store, server, tile)
      .bind(6, std::int64_t{1})
      .bind(7, std::string_view())
      .bind(8, std::string_view())
      .bind(9, fetched)
      .bind(10, MISSING_REMEMBERED_SECONDS)
      .bind(11, std::int64_t{0})
      .bindBlob(12, std::string_view());
  return d.stepToEnd(d.store, "a tile cannot be stored");
}

Result<std::optional<std::string>> TileCache::readTile(const std::string& server, const TileAddress& tile) {
  Database& d = *database_;
  SqliteStatement& read = d.keyed(d.read, server, tile);
  const int code = read.step();
  std::optional<std::string> bytes;
  if (code == SQLITE_ROW) {
    const std::string_view data = read.bytes(1);
    // The length kept beside the bytes: a row that disagrees is never
    // passed on as a tile.
    if (static_cast<std::int64_t>(data.size()) == read.integer(0)) bytes.emplace(data);
  }
  read.reset();
  if (code != SQLITE_ROW && code != SQLITE_DONE) return d.failure("a tile cannot be read");
  return bytes;
}

Result<CacheInfo> TileCache::info() {
  Database& d = *database_;
  CacheInfo info;
  info.path = d.path;
  SqliteStatement layers(d.db,
                         "SELECT server, layer, sum(missing = 0), sum(missing), sum(size) FROM tiles "
                         "GROUP BY server, layer ORDER BY server, layer");
  if (!layers.ok()) return d.failure("cannot be read");
  int code;
  while ((code = layers.step()) == SQLITE_ROW) {
    info.layers.push_back({layers.text(0), layers.text(1), static_cast<std::uint64_t>(layers.integer(2)),
                           static_cast<std::uint64_t>(layers.integer(3)),
                           static_cast<std::uint64_t>(layers.integer(4))});
  }
  if (code != SQLITE_DONE) return d.failure("cannot be read");
  info.fileBytes = fileSize(d.path) + fileSize(d.path + "-wal");
  return info;
}

Result<> TileCache::clear() {
  Database& d = *database_;
  if (!d.exec("DELETE FROM tiles") || !d.exec("PRAGMA incremental_vacuum")) return d.failure("cannot be cleared");
  d.giveSpaceBack();
  return DONE;
}

Result<std::uint64_t> TileCache::trim(std::uint64_t maxBytes) {
  Database& d = *database_;
  const auto fail = [&d] {
    Refusal refusal = d.failure("cannot be trimmed");
    d.exec("ROLLBACK");
    return refusal;
  };
  if (!d.exec("BEGIN IMMEDIATE")) return d.failure("cannot be trimmed");
  const std::int64_t total = d.pragma("SELECT coalesce(sum(size), 0) FROM tiles");
  if (total < 0) return fail();
  std::uint64_t kept = static_cast<std::uint64_t>(total);
  std::vector<std::int64_t> evicted;
  if (kept > maxBytes) {
    SqliteStatement oldest(d.db, "SELECT rowid, size FROM tiles ORDER BY last_used, rowid");
    if (!oldest.ok()) return fail();
    while (kept > maxBytes && oldest.step() == SQLITE_ROW) {
      evicted.push_back(oldest.integer(0));
      kept -= static_cast<std::uint64_t>(oldest.integer(1));
    }
    if (kept > maxBytes) return fail();
  }
  SqliteStatement remove(d.db, "DELETE FROM tiles WHERE rowid = ?1");
  if (!remove.ok()) return fail();
  for (std::int64_t row : evicted) {
    remove.reset().bind(1, row);
    if (remove.step() != SQLITE_DONE) return fail();
  }
  remove = {};
  if (!d.exec("COMMIT")) return fail();
  if (!evicted.empty() && d.exec("PRAGMA incremental_vacuum")) d.giveSpaceBack();
  return static_cast<std::uint64_t>(total) - kept;
}

}  // namespace tilekml::fetch
