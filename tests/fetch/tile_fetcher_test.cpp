// The fetcher against the loopback tile server: each tile asked for once,
// the connection cap, the cache's freshness and conditional requests, the
// faults it retries and those it reports, and the progress it gives.
#include <gtest/gtest.h>

#include <algorithm>
#include <set>

#include "fetch/fetch_limits.h"
#include "fetch_fixture.h"

namespace tilekml::fetch {
namespace {

using namespace std::chrono_literals;
using testing::ServerCounters;
using testing::TileFault;

constexpr const char* LAST_MODIFIED = "Wed, 01 Jan 2025 00:00:00 GMT";

std::size_t countState(const FetchReport& report, TileState state) {
  return static_cast<std::size_t>(
      std::count_if(report.tiles.begin(), report.tiles.end(), [&](const TileOutcome& t) { return t.state == state; }));
}

TEST_F(FetchTest, AsksForEveryTileOnceWithinTheConnectionCapOnKeptConnections) {
  for (int connections : {1, 2, 4}) {
    SCOPED_TRACE(std::to_string(connections) + " connections");
    startServer(serving(5ms));
    options_.connections = connections;
    // PNG and JPEG layers alike.
    std::vector<TileAddress> tiles = tileBlock(6, 3);
    for (const TileAddress& tile : tileBlock(3, 2, "seamlessphoto", "jpg")) tiles.push_back(tile);

    const FetchReport report = fetch(tiles);

    EXPECT_EQ(report.summary.fetched, tiles.size());
    EXPECT_EQ(countState(report, TileState::FETCHED), tiles.size());
    const ServerCounters counters = server().counters();
    EXPECT_EQ(counters.requests, static_cast<int>(tiles.size()));
    EXPECT_LE(counters.maxInFlight, connections);
    if (connections > 1) {
      EXPECT_GE(counters.maxInFlight, 2) << "the transfers never overlapped";
    }
    EXPECT_LE(counters.connections, connections) << "connections were not kept alive";
    std::uint64_t bytes = 0;
    for (const TileAddress& tile : tiles) {
      EXPECT_EQ(server().requestsFor(tilePath(tile)), 1) << tilePath(tile);
      const std::string sent = server().tileBytes(tilePath(tile));
      EXPECT_TRUE(cached(tile) == sent) << tilePath(tile) << " is not in the cache as sent";
      bytes += sent.size();
    }
    EXPECT_EQ(report.summary.bytes, bytes);
    for (const auto& request : server().requests()) {
      EXPECT_EQ(request.headers.at("user-agent"), "tilekml/9.8.7");
      EXPECT_EQ(request.headers.count("if-none-match"), 0u);
    }
    for (const TileOutcome& outcome : report.tiles) EXPECT_EQ(outcome.fetched, now_);
    // The next round asks the next server into a fresh cache.
    ASSERT_TRUE(cache().clear().ok());
  }
}

TEST_F(FetchTest, FreshTilesAreNotAskedForAgain) {
  const auto tiles = tileBlock(4, 3);
  fetch(tiles);
  const std::int64_t firstFetch = now_;
  now_ += 3600;
  server().resetCounters();

  const FetchReport again = fetch(tiles);

  EXPECT_EQ(server().counters().requests, 0);
  EXPECT_EQ(again.summary.fromCache, tiles.size());
  for (const TileOutcome& outcome : again.tiles) {
    EXPECT_EQ(outcome.state, TileState::FROM_CACHE);
    EXPECT_EQ(outcome.fetched, firstFetch);
  }
}

TEST_F(FetchTest, RefreshAsksConditionallyAndA304KeepsTheCachedBytes) {
  const auto tiles = tileBlock(4, 3);
  fetch(tiles);
  server().resetCounters();
  options_.refresh = true;
  now_ += 60;

  const FetchReport refreshed = fetch(tiles);

  const ServerCounters counters = server().counters();
  EXPECT_EQ(counters.requests, static_cast<int>(tiles.size()));
  EXPECT_EQ(counters.conditional, counters.requests);
  EXPECT_EQ(counters.notModified, counters.requests);
  EXPECT_EQ(counters.bodies, 0);
  EXPECT_EQ(refreshed.summary.revalidated, tiles.size());
  for (const auto& request : server().requests()) {
    EXPECT_EQ(request.headers.at("if-none-match"), server().etagOf(request.path));
    EXPECT_EQ(request.headers.at("if-modified-since"), LAST_MODIFIED);
  }
  for (const TileAddress& tile : tiles) EXPECT_TRUE(cached(tile) == server().tileBytes(tilePath(tile)));
  for (const TileOutcome& outcome : refreshed.tiles) EXPECT_EQ(outcome.fetched, now_);
}

TEST_F(FetchTest, StaleTilesAreAskedAgainConditionallyByTheServersMaxAge) {
  struct Case {
    const char* cacheControl;  // what the server sends ("": nothing)
    std::int64_t later;        // seconds after the first fetch
    bool asked;                // asked again (conditionally)
  };
  const Case cases[] = {
      {"", DEFAULT_MAX_AGE_SECONDS - 1, false},
      {"", DEFAULT_MAX_AGE_SECONDS, true},
      {"max-age=60", 59, false},
      {"max-age=60", 60, true},
      {"public, max-age=604800", 6 * 86400, false},
      {"no-cache", 0, true},
  };
  const auto tiles = tileBlock(3, 1);
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.cacheControl) + " +" + std::to_string(c.later));
    startServer(serving(0ms, c.cacheControl));
    fetch(tiles);
    server().resetCounters();
    now_ += c.later;
    const FetchReport report = fetch(tiles);
    const ServerCounters counters = server().counters();
    EXPECT_EQ(counters.requests, c.asked ? 3 : 0);
    EXPECT_EQ(counters.conditional, counters.requests);
    EXPECT_EQ(counters.bodies, 0);
    EXPECT_EQ(countState(report, c.asked ? TileState::REVALIDATED : TileState::FROM_CACHE), 3u);
    // A 304 makes the tile fresh again for its max-age.
    if (c.asked && c.later > 0) {
      server().resetCounters();
      fetch(tiles);
      EXPECT_EQ(server().counters().requests, 0);
    }
  }
}

