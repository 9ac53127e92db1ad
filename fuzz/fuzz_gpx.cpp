// Fuzzes the GPX reader and the corridor: any bytes are read as a GPX
// document; a route it gives must have lines of points on the tile grid,
// and the corridor's tiles at a coarse level must lie on the grid, in
// order, and include the tile of every point.
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>

#include "layers/gpx_route.h"
#include "layers/route_corridor.h"

namespace {

using namespace tilekml::layers;

// Enough points to build a deep hierarchy, few enough to stay quick.
constexpr std::size_t MOST_POINTS = 2000;
constexpr int ZOOM = 9;

[[noreturn]] void fail(const char* what) {
  std::fprintf(stderr, "%s\n", what);
  std::abort();
}

std::int64_t columnOf(double longitude) {
  const double n = std::ldexp(1.0, ZOOM);
  return std::min(static_cast<std::int64_t>(n) - 1, static_cast<std::int64_t>(std::floor((longitude + 180) / 360 * n)));
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  tilekml::Result<GpxRoute> route = readGpxText(text, "fuzz.gpx");
  if (!route.ok()) {
    if (route.refusal().message.rfind("fuzz.gpx", 0) != 0) fail("a refusal that does not name the file");
    return 0;
  }
  std::size_t points = 0;
  for (const auto& line : route.value().lines) {
    if (line.empty()) fail("an empty line");
    for (const GeoPoint& p : line) {
      if (!(std::fabs(p.latitude) <= MERCATOR_LATITUDE_LIMIT_DEG && std::fabs(p.longitude) <= 180)) {
        fail("a point off the grid");
      }
    }
    points += line.size();
  }
  if (points > MOST_POINTS) return 0;
  const double km = 0.1 + static_cast<double>(size % 500) / 10;
  tilekml::Result<RouteCorridor> corridor = RouteCorridor::make(route.value(), km);
  if (!corridor.ok()) fail("a route the reader gave has no corridor");
  const TileSet tiles = corridor.value().tilesAt(ZOOM);
  const std::int64_t n = std::int64_t{1} << ZOOM;
  std::int64_t count = 0;
  for (std::size_t i = 0; i < tiles.spans.size(); ++i) {
    const TileRowSpan& s = tiles.spans[i];
    if (s.y < 0 || s.y >= n || s.xFirst < 0 || s.xLast >= n || s.xFirst > s.xLast) fail("a run off the grid");
    if (i > 0 &&
        (tiles.spans[i - 1].y > s.y || (tiles.spans[i - 1].y == s.y && tiles.spans[i - 1].xLast + 1 >= s.xFirst))) {
      fail("runs out of order or touching");
    }
    count += s.xLast - s.xFirst + 1;
  }
  if (count != tiles.count) fail("a count that is not the runs'");
  for (const auto& line : route.value().lines) {
    for (const GeoPoint& p : line) {
      const double phi = p.latitude * M_PI / 180;
      const double row = std::floor(std::ldexp(1 - std::asinh(std::tan(phi)) / M_PI, ZOOM) / 2);
      const auto y = std::min(n - 1, static_cast<std::int64_t>(row));
      // A point on a tile edge belongs to both; either will do.
      if (!tiles.contains(columnOf(p.longitude), y) && !tiles.contains(columnOf(p.longitude) - 1, y) &&
          !tiles.contains(columnOf(p.longitude), y - 1) && !tiles.contains(columnOf(p.longitude) - 1, y - 1)) {
        fail("a point's tile left out");
      }
    }
  }
  return 0;
}
