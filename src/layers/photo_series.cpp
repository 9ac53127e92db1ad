#include "layers/photo_series.h"

#include <algorithm>
#include <string>

namespace tilekml::layers {
namespace {

constexpr double SECONDS_PER_DEGREE = 3600.0;

bool rangesMeet(LevelRange a, LevelRange b) { return a.first <= b.last && b.first <= a.last; }

std::string levelText(LevelRange levels) {
  if (levels.first == levels.last) return "zoom " + std::to_string(levels.first);
  return "zoom " + std::to_string(levels.first) + "-" + std::to_string(levels.last);
}

}  // namespace

GeoBox degreeBoxOf(const ArcSecondArea& area) {
  return {static_cast<double>(area.south) / SECONDS_PER_DEGREE, static_cast<double>(area.west) / SECONDS_PER_DEGREE,
          static_cast<double>(area.north) / SECONDS_PER_DEGREE, static_cast<double>(area.east) / SECONDS_PER_DEGREE};
}

std::vector<const TileLayer*> photoSeriesFor(LevelRange levels, const GeoBox& area) {
  std::vector<const TileLayer*> series;
  for (const TileLayer& layer : tileLayers()) {
    if (layer.kind == LayerKind::SERIES && rangesMeet(nativeLevels(layer), levels) && boxesMeet(layer.coverage, area)) {
      series.push_back(&layer);
    }
  }
  return series;
}

Result<std::vector<const TileLayer*>> expandPhotos(const std::vector<const TileLayer*>& layers, LevelRange levels,
                                                   const GeoBox& area) {
  auto marker = std::find(layers.begin(), layers.end(), photosMarker());
  if (marker == layers.end()) return layers;

  const std::vector<const TileLayer*> series = photoSeriesFor(levels, area);
  if (series.empty()) {
    return Refusal{"no series of past photos (photos) has tiles for this area at " + levelText(levels) +
                   ": they cover Japan from zoom 10 to 18; see --list-layers"};
  }
  std::vector<const TileLayer*> expanded(layers.begin(), marker);
  for (const TileLayer* one : series) {
    if (std::find(layers.begin(), layers.end(), one) == layers.end()) expanded.push_back(one);
  }
  expanded.insert(expanded.end(), marker + 1, layers.end());
  return expanded;
}

}  // namespace tilekml::layers