TEST_F(FetchTest, MissingTilesAreRememberedForADay) {
  startServer(serving(0ms, "max-age=604800"));
  const auto tiles = tileBlock(4, 2);
  server().setFault(tilePath(tiles[1]), TileFault::NOT_FOUND);
  server().setFault(tilePath(tiles[6]), TileFault::NOT_FOUND);

  const FetchReport first = fetch(tiles);
  EXPECT_EQ(first.tiles[1].state, TileState::MISSING);
  EXPECT_EQ(first.tiles[6].state, TileState::MISSING);
  EXPECT_EQ(first.summary.missing, 2u);
  EXPECT_EQ(first.summary.fetched, 6u);
  EXPECT_EQ(cached(tiles[1]), std::nullopt);
  EXPECT_EQ(server().requestsFor(tilePath(tiles[1])), 1) << "a 404 is an answer, not a failed try";

  // Within the day, even a refresh does not ask again.
  server().resetCounters();
  now_ += MISSING_REMEMBERED_SECONDS - 1;
  options_.refresh = true;
  const FetchReport second = fetch(tiles);
  EXPECT_EQ(second.tiles[1].state, TileState::MISSING);
  EXPECT_EQ(server().requestsFor(tilePath(tiles[1])), 0);
  options_.refresh = false;

  // A day later they are asked again, whole; tile 6 has appeared since.
  server().resetCounters();
  server().setFault(tilePath(tiles[6]), TileFault::NOT_FOUND, 0);
  now_ += 1;
  const FetchReport third = fetch(tiles);
  EXPECT_EQ(server().counters().requests, 2);
  EXPECT_EQ(server().counters().conditional, 0);
  EXPECT_EQ(third.tiles[1].state, TileState::MISSING);
  EXPECT_EQ(third.tiles[6].state, TileState::FETCHED);
  EXPECT_TRUE(cached(tiles[6]) == server().tileBytes(tilePath(tiles[6])));
}

TEST_F(FetchTest, TransientFaultsAreTriedAgainAndTheTileKept) {
  struct Case {
    const char* name;
    TileFault fault;
  };
  const Case cases[] = {
      {"503 once", TileFault::UNAVAILABLE}, {"429 once", TileFault::TOO_MANY},
      {"half a PNG", TileFault::TRUNCATED}, {"a dropped connection", TileFault::DROPPED},
      {"an HTML page", TileFault::HTML},    {"a stall", TileFault::STALL},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    startServer({});
    const auto tiles = tileBlock(3, 2);
    const std::string faulty = tilePath(tiles[2]);
    server().setFault(faulty, c.fault, 1);

    const FetchReport report = fetch(tiles);

    EXPECT_EQ(report.summary.fetched, tiles.size());
    EXPECT_EQ(report.summary.failed, 0u);
    EXPECT_EQ(server().requestsFor(faulty), 2);
    for (const TileAddress& tile : tiles) {
      if (tilePath(tile) != faulty) {
        EXPECT_EQ(server().requestsFor(tilePath(tile)), 1);
      }
      EXPECT_TRUE(cached(tile) == server().tileBytes(tilePath(tile))) << tilePath(tile);
    }
    ASSERT_TRUE(cache().clear().ok());
  }
}

