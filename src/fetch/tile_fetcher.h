// Fetches the tiles of a plan from one tile server into the cache: a few
// transfers at a time on kept-alive connections, each tile asked for at
// most once a run unless a try fails, fresh cached tiles not asked for at
// all, stale ones asked again conditionally. What each tile came to is
// reported; what a failure means for the run is the caller's to decide.
#pragma once

#include <chrono>
#include <cstdint>
#include <functional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "fetch/fetch_limits.h"
#include "fetch/fetch_progress.h"
#include "fetch/tile_address.h"
#include "fetch/tile_cache.h"
#include "values/result.h"

namespace tilekml::fetch {

// Accepts a body as the tile it was asked for, or says why not (a PNG or
// JPEG that does not decode, an HTML error page). A refused body is a
// failed try.
using BodyCheck = std::function<Result<>(std::string_view body, const TileAddress& tile)>;

struct FetchOptions {
  std::string server;                     // scheme and host[:port] of the tile server, no trailing slash
  std::string version;                    // the tool's version, for User-Agent: tilekml/VERSION
  int connections = DEFAULT_CONNECTIONS;  // transfers at once, MIN_CONNECTIONS to MAX_CONNECTIONS
  bool refresh = false;                   // ask again for every tile, fresh or not (conditionally where it can)
  double timeScale = 1;                   // times every timeout, pause and Retry-After (see fetchTimeScale)
  BodyCheck check;                        // every body passes it before it is kept; none: every body is kept
  // Called with the progress at most ten times a second (see
  // ProgressThrottle), at the start and always at the end.
  std::function<void(const FetchProgress&)> progress;
  // The clock the progress and its throttle read; the steady clock when
  // empty.
  std::function<ProgressThrottle::Clock::time_point()> clock;
  // Now in Unix seconds, for the cache's freshness; the system's clock
  // when empty.
  std::function<std::int64_t()> now;
  // Asked between the steps of the fetch (at least once a second): true
  // ends it at once, with what was fetched kept in the cache.
  std::function<bool()> stopRequested;
};

enum class TileState {
  FETCHED,      // new bytes from the server, now in the cache
  FROM_CACHE,   // fresh in the cache, not asked for
  REVALIDATED,  // asked again; the server confirmed the cached bytes (304)
  MISSING,      // the server has no such tile (404, now or remembered from a run within a day)
  FAILED,       // could not be had
};

struct TileOutcome {
  TileState state = TileState::FAILED;
  std::string reason;        // FAILED: why its last try failed, or why it was not asked for
  std::int64_t fetched = 0;  // when the bytes (or the 404) were fetched or last confirmed; 0 when FAILED
  bool staleCopy = false;    // FAILED: the cache still holds older bytes of the tile
};

struct FetchReport {
  std::vector<TileOutcome> tiles;  // one per tile, in the order given
  FetchSummary summary;
  bool stopped = false;  // ended by stopRequested; the outcomes are then incomplete
};

// Fetches `tiles` (distinct, at most MAX_FETCH_TILES) through `cache`; the
// bytes of every tile FETCHED, FROM_CACHE or REVALIDATED are then in the
// cache for TileCache::readTile. A tile is tried up to MAX_TRIES times,
// after a timeout, a dropped connection, 408, 429, 5xx or a body the check
// refuses; each such try holds back every new request for a pause that
// grows with the tile's tries (or the server's Retry-After), which spares a
// struggling server. Once GIVE_UP_AFTER_FAILED_TILES tiles in a row have
// failed, the tiles not yet asked for fail unasked. Refused, before
// anything is asked, for a plan or a connection count out of range, a
// cache that cannot be read, or libcurl failing to start.
Result<FetchReport> fetchTiles(std::span<const TileAddress> tiles, TileCache& cache, const FetchOptions& options);

}  // namespace tilekml::fetch
