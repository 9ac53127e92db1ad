// The tile cache: what it keeps and gives back, what it refuses to open,
// its size cap, and a writer killed in the middle of a write.
#include <gtest/gtest.h>

#include <signal.h>
#include <sqlite3.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <random>

#include "fetch/fetch_limits.h"
#include "fetch/tile_cache.h"
#include "fetch_fixture.h"
#include "support/binary_run.h"

namespace tilekml::fetch {
namespace {

using tilekml::testing::readFile;
using tilekml::testing::TempDir;
using tilekml::testing::writeFile;

const std::string SERVER = "https://tiles.example";

TileAddress tile(std::int64_t x, std::int64_t y = 100, const std::string& layer = "std") {
  return {layer, 16, x, y, "png"};
}

TileCache openCache(const std::string& directory) {
  auto cache = TileCache::open(directory);
  if (!cache.ok()) throw std::runtime_error(cache.refusal().message);
  return std::move(cache).value();
}

std::optional<std::string> bytesOf(TileCache& cache, const TileAddress& address, const std::string& server = SERVER) {
  auto bytes = cache.readTile(server, address);
  if (!bytes.ok()) throw std::runtime_error(bytes.refusal().message);
  return bytes.value();
}

std::optional<CacheEntry> entryOf(TileCache& cache, const TileAddress& address, std::int64_t now) {
  const TileAddress tiles[] = {address};
  auto entries = cache.lookUp(SERVER, tiles, now);
  if (!entries.ok()) throw std::runtime_error(entries.refusal().message);
  return entries.value()[0];
}

// Bytes that show any cut or mix-up: every tile's differ in length and
// content, and hold zero bytes.
std::string tileBytes(int i, std::size_t base = 1000) {
  std::string bytes(base + static_cast<std::size_t>(i) * 131, '\0');
  for (std::size_t k = 0; k < bytes.size(); ++k)
    bytes[k] = static_cast<char>((k * 7 + static_cast<std::size_t>(i)) % 251);
  return bytes;
}

void ok(const Result<>& result) {
  if (!result.ok()) throw std::runtime_error(result.refusal().message);
}

TEST(TileCache, KeepsBytesAndValidatorsPerServerLayerAndTile) {
  TempDir dir;
  TileCache cache = openCache(dir.file("cache"));
  ok(cache.storeTile(SERVER, tile(1), tileBytes(1), {"\"e1\"", "Wed, 01 Jan 2025 00:00:00 GMT"}, 1000, 600));
  ok(cache.storeTile(SERVER, tile(1, 100, "pale"), tileBytes(2), {}, 1000, 600));
  ok(cache.storeTile("http://127.0.0.1:8080", tile(1), tileBytes(3), {}, 1000, 600));
  ok(cache.storeTile(SERVER, tile(1, 101), tileBytes(4), {}, 1000, 600));

  EXPECT_EQ(bytesOf(cache, tile(1)), tileBytes(1));
  EXPECT_EQ(bytesOf(cache, tile(1, 100, "pale")), tileBytes(2));
  EXPECT_EQ(bytesOf(cache, tile(1), "http://127.0.0.1:8080"), tileBytes(3));
  EXPECT_EQ(bytesOf(cache, tile(1, 101)), tileBytes(4));
  EXPECT_EQ(bytesOf(cache, tile(2)), std::nullopt);

  const auto entry = entryOf(cache, tile(1), 1500);
  ASSERT_TRUE(entry);
  EXPECT_FALSE(entry->missing);
  EXPECT_EQ(entry->validators.etag, "\"e1\"");
  EXPECT_EQ(entry->validators.lastModified, "Wed, 01 Jan 2025 00:00:00 GMT");
  EXPECT_EQ(entry->fetched, 1000);
  EXPECT_EQ(entry->maxAge, 600);
  EXPECT_EQ(entry->size, tileBytes(1).size());
  EXPECT_FALSE(entryOf(cache, tile(2), 1500));

  // A new fetch replaces the tile whole.
  ok(cache.storeTile(SERVER, tile(1), "new", {"\"e2\"", ""}, 2000, 60));
  EXPECT_EQ(bytesOf(cache, tile(1)), "new");
  EXPECT_EQ(entryOf(cache, tile(1), 2000)->validators.etag, "\"e2\"");

  // Another handle, as the next run opens it, finds the same.
  TileCache again = openCache(dir.file("cache"));
  EXPECT_EQ(bytesOf(again, tile(1, 101)), tileBytes(4));
}

TEST(TileCache, FreshForMaxAgeSecondsAfterTheFetch) {
  CacheEntry entry;
  entry.fetched = 1000;
  entry.maxAge = 600;
  EXPECT_TRUE(entry.freshAt(1000));
  EXPECT_TRUE(entry.freshAt(1599));
  EXPECT_FALSE(entry.freshAt(1600));
  entry.maxAge = 0;
  EXPECT_FALSE(entry.freshAt(1000));
}

TEST(TileCache, RemembersMissingTilesForADayWithoutBytes) {
  TempDir dir;
  TileCache cache = openCache(dir.path());
  ok(cache.storeTile(SERVER, tile(1), tileBytes(1), {"\"e1\"", ""}, 1000, 600));
  ok(cache.storeMissing(SERVER, tile(1), 5000));
  const auto entry = entryOf(cache, tile(1), 5000);
  ASSERT_TRUE(entry);
  EXPECT_TRUE(entry->missing);
  EXPECT_EQ(entry->size, 0u);
  EXPECT_TRUE(entry->validators.etag.empty());
  EXPECT_TRUE(entry->freshAt(5000 + MISSING_REMEMBERED_SECONDS - 1));
  EXPECT_FALSE(entry->freshAt(5000 + MISSING_REMEMBERED_SECONDS));
  EXPECT_EQ(bytesOf(cache, tile(1)), std::nullopt);
  // The tile appears on the server later.
  ok(cache.storeTile(SERVER, tile(1), tileBytes(5), {}, 9000, 600));
  EXPECT_EQ(bytesOf(cache, tile(1)), tileBytes(5));
  EXPECT_FALSE(entryOf(cache, tile(1), 9000)->missing);
}

TEST(TileCache, RevalidationKeepsTheBytesAndRenewsTheirFreshness) {
  TempDir dir;
  TileCache cache = openCache(dir.path());
  ok(cache.storeTile(SERVER, tile(1), tileBytes(1), {"\"e1\"", "Wed, 01 Jan 2025 00:00:00 GMT"}, 1000, 600));

  // A 304 that repeats no validators keeps the old ones.
  auto kept = cache.storeRevalidated(SERVER, tile(1), {}, 3000, 60);
  ASSERT_TRUE(kept.ok());
  EXPECT_TRUE(kept.value());
  auto entry = entryOf(cache, tile(1), 3000);
  EXPECT_EQ(entry->fetched, 3000);
  EXPECT_EQ(entry->maxAge, 60);
  EXPECT_EQ(entry->validators.etag, "\"e1\"");
  EXPECT_EQ(entry->validators.lastModified, "Wed, 01 Jan 2025 00:00:00 GMT");
  EXPECT_EQ(bytesOf(cache, tile(1)), tileBytes(1));

  // One that sends a new ETag gives it.
  ASSERT_TRUE(cache.storeRevalidated(SERVER, tile(1), {"\"e9\"", ""}, 4000, 60).ok());
  entry = entryOf(cache, tile(1), 4000);
  EXPECT_EQ(entry->validators.etag, "\"e9\"");
  EXPECT_EQ(entry->validators.lastModified, "Wed, 01 Jan 2025 00:00:00 GMT");

  // Neither a tile never kept nor a remembered 404 has bytes to keep.
  kept = cache.storeRevalidated(SERVER, tile(2), {}, 4000, 60);
  ASSERT_TRUE(kept.ok());
  EXPECT_FALSE(kept.value());
  ok(cache.storeMissing(SERVER, tile(3), 4000));
  kept = cache.storeRevalidated(SERVER, tile(3), {}, 4000, 60);
  EXPECT_FALSE(kept.value());
  EXPECT_TRUE(entryOf(cache, tile(3), 4000)->missing);
}

TEST(TileCache, InfoCountsTilesAndBytesPerServerAndLayer) {
  TempDir dir;
  TileCache cache = openCache(dir.path());
  ok(cache.storeTile(SERVER, tile(1), tileBytes(0), {}, 1, 60));
  ok(cache.storeTile(SERVER, tile(2), tileBytes(1), {}, 1, 60));
  ok(cache.storeMissing(SERVER, tile(3), 1));
  ok(cache.storeTile(SERVER, tile(1, 100, "pale"), tileBytes(2), {}, 1, 60));
  ok(cache.storeTile("http://a.example", tile(1), tileBytes(3), {}, 1, 60));

  auto info = cache.info();
  ASSERT_TRUE(info.ok()) << info.refusal().message;
  EXPECT_EQ(info.value().path, dir.file("tiles.sqlite"));
  EXPECT_GT(info.value().fileBytes, tileBytes(3).size());
  ASSERT_EQ(info.value().layers.size(), 3u);
  const auto& layers = info.value().layers;
  EXPECT_EQ(layers[0].server, "http://a.example");
  EXPECT_EQ(layers[0].tiles, 1u);
  EXPECT_EQ(layers[0].bytes, tileBytes(3).size());
  EXPECT_EQ(layers[1].layer, "pale");
  EXPECT_EQ(layers[2].layer, "std");
  EXPECT_EQ(layers[2].tiles, 2u);
  EXPECT_EQ(layers[2].missing, 1u);
  EXPECT_EQ(layers[2].bytes, tileBytes(0).size() + tileBytes(1).size());

  ok(cache.clear());
  info = cache.info();
  EXPECT_TRUE(info.value().layers.empty());
  EXPECT_EQ(bytesOf(cache, tile(1)), std::nullopt);
}

TEST(TileCache, ClearAndTrimGiveTheSpaceBack) {
  TempDir dir;
  TileCache cache = openCache(dir.path());
  for (int i = 0; i < 40; ++i) ok(cache.storeTile(SERVER, tile(i), tileBytes(i, 50000), {}, 1, 60));
  const std::uint64_t full = cache.info().value().fileBytes;
  ASSERT_GT(full, 40u * 50000);
  ASSERT_TRUE(cache.trim(10 * 50000).ok());
  EXPECT_LT(cache.info().value().fileBytes, full / 2);
  ok(cache.clear());
  EXPECT_LT(cache.info().value().fileBytes, 100000u);
}

TEST(TileCache, TrimEvictsTheTilesUsedLeastRecently) {
  TempDir dir;
  TileCache cache = openCache(dir.path());
  // Tiles 0..4 of 1000 bytes, stored at times 10..14.
  for (int i = 0; i < 5; ++i) ok(cache.storeTile(SERVER, tile(i), std::string(1000, 'a'), {}, 10 + i, 60));
  // A run uses tiles 0 and 1 again at 20: they become the newest.
  const TileAddress used[] = {tile(0), tile(1)};
  ASSERT_TRUE(cache.lookUp(SERVER, used, 20).ok());

  auto removed = cache.trim(5000);  // already within the cap
  ASSERT_TRUE(removed.ok());
  EXPECT_EQ(removed.value(), 0u);

  removed = cache.trim(2500);  // two tiles fit, and the half of one does not count
  ASSERT_TRUE(removed.ok());
  EXPECT_EQ(removed.value(), 3000u);
  for (int i = 0; i < 5; ++i) EXPECT_EQ(bytesOf(cache, tile(i)).has_value(), i <= 1) << i;

  EXPECT_EQ(cache.trim(0).value(), 2000u);
  EXPECT_EQ(bytesOf(cache, tile(0)), std::nullopt);
}

TEST(TileCache, MakesItsDirectoryPrivateToTheUser) {
  TempDir dir;
  const std::string directory = dir.file("home/.cache/tilekml");
  ASSERT_TRUE(TileCache::open(directory).ok());
  for (const std::string& path : {dir.file("home"), dir.file("home/.cache"), directory}) {
    struct stat st;
    ASSERT_EQ(::stat(path.c_str(), &st), 0) << path;
    EXPECT_EQ(st.st_mode & 0777, 0700u) << path;
  }
}

TEST(TileCache, RefusesWhatIsNotATileCacheAndLeavesItAlone) {
  struct Case {
    const char* name;
    std::function<void(const std::string& directory)> make;
    const char* reasonHolds;
  };
  const auto sqliteFile = [](const std::string& path, const char* sql) {
    sqlite3* db = nullptr;
    sqlite3_open(path.c_str(), &db);
    sqlite3_exec(db, sql, nullptr, nullptr, nullptr);
    sqlite3_close(db);
  };
  const Case cases[] = {
      {"a plain file in place of the directory", [](const std::string& d) { writeFile(d + "-file", "x"); },
       "cannot be made"},
      {"a file that is no database",
       [](const std::string& d) {
         ::mkdir(d.c_str(), 0700);
         writeFile(d + "/tiles.sqlite", std::string(8192, 'z'));
       },
       "tiles.sqlite"},
      {"another program's database",
       [&](const std::string& d) {
         ::mkdir(d.c_str(), 0700);
         sqliteFile(d + "/tiles.sqlite", "CREATE TABLE notes (text TEXT); INSERT INTO notes VALUES ('mine');");
       },
       "another program"},
      {"a cache of a newer tilekml",
       [&](const std::string& d) {
         ::mkdir(d.c_str(), 0700);
         sqliteFile(d + "/tiles.sqlite",
                    "CREATE TABLE tiles (a); PRAGMA application_id = 1414221132; PRAGMA user_version = 2;");
       },
       "newer"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TempDir dir;
    std::string directory = dir.file("cache");
    c.make(directory);
    if (std::string(c.name).starts_with("a plain file")) directory += "-file";
    const std::string database = directory + "/tiles.sqlite";
    const std::string before = tilekml::testing::fileExists(database) ? readFile(database) : "";
    auto cache = TileCache::open(directory);
    ASSERT_FALSE(cache.ok());
    EXPECT_NE(cache.refusal().message.find(c.reasonHolds), std::string::npos) << cache.refusal().message;
    if (!before.empty()) {
      EXPECT_TRUE(readFile(database) == before) << "the file was changed";
    }
  }
}

// A child writes tiles into the cache one after another and says after
// each commit; the parent kills it with SIGKILL at a random point, most
// likely in the middle of the next write. Every tile a later reader gets
// must be whole and the tile it asked for.
TEST(TileCache, AWriterKilledAtAnyMomentLeavesNoTornTile) {
  constexpr int TILES = 400;
  std::mt19937 random(20250101);
  for (int round = 0; round < 6; ++round) {
    TempDir dir;
    const int killAfter = round == 0 ? 0 : static_cast<int>(random() % 40);
    int ready[2];
    ASSERT_EQ(::pipe(ready), 0);
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
      ::close(ready[0]);
      auto cache = TileCache::open(dir.path());
      if (!cache.ok()) ::_exit(2);
      if (::write(ready[1], "o", 1) != 1) ::_exit(3);
      for (int i = 0; i < TILES; ++i) {
        if (!cache.value().storeTile(SERVER, tile(i), tileBytes(i, 200000), {}, 1, 60).ok()) ::_exit(4);
        if (::write(ready[1], "t", 1) != 1) ::_exit(5);
      }
      ::_exit(0);
    }
    ::close(ready[1]);
    int stored = -1;
    char mark;
    while (stored < killAfter && ::read(ready[0], &mark, 1) == 1) ++stored;
    ::kill(child, SIGKILL);
    int status = 0;
    ::waitpid(child, &status, 0);
    ::close(ready[0]);
    ASSERT_EQ(stored, killAfter) << "the writer ended early, status " << status;

    TileCache cache = openCache(dir.path());
    int whole = 0;
    for (int i = 0; i < TILES; ++i) {
      const auto bytes = bytesOf(cache, tile(i));
      if (!bytes) continue;
      ASSERT_TRUE(*bytes == tileBytes(i, 200000)) << "tile " << i << " is torn after a kill at " << killAfter;
      ++whole;
    }
    // Every commit the writer reported survived, and it was killed before
    // its end.
    EXPECT_GE(whole, killAfter);
    EXPECT_LT(whole, TILES);
    EXPECT_EQ(integrityOf(dir.file("tiles.sqlite")), "ok");
  }
}

}  // namespace
}  // namespace tilekml::fetch
