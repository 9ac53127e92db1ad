#include "layers/geo_box.h"

#include <charconv>
#include <cmath>
#include <cstdint>
#include <numbers>
#include <optional>
#include <string>

#include "layers/decimal_text.h"

namespace tilekml::layers {
namespace {

constexpr double DEGREES_PER_RADIAN = 180.0 / std::numbers::pi;

// The shortest text that reads back as the same double, whatever the locale.
std::string shortest(double value) {
  char text[32];
  return std::string(text, std::to_chars(text, text + sizeof text, value).ptr);
}

Refusal malformedBox(std::string_view text) {
  return Refusal{"the box \"" + std::string(text) +
                 "\" is not SOUTH,WEST,NORTH,EAST in decimal degrees (such as 35.6,139.6,35.8,139.9)"};
}

std::optional<Refusal> outsideGrid(const char* edge, double value, double limit, const char* why) {
  if (std::fabs(value) <= limit) return std::nullopt;
  return Refusal{std::string("the box's ") + edge + " edge " + shortest(value) + " is beyond " + why};
}

std::int64_t tilesPerSide(int zoom) { return std::int64_t{1} << zoom; }

std::int64_t clampTile(double position, std::int64_t n) {
  if (!(position > 0)) return 0;
  if (position >= static_cast<double>(n - 1)) return n - 1;
  return static_cast<std::int64_t>(position);
}

}  // namespace

Result<GeoBox> parseGeoBox(std::string_view text) {
  double edges[4];
  std::size_t start = 0;
  for (int i = 0; i < 4; ++i) {
    std::size_t comma = text.find(',', start);
    if ((i < 3) != (comma != std::string_view::npos)) return malformedBox(text);
    std::optional<double> value = parseDecimal(text.substr(start, i < 3 ? comma - start : std::string_view::npos));
    if (!value) return malformedBox(text);
    edges[i] = *value;
    start = comma + 1;
  }
  const GeoBox box{edges[0], edges[1], edges[2], edges[3]};

  const char* mercator = "the Web Mercator limit of +-85.0511: GSI's tiles end there";
  const char* meridian = "+-180";
  for (const auto& refusal :
       {outsideGrid("south", box.south, MERCATOR_LATITUDE_LIMIT_DEG, mercator),
        outsideGrid("north", box.north, MERCATOR_LATITUDE_LIMIT_DEG, mercator),
        outsideGrid("west", box.west, 180, meridian), outsideGrid("east", box.east, 180, meridian)}) {
    if (refusal) return *refusal;
  }
  if (box.south >= box.north) {
    return Refusal{"the box's south edge " + shortest(box.south) + " is not south of its north edge " +
                   shortest(box.north) + ": give SOUTH,WEST,NORTH,EAST"};
  }
  if (box.west == box.east) return Refusal{"the box's west and east edges are both " + shortest(box.west)};
  if (box.west > box.east) {
    return Refusal{"the box's west edge " + shortest(box.west) + " is east of its east edge " + shortest(box.east) +
                   ": a box across the antimeridian (180 degrees) cannot be had, the tiles do not wrap around; "
                   "give SOUTH,WEST,NORTH,EAST with west < east"};
  }
  return box;
}

TileRange tilesMeetingBox(const GeoBox& box, int zoom) {
  const std::int64_t n = tilesPerSide(zoom);
  TileRange range;
  range.zoom = zoom;

  // The forward formulas give a first guess; the loops then settle it
  // against the edges a document writes, so that a box edge lying exactly
  // on a tile edge leaves the tile beyond it out. Tile x spans [west of x,
  // west of x + 1] and meets (west, east) when its west edge lies below
  // `east` and its east edge above `west`.
  auto westOf = [zoom](std::int64_t x) { return tileWestLongitude(zoom, x); };
  std::int64_t first = clampTile(std::floor(std::ldexp((box.west + 180.0) / 360.0, zoom)), n);
  while (first < n - 1 && westOf(first + 1) <= box.west) ++first;
  while (first > 0 && westOf(first) > box.west) --first;
  std::int64_t last = clampTile(std::ceil(std::ldexp((box.east + 180.0) / 360.0, zoom)) - 1, n);
  while (last < n - 1 && westOf(last + 1) < box.east) ++last;
  while (last > 0 && westOf(last) >= box.east) --last;
  range.xFirst = first;
  range.xLast = last;

  // Rows likewise: tile y spans [north of y + 1, north of y].
  auto northOf = [zoom](std::int64_t y) { return tileNorthLatitude(zoom, y); };
  auto yPosition = [zoom](double latitude) {
    return std::ldexp(1.0 - std::asinh(std::tan(latitude / DEGREES_PER_RADIAN)) / std::numbers::pi, zoom) / 2.0;
  };
  first = clampTile(std::floor(yPosition(box.north)), n);
  while (first < n - 1 && northOf(first + 1) >= box.north) ++first;
  while (first > 0 && northOf(first) < box.north) --first;
  last = clampTile(std::ceil(yPosition(box.south)) - 1, n);
  while (last < n - 1 && northOf(last + 1) > box.south) ++last;
  while (last > 0 && northOf(last) <= box.south) --last;
  range.yFirst = first;
  range.yLast = last;
  return range;
}

}  // namespace tilekml::layers