TEST_F(FetchTest, AFaultThatStaysFailsTheTileAfterThreeTriesWithTheReason) {
  struct Case {
    TileFault fault;
    const char* reasonHolds;
  };
  const Case cases[] = {
      {TileFault::UNAVAILABLE, "the server answered 503"},    {TileFault::HTML, "not a usable tile: not a PNG"},
      {TileFault::TRUNCATED, "not a usable tile: not a PNG"}, {TileFault::DROPPED, "dropped"},
      {TileFault::STALL, "did not answer in time"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.reasonHolds);
    startServer({});
    const auto tiles = tileBlock(3, 1);
    server().setFault(tilePath(tiles[1]), c.fault, testing::ALWAYS);

    const FetchReport report = fetch(tiles);

    EXPECT_EQ(server().requestsFor(tilePath(tiles[1])), MAX_TRIES);
    EXPECT_EQ(report.tiles[1].state, TileState::FAILED);
    EXPECT_NE(report.tiles[1].reason.find(c.reasonHolds), std::string::npos) << report.tiles[1].reason;
    EXPECT_FALSE(report.tiles[1].staleCopy);
    EXPECT_EQ(report.summary.failed, 1u);
    EXPECT_EQ(report.summary.fetched, 2u);
    EXPECT_TRUE(report.summary.firstFailure.starts_with(tilePath(tiles[1]) + ": ")) << report.summary.firstFailure;
    EXPECT_EQ(cached(tiles[1]), std::nullopt);
    ASSERT_TRUE(cache().clear().ok());
  }
}

TEST_F(FetchTest, RetryAfterHoldsBackTheNextTry) {
  const auto tiles = tileBlock(1, 1);
  // 30 s at the test's scale: 0.3 s, thirty times the usual first pause.
  server().setFault(tilePath(tiles[0]), TileFault::UNAVAILABLE, 1, 30);

  const FetchReport report = fetch(tiles);

  ASSERT_EQ(report.tiles[0].state, TileState::FETCHED);
  const auto requests = server().requests();
  ASSERT_EQ(requests.size(), 2u);
  EXPECT_GE(requests[1].at - requests[0].at, 300ms);
}

TEST_F(FetchTest, AServerThatStopsAnsweringFailsTheRestAndARerunAsksOnlyForThem) {
  const auto tiles = tileBlock(5, 4);
  server().stopAnsweringAfter(8);

  const FetchReport broken = fetch(tiles);

  EXPECT_EQ(broken.summary.fetched, 8u);
  EXPECT_EQ(broken.summary.failed, tiles.size() - 8);
  // Closed before the answer or reset, as the moment falls.
  const std::string& first = broken.summary.firstFailure;
  EXPECT_TRUE(first.find("without an answer") != std::string::npos || first.find("dropped") != std::string::npos)
      << first;
  for (const TileOutcome& outcome : broken.tiles) {
    if (outcome.state == TileState::FAILED) {
      EXPECT_FALSE(outcome.reason.empty());
    }
  }
  // Only a few tiles are tried before the fetcher stops asking.
  const int requests = server().counters().requests;
  EXPECT_LE(requests, 8 + (GIVE_UP_AFTER_FAILED_TILES + options_.connections) * MAX_TRIES);

  std::set<std::string> missing;
  for (std::size_t i = 0; i < tiles.size(); ++i) {
    if (broken.tiles[i].state == TileState::FETCHED) {
      EXPECT_TRUE(cached(tiles[i]) == server().tileBytes(tilePath(tiles[i])));
    } else {
      missing.insert(tilePath(tiles[i]));
    }
  }

  server().resumeAnswering();
  server().resetCounters();
  const FetchReport rerun = fetch(tiles);
  EXPECT_EQ(rerun.summary.failed, 0u);
  EXPECT_EQ(rerun.summary.fromCache, 8u);
  EXPECT_EQ(rerun.summary.fetched, missing.size());
  std::set<std::string> asked;
  for (const auto& request : server().requests()) asked.insert(request.path);
  EXPECT_EQ(asked, missing);
  EXPECT_EQ(server().counters().requests, static_cast<int>(missing.size()));
}

