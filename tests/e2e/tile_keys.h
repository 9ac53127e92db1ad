// Tiles as the end-to-end tests name them: a layer and z/x/y, read back
// from the addresses and names a document gives them, and their boxes from
// the standard Web Mercator formulas.
#pragma once

#include <cmath>
#include <compare>
#include <cstdint>
#include <numbers>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "layers/hand_derived_tiles.h"
#include "support/lod_evaluator.h"

namespace tilekml::testing {

struct TileKey {
  std::string layer;
  int z = 0;
  std::int64_t x = 0;
  std::int64_t y = 0;
  auto operator<=>(const TileKey&) const = default;
};

inline std::string describe(const TileKey& tile) {
  return tile.layer + " " + std::to_string(tile.z) + "/" + std::to_string(tile.x) + "/" + std::to_string(tile.y);
}

// Every tile of the levels' ranges.
inline std::set<TileKey> tilesOfLevels(const std::string& layer, const std::vector<layers::HandLevel>& levels) {
  std::set<TileKey> tiles;
  for (const layers::HandLevel& level : levels) {
    for (std::int64_t x = level.xFirst; x <= level.xLast; ++x) {
      for (std::int64_t y = level.yFirst; y <= level.yLast; ++y) tiles.insert({layer, level.zoom, x, y});
    }
  }
  return tiles;
}

// "Z/X/Y", "LAYER/Z/X/Y.kml" or any address ending so
// (".../xyz/std/14/14550/6450.png"); nothing for anything else. The layer
// is left empty where the text names none.
inline std::optional<TileKey> tileOfPath(std::string_view path) {
  std::vector<std::string_view> parts;
  std::size_t end = path.size();
  if (std::size_t dot = path.rfind('.'); dot != std::string_view::npos && dot > path.rfind('/')) end = dot;
  std::string_view rest = path.substr(0, end);
  while (parts.size() < 4) {
    const std::size_t slash = rest.rfind('/');
    parts.push_back(rest.substr(slash == std::string_view::npos ? 0 : slash + 1));
    if (slash == std::string_view::npos) break;
    rest = rest.substr(0, slash);
  }
  if (parts.size() < 3) return std::nullopt;
  std::int64_t numbers[3];
  for (int i = 0; i < 3; ++i) {
    const std::string part(parts[static_cast<std::size_t>(2 - i)]);
    if (part.empty() || part.find_first_not_of("0123456789") != std::string::npos) return std::nullopt;
    numbers[i] = std::stoll(part);
  }
  return TileKey{parts.size() == 4 ? std::string(parts[3]) : "", static_cast<int>(numbers[0]), numbers[1], numbers[2]};
}

// With n = 2^z: longitude x / n * 360 - 180, latitude
// atan(sinh(pi * (1 - 2 y / n))).
inline LodBox standardTileBox(int z, std::int64_t x, std::int64_t y) {
  const double n = std::ldexp(1.0, z);
  auto longitude = [n](std::int64_t column) { return static_cast<double>(column) / n * 360 - 180; };
  auto latitude = [n](std::int64_t row) {
    return std::atan(std::sinh(std::numbers::pi * (1 - 2 * static_cast<double>(row) / n))) * 180 / std::numbers::pi;
  };
  return {latitude(y), latitude(y + 1), longitude(x + 1), longitude(x)};
}

// Within a nanodegree, edge by edge.
inline bool sameBox(const LodBox& a, const LodBox& b) {
  constexpr double CLOSE = 1e-9;
  return std::fabs(a.north - b.north) < CLOSE && std::fabs(a.south - b.south) < CLOSE &&
         std::fabs(a.east - b.east) < CLOSE && std::fabs(a.west - b.west) < CLOSE;
}

}  // namespace tilekml::testing
