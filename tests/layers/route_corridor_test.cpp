// The tiles along a route, checked against an independent measure: the
// haversine distance and the cross-track and along-track distances of
// navigation (bearings, not vectors), the tile's edges sampled densely and
// the nearest sample refined. Every tile the corridor holds lies within
// its width, every tile next to them beyond it, and the tiles of the
// route's own points and of points just inside the corridor are all held.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <numbers>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "layers/route_corridor.h"

namespace tilekml::layers {
namespace {

const std::string GPX_DIR = TILEKML_GPX_DIR;
constexpr double PI = std::numbers::pi;
constexpr double RADIUS_KM = 6371.0088;
// The measure below finds a tile's distance to about a millimetre.
constexpr double TOLERANCE_KM = 1e-5;

double radians(double degrees) { return degrees * PI / 180; }
double degrees(double radians) { return radians * 180 / PI; }

double haversine(const GeoPoint& a, const GeoPoint& b) {
  const double dLat = radians(b.latitude - a.latitude);
  const double dLon = radians(b.longitude - a.longitude);
  const double h = std::pow(std::sin(dLat / 2), 2) +
                   std::cos(radians(a.latitude)) * std::cos(radians(b.latitude)) * std::pow(std::sin(dLon / 2), 2);
  return 2 * std::asin(std::min(1.0, std::sqrt(h)));
}

double bearing(const GeoPoint& a, const GeoPoint& b) {
  const double p1 = radians(a.latitude), p2 = radians(b.latitude), dl = radians(b.longitude - a.longitude);
  return std::atan2(std::sin(dl) * std::cos(p2),
                    std::cos(p1) * std::sin(p2) - std::sin(p1) * std::cos(p2) * std::cos(dl));
}

GeoPoint destination(const GeoPoint& from, double course, double angle) {
  const double p1 = radians(from.latitude), l1 = radians(from.longitude);
  const double p2 = std::asin(std::sin(p1) * std::cos(angle) + std::cos(p1) * std::sin(angle) * std::cos(course));
  const double l2 =
      l1 + std::atan2(std::sin(course) * std::sin(angle) * std::cos(p1), std::cos(angle) - std::sin(p1) * std::sin(p2));
  return {degrees(p2), degrees(l2)};
}

// From p to the great-circle arc a-b: across the track where p's foot lies
// on it, else to the nearer end.
double toArc(const GeoPoint& p, const GeoPoint& a, const GeoPoint& b) {
  const double d13 = haversine(a, p);
  const double d12 = haversine(a, b);
  if (d12 == 0) return d13;
  const double turn = bearing(a, p) - bearing(a, b);
  const double across = std::asin(std::sin(d13) * std::sin(turn));
  const double along = std::atan2(std::sin(d13) * std::cos(turn), std::cos(d13) * std::cos(across));
  if (along >= 0 && along <= d12) return std::fabs(across);
  return std::min(d13, haversine(b, p));
}

struct Arc {
  GeoPoint a, b;
};

std::vector<Arc> arcsOf(const GpxRoute& route) {
  std::vector<Arc> arcs;
  for (const auto& line : route.lines) {
    for (std::size_t i = 0; i < line.size(); ++i) arcs.push_back({line[i], line[std::min(i + 1, line.size() - 1)]});
  }
  return arcs;
}

double toRoute(const GeoPoint& p, const std::vector<const Arc*>& arcs) {
  double best = 1e9;
  for (const Arc* arc : arcs) best = std::min(best, toArc(p, arc->a, arc->b));
  return best;
}

// The standard tile formulas, on their own.
double westOf(int z, std::int64_t x) { return static_cast<double>(x) / std::pow(2.0, z) * 360 - 180; }
double northOf(int z, std::int64_t y) {
  return degrees(std::atan(std::sinh(PI * (1 - 2 * static_cast<double>(y) / std::pow(2.0, z)))));
}
std::pair<std::int64_t, std::int64_t> tileOf(int z, const GeoPoint& p) {
  const double n = std::pow(2.0, z);
  const double phi = radians(p.latitude);
  return {static_cast<std::int64_t>(std::floor(n * (p.longitude + 180) / 360)),
          static_cast<std::int64_t>(std::floor(n * (1 - std::log(std::tan(phi) + 1 / std::cos(phi)) / PI) / 2))};
}

// The distance in km from the route to the nearest point of the tile: 0
// with a point of the route inside, else the least over its four edges,
// each sampled and the best samples refined by golden sections.
// Arcs further than `within` km are not measured (the result is then
// only known to lie beyond it).
double tileDistanceKm(int z, std::int64_t x, std::int64_t y, const std::vector<Arc>& all, double within) {
  const double north = northOf(z, y), south = northOf(z, y + 1), west = westOf(z, x), east = westOf(z, x + 1);
  const GeoPoint centre{(north + south) / 2, (west + east) / 2};
  const double reach = haversine(centre, {north, west}) + haversine(centre, {south, west});
  std::vector<const Arc*> arcs;
  for (const Arc& arc : all) {
    if (arc.a.latitude >= south && arc.a.latitude <= north && arc.a.longitude >= west && arc.a.longitude <= east) {
      return 0;
    }
    // Only arcs that could come near it.
    const double half = haversine(arc.a, arc.b) / 2;
    if (std::min(haversine(centre, arc.a), haversine(centre, arc.b)) - half - reach < within / RADIUS_KM + 1e-9) {
      arcs.push_back(&arc);
    }
  }
  if (arcs.empty()) return 1e9;
  const GeoPoint corners[4] = {{north, west}, {north, east}, {south, east}, {south, west}};
  double best = 1e9;
  for (int e = 0; e < 4; ++e) {
    const GeoPoint from = corners[e], to = corners[(e + 1) % 4];
    // Parallels and meridians alike: straight in latitude and longitude.
    auto at = [&](double t) {
      return GeoPoint{from.latitude + (to.latitude - from.latitude) * t,
                      from.longitude + (to.longitude - from.longitude) * t};
    };
    constexpr int SAMPLES = 32;
    std::vector<std::pair<double, int>> samples;
    for (int i = 0; i <= SAMPLES; ++i) samples.push_back({toRoute(at(double(i) / SAMPLES), arcs), i});
    std::sort(samples.begin(), samples.end());
    for (std::size_t k = 0; k < 2; ++k) {
      double lo = std::max(0, samples[k].second - 1) / double(SAMPLES);
      double hi = std::min(SAMPLES, samples[k].second + 1) / double(SAMPLES);
      const double g = (std::sqrt(5.0) - 1) / 2;
      for (int step = 0; step < 26; ++step) {
        const double m1 = hi - g * (hi - lo), m2 = lo + g * (hi - lo);
        if (toRoute(at(m1), arcs) < toRoute(at(m2), arcs)) hi = m2;
        else lo = m1;
      }
      best = std::min({best, samples[k].first, toRoute(at((lo + hi) / 2), arcs)});
    }
  }
  return best * RADIUS_KM;
}

// The whole check of one level: the tiles held within the width, the
// tiles around them beyond it, the route's points and points just inside
// the corridor on tiles that are held.
void expectCorridor(const GpxRoute& route, double km, int zoom, const std::string& what) {
  SCOPED_TRACE(what + " z" + std::to_string(zoom) + " " + std::to_string(km) + " km");
  auto corridor = RouteCorridor::make(route, km);
  ASSERT_TRUE(corridor.ok()) << corridor.refusal().message;
  const TileSet tiles = corridor.value().tilesAt(zoom);
  ASSERT_EQ(tiles.zoom, zoom);
  ASSERT_FALSE(tiles.empty());
  const std::vector<Arc> arcs = arcsOf(route);

  std::set<std::pair<std::int64_t, std::int64_t>> held, around;
  for (const TileRowSpan& span : tiles.spans) {
    for (std::int64_t x = span.xFirst; x <= span.xLast; ++x) held.insert({x, span.y});
  }
  ASSERT_EQ(static_cast<std::int64_t>(held.size()), tiles.count);
  const std::int64_t n = std::int64_t{1} << zoom;
  for (const auto& [x, y] : held) {
    EXPECT_LE(tileDistanceKm(zoom, x, y, arcs, km), km + TOLERANCE_KM) << "held " << x << "/" << y;
    EXPECT_TRUE(tiles.bounds.xFirst <= x && x <= tiles.bounds.xLast && tiles.bounds.yFirst <= y &&
                y <= tiles.bounds.yLast);
    for (std::int64_t dy = -1; dy <= 1; ++dy) {
      for (std::int64_t dx = -1; dx <= 1; ++dx) {
        const std::pair<std::int64_t, std::int64_t> next{x + dx, y + dy};
        if (next.first >= 0 && next.first < n && next.second >= 0 && next.second < n && !held.count(next)) {
          around.insert(next);
        }
      }
    }
  }
  for (const auto& [x, y] : around) {
    EXPECT_GT(tileDistanceKm(zoom, x, y, arcs, km), km - TOLERANCE_KM) << "left out " << x << "/" << y;
  }

  // Points of the route, and points a hair inside the corridor: beside
  // each arc along its length and around each end (where they lie on the
  // grid).
  const double inside = km * 0.999 / RADIUS_KM;
  auto expectHeld = [&](const GeoPoint& p, const char* kind) {
    if (std::fabs(p.latitude) >= 85.0511) return;
    EXPECT_TRUE(held.count(tileOf(zoom, p))) << kind << " " << p.latitude << ", " << p.longitude;
  };
  for (const Arc& arc : arcs) {
    expectHeld(arc.a, "on the route");
    const double length = haversine(arc.a, arc.b);
    const int steps = std::max(1, static_cast<int>(length / (inside / 4)));
    for (int i = 0; i <= steps; ++i) {
      const GeoPoint on = length == 0 ? arc.a : destination(arc.a, bearing(arc.a, arc.b), length * i / steps);
      const double course = length == 0 ? 0 : bearing(on, arc.b);
      for (double side : {-PI / 2, PI / 2}) {
        expectHeld(destination(on, course + side, inside), "beside");
      }
    }
    for (int k = 0; k < 16; ++k) {
      for (const GeoPoint& end : {arc.a, arc.b}) {
        expectHeld(destination(end, k * PI / 8, inside), "around");
      }
    }
  }
}

GpxRoute fixture(const char* file) {
  auto route = readGpxFile(GPX_DIR + file);
  EXPECT_TRUE(route.ok()) << route.refusal().message;
  return route.ok() ? route.value() : GpxRoute{};
}

TEST(RouteCorridor, FixturesHoldExactlyTheTilesWithinTheWidth) {
  struct Row {
    const char* file;
    double km;
    int zoom;
  };
  const Row ROWS[] = {
      {"straight.gpx", 1, 15},      {"straight.gpx", 0.1, 17},    {"straight.gpx", 5, 12},
      {"straight.gpx", 0.3, 8},     {"l_shape.gpx", 0.5, 16},     {"l_shape.gpx", 2, 14},
      {"tile_corner.gpx", 0.1, 16}, {"tile_corner.gpx", 0.1, 18}, {"two_tracks.gpx", 1, 15},
      {"two_tracks.gpx", 0.2, 16},
  };
  for (const Row& row : ROWS) expectCorridor(fixture(row.file), row.km, row.zoom, row.file);
}

// A winding track of many points close together, as a GPS records it, and
// one that doubles back on itself: the tiles are found through groups of
// points, which must give the same tiles as every arc alone.
TEST(RouteCorridor, DenseWindingTracksHoldExactlyTheTilesWithinTheWidth) {
  GpxRoute winding;
  winding.lines.emplace_back();
  for (int i = 0; i <= 250; ++i) {
    const double t = i / 250.0;
    winding.lines[0].push_back({35.5 + 0.08 * t + 0.01 * std::sin(t * 40), 139.4 + 0.1 * t + 0.012 * std::cos(t * 31)});
  }
  GpxRoute back;
  back.lines.emplace_back();
  for (int i = 0; i <= 240; ++i) {
    const double t = i / 240.0;
    back.lines[0].push_back({-33.9 + 0.03 * std::sin(t * 2 * PI), 151.2 + 0.05 * std::sin(t * 4 * PI) + 0.001 * t});
  }
  expectCorridor(winding, 0.3, 16, "winding");
  expectCorridor(winding, 1, 14, "winding");
  expectCorridor(back, 0.1, 16, "doubling back");
  expectCorridor(back, 1, 14, "doubling back");
}

// Legs along a meridian and along a parallel, a quarter tile from the
// centres of the tiles they cross (zoom 16 tiles are 0.0054931640625
// degrees wide; column 58208 starts at 139.74609375): with a narrow
// corridor those tiles' centres lie outside it while the leg runs through
// them, so only their edges tell.
TEST(RouteCorridor, LegsThroughTilesFarFromTheirCentres) {
  const GpxRoute meridian{{{{35.70, 139.74746704}, {35.74, 139.74746704}}}};
  const GpxRoute parallel{{{{35.7167, 139.70}, {35.7167, 139.76}}}};
  expectCorridor(meridian, 0.1, 16, "along a meridian");
  expectCorridor(parallel, 0.1, 16, "along a parallel");
}

// Ten degrees along the 35th parallel: the great circle between the ends
// bows about 11 km north of it halfway, so the corridor follows the bow
// and leaves the parallel's middle behind.
TEST(RouteCorridor, LongArcsFollowTheGreatCircle) {
  const GpxRoute route{{{{35.0, 130.0}, {35.0, 140.0}}}};
  expectCorridor(route, 5, 12, "bow");
  const TileSet tiles = RouteCorridor::make(route, 5).value().tilesAt(12);
  const GeoPoint middle =
      destination({35.0, 130.0}, bearing({35.0, 130.0}, {35.0, 140.0}), haversine({35.0, 130.0}, {35.0, 140.0}) / 2);
  EXPECT_GT(haversine(middle, {35.0, 135.0}) * RADIUS_KM, 10);
  const auto [x, y] = tileOf(12, middle);
  EXPECT_TRUE(tiles.contains(x, y));
  const auto [px, py] = tileOf(12, {35.0 - 0.05, 135.0});
  EXPECT_FALSE(tiles.contains(px, py));
}

TEST(RouteCorridor, TheCornerOfFourTilesHoldsAllFour) {
  const TileSet tiles = RouteCorridor::make(fixture("tile_corner.gpx"), 0.1).value().tilesAt(16);
  for (std::int64_t x : {58207, 58208}) {
    for (std::int64_t y : {25799, 25800}) EXPECT_TRUE(tiles.contains(x, y)) << x << "/" << y;
  }
}

// The end of one line and the start of the next are not joined: the tiles
// between them, kilometres from both, stay out.
TEST(RouteCorridor, LinesAreNotJoined) {
  const TileSet tiles = RouteCorridor::make(fixture("two_tracks.gpx"), 1).value().tilesAt(15);
  for (const GeoPoint& gap : {GeoPoint{35.62, 139.46}, GeoPoint{35.60, 139.66}}) {
    const auto [x, y] = tileOf(15, gap);
    EXPECT_FALSE(tiles.contains(x, y)) << gap.latitude << ", " << gap.longitude;
  }
}

// The box: the route's latitudes and longitudes widened by the corridor,
// 1 km being 1 / 6371.0088 radians north and south, and at latitude phi
// asin(sin(1 / 6371.0088) / cos(phi)) east and west.
TEST(RouteCorridor, BoundsAreTheRouteWidenedByTheWidth) {
  const GeoBox box = RouteCorridor::make(fixture("l_shape.gpx"), 1).value().bounds();
  const double widen = degrees(1 / RADIUS_KM);
  EXPECT_NEAR(box.north, 35.68 + widen, 1e-9);
  EXPECT_NEAR(box.west, 139.60 - degrees(std::asin(std::sin(1 / RADIUS_KM) / std::cos(radians(35.68)))), 1e-9);
  EXPECT_NEAR(box.east, 139.70 + degrees(std::asin(std::sin(1 / RADIUS_KM) / std::cos(radians(35.68)))), 1e-9);
  // The arc from 139.60 to 139.70 along 35.60 bows north of the parallel,
  // so the south edge is its ends' latitude.
  EXPECT_NEAR(box.south, 35.60 - widen, 1e-9);
}

TEST(RouteCorridor, RefusesWhatHasNoCorridor) {
  struct Row {
    const char* what;
    GpxRoute route;
    double km;
    const char* says;
  };
  const GpxRoute one{{{{35.6, 139.7}}}};
  const Row ROWS[] = {
      {"too narrow", one, 0.09, "outside 0.1 to 50 km"},
      {"too wide", one, 50.5, "outside 0.1 to 50 km"},
      {"no width", one, std::nan(""), "outside 0.1 to 50 km"},
      {"no points", GpxRoute{{{}, {}}}, 1, "no points"},
      {"across 180", GpxRoute{{{{-17, 179.9}, {-17, -179.9}}}}, 1, "antimeridian"},
      {"off the grid", GpxRoute{{{{86, 10}}}}, 1, "beyond the tile grid"},
  };
  for (const Row& row : ROWS) {
    auto corridor = RouteCorridor::make(row.route, row.km);
    ASSERT_FALSE(corridor.ok()) << row.what;
    EXPECT_NE(corridor.refusal().message.find(row.says), std::string::npos)
        << row.what << ": " << corridor.refusal().message;
  }
}

TEST(RouteCorridor, WidthsAreReadInKilometres) {
  for (auto [text, km] : {std::pair{"1", 1.0}, {"0.1", 0.1}, {"50", 50.0}, {" 2.5", 2.5}}) {
    auto read = parseCorridorKm(text);
    ASSERT_TRUE(read.ok()) << text << ": " << read.refusal().message;
    EXPECT_EQ(read.value(), km);
  }
  for (auto [text, says] : {std::pair{"0.09", "outside"},
                            {"50.01", "outside"},
                            {"-1", "outside"},
                            {"1km", "not a width"},
                            {"", "not a width"},
                            {"1e1", "not a width"}}) {
    auto read = parseCorridorKm(text);
    ASSERT_FALSE(read.ok()) << text;
    EXPECT_NE(read.refusal().message.find(says), std::string::npos) << text << ": " << read.refusal().message;
  }
}

// Near the antimeridian the tiles stop at the grid's edge rather than
// wrapping around; near the grid's north edge likewise.
TEST(RouteCorridor, TilesStopAtTheEdgesOfTheGrid) {
  const GpxRoute east{{{{-17.0, 179.995}, {-17.01, 179.999}}}};
  const TileSet tiles = RouteCorridor::make(east, 2).value().tilesAt(14);
  EXPECT_EQ(tiles.bounds.xLast, (1 << 14) - 1);
  EXPECT_GT(tiles.bounds.xFirst, (1 << 14) - 10);
  const GpxRoute north{{{{85.0, 10.0}, {85.05, 10.01}}}};
  const TileSet top = RouteCorridor::make(north, 10).value().tilesAt(12);
  EXPECT_EQ(top.bounds.yFirst, 0);
  expectCorridor(north, 10, 12, "north edge");
}

}  // namespace
}  // namespace tilekml::layers
