// What the fetcher's tests share: a loopback tile server, a cache in a
// fresh directory, options with short times, and plans of tiles.
#pragma once

#include <gtest/gtest.h>
#include <sqlite3.h>

#include <cstdlib>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "fetch/tile_fetcher.h"
#include "support/binary_run.h"
#include "support/loopback_tile_server.h"
#include "support/tile_image_codec.h"

namespace tilekml::fetch {

// Every time a fetch waits is a hundredth of the real one: a stall is given
// up after a second (libcurl's least), a pause takes 10 or 20 ms.
inline constexpr double TEST_TIME_SCALE = 0.01;

// A plan of `columns` x `rows` tiles of a layer at zoom 16.
inline std::vector<TileAddress> tileBlock(int columns, int rows, const std::string& layer = "std",
                                          const std::string& extension = "png") {
  std::vector<TileAddress> tiles;
  for (int row = 0; row < rows; ++row) {
    for (int column = 0; column < columns; ++column)
      tiles.push_back({layer, 16, 58200 + column, 25800 + row, extension});
  }
  return tiles;
}

// What SQLite's own check says of the cache file at `path`: "ok" for a
// whole one.
inline std::string integrityOf(const std::string& path) {
  sqlite3* db = nullptr;
  std::string verdict = "cannot be opened";
  if (sqlite3_open(path.c_str(), &db) == SQLITE_OK) {
    sqlite3_stmt* check = nullptr;
    verdict = "no answer";
    if (sqlite3_prepare_v2(db, "PRAGMA integrity_check", -1, &check, nullptr) == SQLITE_OK &&
        sqlite3_step(check) == SQLITE_ROW) {
      verdict = reinterpret_cast<const char*>(sqlite3_column_text(check, 0));
    }
    sqlite3_finalize(check);
  }
  sqlite3_close(db);
  return verdict;
}

// Sets an environment variable for one test and puts the old value back.
class ScopedVariable {
 public:
  ScopedVariable(const char* name, const char* value) : name_(name) {
    if (const char* old = std::getenv(name)) old_ = old;
    if (value != nullptr) {
      ::setenv(name, value, 1);
    } else {
      ::unsetenv(name);
    }
  }
  ~ScopedVariable() {
    if (old_) {
      ::setenv(name_, old_->c_str(), 1);
    } else {
      ::unsetenv(name_);
    }
  }
  ScopedVariable(const ScopedVariable&) = delete;
  ScopedVariable& operator=(const ScopedVariable&) = delete;

 private:
  const char* name_;
  std::optional<std::string> old_;
};

// A server with this latency per answer and Cache-Control ("" for none).
inline testing::LoopbackTileServer::Options serving(std::chrono::milliseconds latency,
                                                    const std::string& cacheControl = "") {
  testing::LoopbackTileServer::Options options;
  options.latency = latency;
  options.cacheControl = cacheControl;
  return options;
}

class FetchTest : public ::testing::Test {
 protected:
  void SetUp() override { startServer({}); }

  void startServer(testing::LoopbackTileServer::Options options) {
    server_.reset();
    server_ = std::make_unique<testing::LoopbackTileServer>(std::move(options));
    options_.server = server_->origin();
  }

  testing::LoopbackTileServer& server() { return *server_; }

  TileCache& cache() {
    if (!cache_) {
      auto opened = TileCache::open(dir_.file("cache"));
      if (!opened.ok()) throw std::runtime_error(opened.refusal().message);
      cache_.emplace(std::move(opened).value());
    }
    return *cache_;
  }

  FetchReport fetch(const std::vector<TileAddress>& tiles) {
    auto report = fetchTiles(tiles, cache(), options_);
    if (!report.ok()) throw std::runtime_error(report.refusal().message);
    return std::move(report).value();
  }

  std::optional<std::string> cached(const TileAddress& tile) {
    auto bytes = cache().readTile(options_.server, tile);
    if (!bytes.ok()) throw std::runtime_error(bytes.refusal().message);
    return bytes.value();
  }

  // The fetch's wall clock, moved by the test.
  std::int64_t now_ = 1'750'000'000;
  FetchOptions options_{
      .server = {},
      .version = "9.8.7",
      .connections = DEFAULT_CONNECTIONS,
      .refresh = false,
      .timeScale = TEST_TIME_SCALE,
      .check = [](std::string_view body, const TileAddress& tile) { return testing::decodesAs(body, tile.extension); },
      .progress = {},
      .clock = {},
      .now = [this] { return now_; },
      .stopRequested = {},
  };
  testing::TempDir dir_;
  // Requests to the loopback server never go through a proxy the machine
  // may name.
  ScopedVariable noProxy_{"no_proxy", "127.0.0.1"};
  ScopedVariable noProxyUpper_{"NO_PROXY", "127.0.0.1"};

 private:
  std::unique_ptr<testing::LoopbackTileServer> server_;
  std::optional<TileCache> cache_;
};

}  // namespace tilekml::fetch
