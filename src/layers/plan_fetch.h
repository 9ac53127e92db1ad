// The tiles of a plan fetched into the cache, for the outputs that carry
// their images: which tiles exist, when they were fetched, and their bytes
// read back one at a time.
#pragma once

#include <cstdint>
#include <set>
#include <string>
#include <tuple>
#include <vector>

#include "fetch/tile_cache.h"
#include "fetch/tile_fetcher.h"
#include "layers/level_plan.h"
#include "values/result.h"

namespace tilekml::layers {

// Every tile of the plan as the fetcher's address, layer by layer and level
// by level.
std::vector<fetch::TileAddress> planAddresses(const LivePlan& plan);

class FetchedPlan {
 public:
  FetchedPlan(std::vector<fetch::TileAddress> addresses, fetch::FetchReport report);

  const fetch::FetchSummary& summary() const { return report_.summary; }
  const std::vector<fetch::TileAddress>& addresses() const { return addresses_; }
  const std::vector<fetch::TileOutcome>& outcomes() const { return report_.tiles; }

  // Whether the server has the tile (it is not missing).
  bool present(const TileLayer& layer, int zoom, std::int64_t x, std::int64_t y) const;
  // The tiles of one level that the server does not have.
  std::int64_t missingAt(const TileLayer& layer, int zoom) const;
  // The first and last day (Unix seconds) the images were fetched on.
  std::int64_t firstFetched() const { return firstFetched_; }
  std::int64_t lastFetched() const { return lastFetched_; }

 private:
  using Key = std::tuple<std::string, int, std::int64_t, std::int64_t>;
  std::vector<fetch::TileAddress> addresses_;
  fetch::FetchReport report_;
  std::set<Key> missing_;
  std::int64_t firstFetched_ = 0;
  std::int64_t lastFetched_ = 0;
};

// The days the images were fetched on, in local time: "2026-12-19", or
// "2026-12-01～2026-12-19" when the cache kept some from earlier days.
std::string fetchedDates(const FetchedPlan& fetched);

}  // namespace tilekml::layers
