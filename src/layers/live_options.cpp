#include "layers/live_options.h"

#include <algorithm>
#include <optional>
#include <string>

#include "layers/web_mercator.h"

namespace tilekml::layers {
namespace {

// Every id but the yearly photos, which are named by their first and last
// year, and the photos marker.
std::string knownLayerIds() {
  std::string ids;
  int firstYear = 0;
  int lastYear = 0;
  for (const TileLayer& layer : tileLayers()) {
    if (layer.kind == LayerKind::YEARLY) {
      firstYear = firstYear == 0 ? layer.firstYear : std::min(firstYear, layer.firstYear);
      lastYear = std::max(lastYear, layer.lastYear);
      continue;
    }
    if (!ids.empty()) ids += ", ";
    ids += layer.id;
  }
  if (firstYear != 0) {
    ids += ", nendophotoYYYY for YYYY " + std::to_string(firstYear) + " to " + std::to_string(lastYear);
  }
  return ids + ", " + std::string(PHOTOS_ID) + " (every series of past photos for the area; see --list-layers)";
}

// One or two decimal digits, nothing else.
std::optional<int> parseLevel(std::string_view text) {
  if (text.empty() || text.size() > 2) return std::nullopt;
  int value = 0;
  for (char c : text) {
    if (c < '0' || c > '9') return std::nullopt;
    value = value * 10 + (c - '0');
  }
  return value;
}

Refusal malformedZoom(std::string_view text) {
  return Refusal{"zoom \"" + std::string(text) + "\" is not a level (such as 16) or a range of levels (such as 12-16)"};
}

}  // namespace

Result<std::vector<const TileLayer*>> parseLayerList(std::string_view text) {
  std::vector<const TileLayer*> layers;
  if (text.empty()) return Refusal{"no layer given; known layers: " + knownLayerIds()};
  std::size_t start = 0;
  while (true) {
    std::size_t comma = text.find(',', start);
    std::string_view id = text.substr(start, comma == std::string_view::npos ? comma : comma - start);
    if (id.empty()) return Refusal{"empty layer name in \"" + std::string(text) + "\""};
    const TileLayer* layer = id == PHOTOS_ID ? photosMarker() : findTileLayer(id);
    if (layer == nullptr) {
      return Refusal{"unknown layer \"" + std::string(id) + "\"; known layers: " + knownLayerIds()};
    }
    if (std::find(layers.begin(), layers.end(), layer) != layers.end()) {
      return Refusal{"layer \"" + std::string(id) + "\" is given twice"};
    }
    layers.push_back(layer);
    if (comma == std::string_view::npos) return layers;
    start = comma + 1;
  }
}

Result<ZoomChoice> parseZoom(std::string_view text) {
  std::size_t dash = text.find('-');
  if (dash == std::string_view::npos) {
    std::optional<int> level = parseLevel(text);
    if (!level) return malformedZoom(text);
    if (*level > HIGHEST_ZOOM) {
      return Refusal{"zoom " + std::to_string(*level) + " is beyond the highest level " + std::to_string(HIGHEST_ZOOM)};
    }
    return ZoomChoice{ZoomChoice::Kind::FINEST, *level, *level};
  }
  std::optional<int> first = parseLevel(text.substr(0, dash));
  std::optional<int> last = parseLevel(text.substr(dash + 1));
  if (!first || !last) return malformedZoom(text);
  if (*first > *last) {
    return Refusal{"zoom range " + std::string(text) + " runs backwards: give the coarser level first (such as 12-16)"};
  }
  if (*last > HIGHEST_ZOOM) {
    return Refusal{"zoom " + std::to_string(*last) + " is beyond the highest level " + std::to_string(HIGHEST_ZOOM)};
  }
  return ZoomChoice{ZoomChoice::Kind::RANGE, *first, *last};
}

}  // namespace tilekml::layers
