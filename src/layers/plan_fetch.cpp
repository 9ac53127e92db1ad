#include "layers/plan_fetch.h"

#include <ctime>

namespace tilekml::layers {
namespace {

// The day of a moment in the local time of the machine, "2026-12-19".
std::string dayOf(std::int64_t seconds) {
  const auto moment = static_cast<std::time_t>(seconds);
  std::tm local = {};
  ::localtime_r(&moment, &local);
  char text[16];
  std::strftime(text, sizeof text, "%Y-%m-%d", &local);
  return text;
}

}  // namespace

std::vector<fetch::TileAddress> planAddresses(const LivePlan& plan) {
  std::vector<fetch::TileAddress> addresses;
  addresses.reserve(static_cast<std::size_t>(plan.overlays));
  for (const LayerPlan& layer : plan.layers) {
    for (const TileSet& level : layer.levels) {
      for (const TileRowSpan& span : level.spans) {
        for (std::int64_t x = span.xFirst; x <= span.xLast; ++x) {
          addresses.push_back(
              {std::string(layer.layer->id), level.zoom, x, span.y, std::string(layer.layer->extension)});
        }
      }
    }
  }
  return addresses;
}

FetchedPlan::FetchedPlan(std::vector<fetch::TileAddress> addresses, fetch::FetchReport report)
    : addresses_(std::move(addresses)), report_(std::move(report)) {
  for (std::size_t i = 0; i < addresses_.size() && i < report_.tiles.size(); ++i) {
    const fetch::TileAddress& tile = addresses_[i];
    const fetch::TileOutcome& outcome = report_.tiles[i];
    if (outcome.state == fetch::TileState::MISSING) {
      missing_.emplace(tile.layer, tile.z, tile.x, tile.y);
      continue;
    }
    if (outcome.state == fetch::TileState::FAILED || outcome.fetched == 0) continue;
    if (firstFetched_ == 0 || outcome.fetched < firstFetched_) firstFetched_ = outcome.fetched;
    if (outcome.fetched > lastFetched_) lastFetched_ = outcome.fetched;
  }
}

bool FetchedPlan::present(const TileLayer& layer, int zoom, std::int64_t x, std::int64_t y) const {
  return !missing_.contains(Key{std::string(layer.id), zoom, x, y});
}

std::int64_t FetchedPlan::missingAt(const TileLayer& layer, int zoom) const {
  std::int64_t count = 0;
  for (const Key& key : missing_) {
    if (std::get<0>(key) == layer.id && std::get<1>(key) == zoom) ++count;
  }
  return count;
}

std::string fetchedDates(const FetchedPlan& fetched) {
  if (fetched.lastFetched() == 0) return {};
  const std::string first = dayOf(fetched.firstFetched());
  const std::string last = dayOf(fetched.lastFetched());
  return first == last ? first : first + "～" + last;
}

}  // namespace tilekml::layers