TEST_F(FetchTest, AFailedRevalidationSaysTheCacheHoldsAnOlderCopy) {
  const auto tiles = tileBlock(2, 1);
  fetch(tiles);
  server().setFault(tilePath(tiles[0]), TileFault::UNAVAILABLE, testing::ALWAYS);
  options_.refresh = true;
  const FetchReport report = fetch(tiles);
  EXPECT_EQ(report.tiles[0].state, TileState::FAILED);
  EXPECT_TRUE(report.tiles[0].staleCopy);
  EXPECT_EQ(report.tiles[1].state, TileState::REVALIDATED);
  EXPECT_TRUE(cached(tiles[0]) == server().tileBytes(tilePath(tiles[0])));
}

TEST_F(FetchTest, BytesRemovedDuringARevalidationAreFetchedWhole) {
  const auto tiles = tileBlock(3, 1);
  fetch(tiles);
  server().resetCounters();
  options_.refresh = true;
  // Another run clears the cache after this one looked its tiles up, before
  // the 304s come back.
  auto other = TileCache::open(dir_.file("cache"));
  ASSERT_TRUE(other.ok());
  bool cleared = false;
  options_.progress = [&](const FetchProgress&) {
    if (!cleared) cleared = other.value().clear().ok();
  };

  const FetchReport report = fetch(tiles);

  ASSERT_TRUE(cleared);
  EXPECT_EQ(report.summary.fetched, tiles.size());
  EXPECT_EQ(server().counters().notModified, 3);
  EXPECT_EQ(server().counters().bodies, 3);
  for (const TileAddress& tile : tiles) EXPECT_TRUE(cached(tile) == server().tileBytes(tilePath(tile)));
}

TEST_F(FetchTest, ProxiesFromTheEnvironmentAreUsed) {
  // The loopback server serves requests sent to it as a proxy; the tile
  // server's name is never resolved, as the proxy is asked for it.
  ScopedVariable proxy("http_proxy", server().origin().c_str());
  ScopedVariable noProxy("no_proxy", nullptr);
  ScopedVariable noProxyUpper("NO_PROXY", nullptr);
  options_.server = "http://tiles.invalid";
  const auto tiles = tileBlock(3, 1);

  const FetchReport report = fetch(tiles);

  EXPECT_EQ(report.summary.fetched, 3u);
  EXPECT_EQ(server().counters().proxied, 3);
  for (const TileAddress& tile : tiles) EXPECT_TRUE(cached(tile) == server().tileBytes(tilePath(tile)));
}

TEST_F(FetchTest, ProgressIsThrottledAndEndsWithEveryTileDone) {
  startServer(serving(2ms));
  const auto tiles = tileBlock(6, 5);
  // The first four tiles are in the cache already.
  fetch(std::vector<TileAddress>(tiles.begin(), tiles.begin() + 4));
  // A clock that moves 40 ms each time it is read.
  ProgressThrottle::Clock::time_point clock{};
  options_.clock = [&] { return clock += 40ms; };
  std::vector<FetchProgress> shown;
  options_.progress = [&](const FetchProgress& progress) { shown.push_back(progress); };

  const FetchReport report = fetch(tiles);

  ASSERT_GE(shown.size(), 2u);
  EXPECT_EQ(shown.front().done, 4u);
  EXPECT_EQ(shown.front().settledUnasked, 4u);
  EXPECT_EQ(shown.back().done, tiles.size());
  EXPECT_EQ(shown.back().total, tiles.size());
  EXPECT_EQ(shown.back().bytes, report.summary.bytes);
  for (std::size_t i = 1; i < shown.size(); ++i) {
    EXPECT_GE(shown[i].done, shown[i - 1].done);
    if (i + 1 < shown.size()) {
      EXPECT_GE(shown[i].seconds - shown[i - 1].seconds, 0.1 - 1e-9);
    }
  }
}

TEST_F(FetchTest, RefusesPlansAndConnectionCountsOutOfRangeBeforeAsking) {
  const std::vector<TileAddress> tooMany(MAX_FETCH_TILES + 1, TileAddress{"std", 16, 1, 1, "png"});
  auto refused = fetchTiles(tooMany, cache(), options_);
  ASSERT_FALSE(refused.ok());
  EXPECT_NE(refused.refusal().message.find("20000"), std::string::npos) << refused.refusal().message;
  for (int connections : {0, 5}) {
    options_.connections = connections;
    EXPECT_FALSE(fetchTiles(tileBlock(1, 1), cache(), options_).ok()) << connections;
  }
  EXPECT_EQ(server().counters().requests, 0);
}

}  // namespace
}  // namespace tilekml::fetch
