// Whole runs over an area given instead of a centre: a box in degrees
// (--bbox) and the corridor along a GPX route (--gpx), their documents read
// back through libkml against tiles worked out apart from the tool, and the
// arguments that are refused before anything is written.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <map>
#include <numbers>
#include <set>

#include "e2e/tile_keys.h"
#include "support/binary_run.h"
#include "support/kml_features.h"

namespace tilekml {
namespace {

using namespace testing;
using layers::HandLevel;

BinaryResult runArea(const TempDir& dir, std::vector<std::string> arguments) {
  return runBinary(utf8RunIn(dir, std::move(arguments)));
}

std::int64_t tilesIn(const HandLevel& level) {
  return (level.xLast - level.xFirst + 1) * (level.yLast - level.yFirst + 1);
}

// "標準地図 std ズーム Z: N枚" for each level, then the file's name.
std::string consoleOf(const std::vector<HandLevel>& levels, const std::string& file) {
  std::string text;
  for (const HandLevel& level : levels) {
    text += "標準地図 std ズーム " + std::to_string(level.zoom) + ": " + std::to_string(tilesIn(level)) + "枚\r\n";
  }
  return text + "書き出し: " + file + "\r\n";
}

// The document's overlays as tiles, each checked to cover its own tile's
// box.
std::set<TileKey> overlayTiles(const KmlFeatures& features) {
  std::set<TileKey> tiles;
  for (const FoundOverlay& overlay : features.overlays) {
    std::optional<TileKey> tile = tileOfPath(overlay.name);
    if (!tile) {
      ADD_FAILURE() << "an overlay named " << overlay.name;
      continue;
    }
    tile->layer = "std";
    EXPECT_TRUE(sameBox(overlay.box, standardTileBox(tile->z, tile->x, tile->y))) << describe(*tile);
    EXPECT_TRUE(tiles.insert(*tile).second) << describe(*tile) << " twice";
  }
  return tiles;
}

// The tiles of each box, worked out with Python's mpmath at 50 digits from
// the box's decimal edges taken exactly: with n = 2^z, a longitude's
// column position is n (lon + 180) / 360 and a latitude's row position
// n (1 - ln(tan(lat) + sec(lat)) / pi) / 2; the tiles meeting the box's
// interior are floor(west position) .. ceil(east position) - 1, and rows
// floor(north position) .. ceil(south position) - 1, so that a box edge
// lying on a tile edge leaves the tile beyond it out. Without --zoom the
// levels run from the overview (the finest level whose tiles number at
// most four) to 16, or are 16 alone when the overview is finer.
struct BoxCase {
  const char* where;
  std::string box;
  std::string zoom;  // empty: the default levels
  std::string name;  // as the document names the box
  std::vector<HandLevel> levels;
};

const BoxCase BOX_CASES[] = {
    {"Tokyo Bay's north shore",
     "35.6,139.6,35.8,139.9",
     "",
     "35.6, 139.6 – 35.8, 139.9",
     {{10, 909, 909, 402, 403},
      {11, 1818, 1819, 805, 807},
      {12, 3636, 3639, 1611, 1614},
      {13, 7272, 7279, 3222, 3228},
      {14, 14545, 14559, 6444, 6456},
      {15, 29090, 29118, 12889, 12912},
      {16, 58181, 58236, 25779, 25824}}},
    {"Sydney, southern hemisphere",
     "-33.95,151.1,-33.8,151.3",
     "",
     "-33.95, 151.1 – -33.8, 151.3",
     {{11, 1883, 1884, 1228, 1229},
      {12, 3767, 3769, 2457, 2459},
      {13, 7534, 7538, 4914, 4918},
      {14, 15068, 15077, 9828, 9836},
      {15, 30137, 30155, 19656, 19672},
      {16, 60274, 60311, 39312, 39345}}},
    {"New York, western hemisphere",
     "40.6,-74.1,40.9,-73.8",
     "9-13",
     "40.6, -74.1 – 40.9, -73.8",
     {{9, 150, 151, 192, 192},
      {10, 301, 302, 384, 385},
      {11, 602, 604, 768, 770},
      {12, 1204, 1208, 1537, 1541},
      {13, 2409, 2416, 3074, 3083}}},
    {"Rio de Janeiro, southern and western",
     "-23.0,-43.3,-22.8,-43.1",
     "10-14",
     "-23, -43.3 – -22.8, -43.1",
     {{10, 388, 389, 578, 579},
      {11, 777, 778, 1157, 1158},
      {12, 1555, 1557, 2314, 2317},
      {13, 3110, 3115, 4629, 4634},
      {14, 6221, 6230, 9258, 9268}}},
    // Edges on the equator and the prime meridian, which are tile edges
    // at every level: the tiles on their other side stay out.
    {"north-east of 0, 0",
     "0,0,1.4,1.4",
     "6-10",
     "0, 0 – 1.4, 1.4",
     {{6, 32, 32, 31, 31},
      {7, 64, 64, 63, 63},
      {8, 128, 128, 127, 127},
      {9, 256, 257, 254, 255},
      {10, 512, 515, 508, 511}}},
    {"south-west of 0, 0",
     "-1.4,-1.4,0,0",
     "6-10",
     "-1.4, -1.4 – 0, 0",
     {{6, 31, 31, 32, 32},
      {7, 63, 63, 64, 64},
      {8, 127, 127, 128, 128},
      {9, 254, 255, 256, 257},
      {10, 508, 511, 512, 515}}},
    // Inside tile 16/58210/25806 (139.757080078125 to 139.7625732421875 E,
    // 35.67960960936858 to 35.68407153314097 N): its overview is finer than
    // 16, so the default levels are 16 alone, one tile.
    {"inside one tile",
     "35.681,139.758,35.683,139.761",
     "",
     "35.681, 139.758 – 35.683, 139.761",
     {{16, 58210, 58210, 25806, 25806}}},
    {"inside one tile, to its four children",
     "35.681,139.758,35.683,139.761",
     "14-17",
     "35.681, 139.758 – 35.683, 139.761",
     {{14, 14552, 14552, 6451, 6451},
      {15, 29105, 29105, 12903, 12903},
      {16, 58210, 58210, 25806, 25806},
      {17, 116420, 116421, 51612, 51613}}},
};

TEST(AreaRun, BoxesHoldExactlyTheTilesWorkedOutByHand) {
  for (const BoxCase& c : BOX_CASES) {
    SCOPED_TRACE(c.where);
    TempDir dir;
    std::vector<std::string> arguments = {"--layer", "std", "--bbox", c.box};
    if (!c.zoom.empty()) arguments.insert(arguments.end(), {"--zoom", c.zoom});
    arguments.push_back("area");
    BinaryResult run = runArea(dir, arguments);
    ASSERT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(run.out, consoleOf(c.levels, "area.kml"));
    const KmlFeatures features = readKmlFeatures(readFile(dir.file("area.kml")));
    ASSERT_TRUE(features.parsed) << features.errors;
    EXPECT_EQ(features.documentName, "標準地図 " + c.name);
    EXPECT_EQ(overlayTiles(features), tilesOfLevels("std", c.levels));
  }
}

// Refused before anything is asked or written: exit status 2, one line on
// standard error saying why.
TEST(AreaRun, AreasThatCannotBeHadAreRefused) {
  const std::string gpx = std::string(TILEKML_GPX_DIR) + "straight.gpx";
  const struct {
    std::vector<std::string> arguments;
    std::string says;
  } CASES[] = {
      {{"--layer", "std", "--bbox", "35.8,139.6,35.6,139.9", "x"}, "is not south of its north edge"},
      {{"--layer", "std", "--bbox", "35.6,139.6,35.6,139.9", "x"}, "is not south of its north edge"},
      {{"--layer", "std", "--bbox", "35.6,139.6,35.8,139.6", "x"}, "west and east edges are both"},
      {{"--layer", "std", "--bbox", "35.6,139.9,35.8,139.6", "x"}, "is east of its east edge"},
      {{"--layer", "std", "--bbox", "-17,179.5,-16,-179.5", "x"}, "antimeridian"},
      {{"--layer", "std", "--bbox", "80,10,85.0512,11", "x"}, "beyond the Web Mercator limit of +-85.0511"},
      {{"--layer", "std", "--bbox", "-85.0512,10,-80,11", "x"}, "beyond the Web Mercator limit of +-85.0511"},
      {{"--layer", "std", "--bbox", "10,-180.5,11,-179", "x"}, "beyond +-180"},
      {{"--layer", "std", "--bbox", "35.6,139.6,35.8", "x"}, "is not SOUTH,WEST,NORTH,EAST"},
      {{"--layer", "std", "--bbox", "35.6,139.6,35.8,139.9", "35.7", "139.7", "x"}, "no centre"},
      {{"--layer", "std", "--bbox", "35.6,139.6,35.8,139.9", "--at", "35.7,139.7", "x"}, "--bbox and --at"},
      {{"--layer", "std", "--bbox", "35.6,139.6,35.8,139.9", "--gpx", gpx, "x"}, "--bbox and --gpx"},
      {{"--bbox", "35.6,139.6,35.8,139.9", "x"}, "--bbox is for the live layers"},
      {{"--layer", "std", "--gpx", gpx, "35.7", "139.7", "x"}, "no centre"},
      {{"--layer", "std", "--gpx", gpx, "--at", "35.7,139.7", "x"}, "--gpx and --at"},
      {{"--gpx", gpx, "x"}, "--gpx is for the live layers"},
      {{"--layer", "std", "--corridor", "2", "35.7", "139.7", "x"}, "add --gpx FILE"},
      {{"--layer", "std", "--gpx", gpx, "--corridor", "0.05", "x"}, "outside 0.1 to 50 km"},
      {{"--layer", "std", "--gpx", gpx, "--corridor", "51", "x"}, "outside 0.1 to 50 km"},
  };
  for (const auto& c : CASES) {
    SCOPED_TRACE(c.arguments[c.arguments.size() - 2]);
    TempDir dir;
    BinaryResult run = runArea(dir, c.arguments);
    EXPECT_EQ(run.status, 2);
    EXPECT_EQ(run.out, "");
    EXPECT_EQ(std::count(run.err.begin(), run.err.end(), '\n'), 1) << run.err;
    EXPECT_TRUE(run.err.starts_with("tilekml: ")) << run.err;
    EXPECT_NE(run.err.find(c.says), std::string::npos) << run.err;
    EXPECT_TRUE(leftBesideStores(dir).empty());
  }
}

// A GPX file that gives no route is refused naming the file and the line
// where it fails: the tag left open on line 6 is closed wrongly on line 7;
// the root element on line 2 is not <gpx>; latitude 85.2 is on line 5;
// the file whose tracks are empty is refused at its root on line 2.
TEST(AreaRun, GpxFilesThatGiveNoRouteAreRefusedWithTheirLine) {
  const struct {
    const char* file;
    int line;
  } CASES[] = {{"broken.gpx", 7}, {"not_gpx.gpx", 2}, {"out_of_range.gpx", 5}, {"empty_track.gpx", 2}};
  for (const auto& c : CASES) {
    SCOPED_TRACE(c.file);
    TempDir dir;
    const std::string path = std::string(TILEKML_GPX_DIR) + c.file;
    BinaryResult run = runArea(dir, {"--layer", "std", "--gpx", path, "route"});
    EXPECT_EQ(run.status, 2);
    EXPECT_EQ(std::count(run.err.begin(), run.err.end(), '\n'), 1) << run.err;
    EXPECT_NE(run.err.find(path + " line " + std::to_string(c.line) + ":"), std::string::npos) << run.err;
    EXPECT_TRUE(leftBesideStores(dir).empty());
  }
}

// An independent measure of the ground distance from a tile to a route, on
// the sphere of radius 6,371.0088 km, by unit vectors: a point's distance
// to the arc a-b is R asin(|p . n|) (n the arc's unit normal) where p's
// foot on the great circle lies between a and b, else the haversine
// distance to the nearer end. The tile's edges are sampled; a sample's
// distance exceeds the edge's least by at most half a sample step.
constexpr double RADIUS_KM = 6371.0088;
constexpr double PI = std::numbers::pi;

struct Vector3 {
  double x = 0, y = 0, z = 0;
};
double dot(Vector3 a, Vector3 b) { return a.x * b.x + a.y * b.y + a.z * b.z; }
Vector3 cross(Vector3 a, Vector3 b) { return {a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x}; }
Vector3 unitOf(Vector3 a) {
  const double length = std::sqrt(dot(a, a));
  return {a.x / length, a.y / length, a.z / length};
}

struct GroundPoint {
  double latitude = 0, longitude = 0;
};

Vector3 vectorOf(GroundPoint p) {
  const double phi = p.latitude * PI / 180, lambda = p.longitude * PI / 180;
  return {std::cos(phi) * std::cos(lambda), std::cos(phi) * std::sin(lambda), std::sin(phi)};
}

double haversineKm(GroundPoint a, GroundPoint b) {
  const double dPhi = (b.latitude - a.latitude) * PI / 180, dLambda = (b.longitude - a.longitude) * PI / 180;
  const double h = std::pow(std::sin(dPhi / 2), 2) + std::cos(a.latitude * PI / 180) * std::cos(b.latitude * PI / 180) *
                                                         std::pow(std::sin(dLambda / 2), 2);
  return 2 * RADIUS_KM * std::asin(std::min(1.0, std::sqrt(h)));
}

using RouteLine = std::vector<GroundPoint>;

double pointToRouteKm(GroundPoint p, const std::vector<RouteLine>& route) {
  double best = INFINITY;
  const Vector3 v = vectorOf(p);
  for (const RouteLine& line : route) {
    for (const GroundPoint& point : line) best = std::min(best, haversineKm(p, point));
    for (std::size_t i = 1; i < line.size(); ++i) {
      const Vector3 a = vectorOf(line[i - 1]), b = vectorOf(line[i]);
      const Vector3 normal = unitOf(cross(a, b));
      const double off = dot(v, normal);
      const Vector3 foot = {v.x - off * normal.x, v.y - off * normal.y, v.z - off * normal.z};
      if (dot(cross(a, foot), normal) >= 0 && dot(cross(foot, b), normal) >= 0) {
        best = std::min(best, RADIUS_KM * std::asin(std::min(1.0, std::fabs(off))));
      }
    }
  }
  return best;
}

struct TileDistance {
  double km = 0;    // the least over the samples, 0 with a route point inside
  double step = 0;  // the longest sample step, km
};

// The tile's distance, measured where it may lie within `km`: a tile whose
// centre lies farther from the route than `km` plus the centre's distance
// to its farthest corner lies beyond `km` whole (its farthest point from
// the centre is a corner), and only that is said of it.
TileDistance tileToRouteKm(const TileKey& tile, const std::vector<RouteLine>& route, double km) {
  const LodBox box = standardTileBox(tile.z, tile.x, tile.y);
  const GroundPoint centre{(box.north + box.south) / 2, (box.east + box.west) / 2};
  double reach = 0;
  for (const GroundPoint corner : {GroundPoint{box.north, box.west}, GroundPoint{box.north, box.east},
                                   GroundPoint{box.south, box.west}, GroundPoint{box.south, box.east}}) {
    reach = std::max(reach, haversineKm(centre, corner));
  }
  const double fromCentre = pointToRouteKm(centre, route);
  if (fromCentre - reach > km) return {fromCentre - reach, 0};
  for (const RouteLine& line : route) {
    for (const GroundPoint& p : line) {
      if (p.latitude <= box.north && p.latitude >= box.south && p.longitude <= box.east && p.longitude >= box.west) {
        return {0, 0};
      }
    }
  }
  constexpr int SAMPLES = 64;
  const GroundPoint corners[4] = {
      {box.north, box.west}, {box.north, box.east}, {box.south, box.east}, {box.south, box.west}};
  TileDistance distance{INFINITY, 0};
  for (int edge = 0; edge < 4; ++edge) {
    const GroundPoint from = corners[edge], to = corners[(edge + 1) % 4];
    distance.step = std::max(distance.step, haversineKm(from, to) / SAMPLES);
    for (int i = 0; i < SAMPLES; ++i) {
      const double t = i / static_cast<double>(SAMPLES);
      const GroundPoint p{from.latitude + t * (to.latitude - from.latitude),
                          from.longitude + t * (to.longitude - from.longitude)};
      distance.km = std::min(distance.km, pointToRouteKm(p, route));
    }
  }
  return distance;
}

// The routes of the fixtures, point by point, each line a trkseg or rte.
// Their overviews were worked out with mpmath as for the boxes above, the
// box being the route's extent (its points and arcs) widened by the
// corridor: d = km / 6371.0088 radians north and south, and
// asin(sin(d) / cos(phi)) east and west at the route's largest latitude
// phi.
struct RouteCase {
  const char* file;
  std::string corridor;  // empty: the default of 1 km
  double km;
  std::vector<RouteLine> route;
  HandLevel overview;
};

const RouteCase ROUTE_CASES[] = {
    {"straight.gpx", "", 1, {{{35.60, 139.50}, {35.70, 139.70}}}, {11, 1817, 1818, 806, 807}},
    {"l_shape.gpx", "0.3", 0.3, {{{35.60, 139.60}, {35.60, 139.70}, {35.68, 139.70}}}, {11, 1818, 1818, 806, 807}},
    {"two_tracks.gpx",
     "",
     1,
     {{{35.60, 139.40}, {35.62, 139.42}},
      {{35.62, 139.50}, {35.60, 139.52}},
      {{35.60, 139.80}, {35.64, 139.82}, {35.66, 139.81}},
      {{35.75, 139.60}}},
     {10, 908, 909, 402, 403}},
    {"tile_corner.gpx",
     "0.1",
     0.1,
     {{{35.70583783530008, 139.74109375}, {35.71583783530008, 139.75109375}}},
     {15, 29103, 29104, 12899, 12900}},
};

// The overview level holds the whole box of the corridor, at most four
// tiles; every finer level holds the tiles within the corridor and no
// other: each tile of the overview's area at that level is measured.
TEST(AreaRun, RoutesHoldTheWholeBoxAtTheOverviewAndTheCorridorBelow) {
  for (const RouteCase& c : ROUTE_CASES) {
    SCOPED_TRACE(c.file);
    TempDir dir;
    std::vector<std::string> arguments = {"--layer", "std", "--gpx", std::string(TILEKML_GPX_DIR) + c.file};
    if (!c.corridor.empty()) arguments.insert(arguments.end(), {"--corridor", c.corridor});
    arguments.push_back("route");
    BinaryResult run = runArea(dir, arguments);
    ASSERT_EQ(run.status, 0) << run.err;
    const KmlFeatures features = readKmlFeatures(readFile(dir.file("route.kml")));
    ASSERT_TRUE(features.parsed) << features.errors;

    std::map<int, std::set<TileKey>> levels;
    for (const TileKey& tile : overlayTiles(features)) levels[tile.z].insert(tile);
    ASSERT_FALSE(levels.empty());
    EXPECT_EQ(levels.begin()->first, c.overview.zoom);
    EXPECT_EQ(levels.begin()->second, tilesOfLevels("std", {c.overview}));
    EXPECT_LE(tilesIn(c.overview), 4);
    EXPECT_EQ(levels.rbegin()->first, std::max(c.overview.zoom, 16));

    for (auto& [z, held] : levels) {
      if (z == c.overview.zoom) continue;
      SCOPED_TRACE("zoom " + std::to_string(z));
      const int shift = z - c.overview.zoom;
      const HandLevel area{z, c.overview.xFirst << shift, ((c.overview.xLast + 1) << shift) - 1,
                           c.overview.yFirst << shift, ((c.overview.yLast + 1) << shift) - 1};
      std::int64_t inside = 0;
      for (const TileKey& tile : tilesOfLevels("std", {area})) {
        const TileDistance distance = tileToRouteKm(tile, c.route, c.km);
        if (held.contains(tile)) {
          ++inside;
          EXPECT_LE(distance.km, c.km + distance.step) << describe(tile) << " is held";
        } else {
          EXPECT_GT(distance.km, c.km) << describe(tile) << " is left out";
        }
      }
      EXPECT_EQ(inside, static_cast<std::int64_t>(held.size())) << "tiles outside the overview's area";
      EXPECT_LT(held.size(), static_cast<std::size_t>(tilesIn(area))) << "the corridor is narrower than the box";
    }
  }
}

}  // namespace
}  // namespace tilekml
