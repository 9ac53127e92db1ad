// The levels' Lod as a viewer honouring Regions applies it: every view of
// the area, straight down or steeply tilted, from 2,000 km down to 300 m,
// draws every point of it. Also the evaluator itself: its measure of a box
// against the size worked out by hand, and its walk through linked
// documents.
#include <gtest/gtest.h>

#include <cmath>
#include <map>
#include <numbers>
#include <string>
#include <vector>

#include "layers/hand_derived_tiles.h"
#include "layers/live_document.h"
#include "support/lod_evaluator.h"
#include "support/lod_views.h"

namespace tilekml::layers {
namespace {

using tilekml::testing::describe;
using tilekml::testing::DocumentLoader;
using tilekml::testing::LodBox;
using tilekml::testing::LodEvaluator;
using tilekml::testing::LookAt;
using tilekml::testing::ViewReport;
using tilekml::testing::viewsOver;

constexpr double PI = std::numbers::pi;
constexpr double RADIUS_M = 6371008.8;
// 1600 pixels across a 60 degree field: 800 / tan(30 degrees).
const double FOCAL = 800 / std::tan(PI / 6);

const std::string GSI = "https://cyberjapandata.gsi.go.jp";

LodBox boxOf(const ArcSecondArea& area) {
  auto degrees = [](std::int64_t seconds) { return static_cast<double>(seconds) / 3600.0; };
  return {degrees(area.north), degrees(area.south), degrees(area.east), degrees(area.west)};
}

struct FlatDocument {
  LivePlan plan;
  std::string kml;
  LodBox area;
};

// The flat document of the default window: centre 35.675, 139.75.
FlatDocument defaultWindow() {
  const HandCase& c = HAND_DERIVED_TILES[0];
  const ArcSecondArea area = areaOfClassicWindow(c.south, c.west, c.north, c.east);
  auto plan = planLayers(area, parseLayerList("std").value(), ZoomChoice{});
  EXPECT_TRUE(plan.ok()) << plan.refusal().message;
  return {plan.value(), liveDocument(plan.value(), GSI, {35.675, 139.75}), boxOf(area)};
}

// The document as it was while the coarsest level left at 512 pixels like
// the levels between.
std::string withCoarsestLeavingAt512(const FlatDocument& flat) {
  std::string kml = flat.kml;
  const std::size_t start = kml.find("<Folder><name>ズームレベル");
  const std::size_t end = kml.find("</Folder>", start);
  const std::string open = "<maxLodPixels>-1</maxLodPixels>", old = "<maxLodPixels>512</maxLodPixels>";
  std::int64_t replaced = 0;
  for (std::size_t at = kml.find(open, start); at < end; at = kml.find(open, at)) {
    kml.replace(at, open.size(), old);
    ++replaced;
  }
  EXPECT_EQ(replaced, flat.plan.layers[0].levels[0].count);
  return kml;
}

DocumentLoader only(const std::string& kml) {
  return [kml](const std::string& address) -> std::optional<std::string> {
    if (address == "doc.kml") return kml;
    return std::nullopt;
  };
}

// Beside each view, the same view of the document as it was while the
// coarsest level left at 512 pixels: the evaluator does find the band no
// level drew then, at the steep tilt (the coarse tiles reaching towards
// the camera too large, the finer ones farther off too small), and none
// straight down.
TEST(RegionLod, EveryViewOfTheDefaultWindowDrawsAllOfIt) {
  const FlatDocument flat = defaultWindow();
  const std::string old = withCoarsestLeavingAt512(flat);
  const LodEvaluator evaluator;
  std::map<double, int> oldViewsWithHoles;
  for (double tilt : {0.0, 60.0, 80.0}) {
    for (const LookAt& view : viewsOver(tilt, flat.area)) {
      const ViewReport now = evaluator.evaluate("doc.kml", only(flat.kml), view, flat.area);
      const ViewReport before = evaluator.evaluate("doc.kml", only(old), view, flat.area);
      ASSERT_TRUE(now.errors.empty()) << now.errors.front();
      EXPECT_GT(now.samples, 0) << describe(view);
      EXPECT_EQ(now.holes, 0) << describe(view);
      // The coarsest level adds at most its own tiles to a view.
      EXPECT_LE(now.active.size(), before.active.size() + OVERVIEW_TILES) << describe(view);
      if (before.holes > 0) ++oldViewsWithHoles[tilt];
    }
  }
  EXPECT_GT(oldViewsWithHoles[80.0], 0);
  EXPECT_EQ(oldViewsWithHoles[0.0], 0);
}

// Straight down at a box around the looked-at point, the box is a nearly
// flat patch at the range: its size on screen is the focal length times
// its ground size over the range, its ground size R cos(lat) dLon by
// R dLat. Tilted by t, its depth shrinks by cos(t) to first order.
TEST(RegionLod, BoxesMeasureTheirSizeOnScreen) {
  const LodEvaluator evaluator;
  const double latitude = 35.7, longitude = 139.75, d = 0.004;
  const LodBox box{latitude + d / 2, latitude - d / 2, longitude + d / 2, longitude - d / 2};
  const double width = RADIUS_M * std::cos(latitude * PI / 180) * d * PI / 180, depth = RADIUS_M * d * PI / 180;
  const double down = evaluator.boxPixels(box, {latitude, longitude, 1000, 0, 0});
  EXPECT_NEAR(down, FOCAL * std::sqrt(width * depth) / 1000, 0.005 * down);

  const LodBox small{latitude + 0.0002, latitude - 0.0002, longitude + 0.0002, longitude - 0.0002};
  const double smallWidth = width / 10, smallDepth = depth / 10;
  const double tilted = evaluator.boxPixels(small, {latitude, longitude, 5000, 60, 30});
  EXPECT_NEAR(tilted, FOCAL * std::sqrt(smallWidth * smallDepth * std::cos(PI / 3)) / 5000, 0.01 * tilted);

  // Behind the camera, and beside the view.
  EXPECT_EQ(evaluator.boxPixels(box, {latitude - 0.1, longitude, 1000, 80, 180}), 0);
  EXPECT_EQ(evaluator.boxPixels(box, {latitude, longitude + 1, 1000, 0, 0}), 0);
  // Reaching past the screen's edges, it measures all it would cover.
  const double close = evaluator.boxPixels(box, {latitude, longitude, 50, 0, 0});
  EXPECT_NEAR(close, FOCAL * std::sqrt(width * depth) / 50, 0.005 * close);
}

// A document linking another through a NetworkLink with a Region, that
// one linking a third by a relative href: the links are followed while
// their Regions are active, each href resolved against the document that
// holds it.
TEST(RegionLod, LinkedDocumentsLoadWhileTheirRegionIsActive) {
  const std::string region =
      "<Region><LatLonAltBox><north>35.702</north><south>35.698</south><east>139.752</east>"
      "<west>139.748</west></LatLonAltBox><Lod><minLodPixels>128</minLodPixels></Lod></Region>";
  const std::string overlay =
      "<LatLonBox><north>35.702</north><south>35.698</south><east>139.752</east>"
      "<west>139.748</west></LatLonBox>";
  const std::string head = "<kml xmlns=\"http://www.opengis.net/kml/2.2\"><Document>";
  const std::map<std::string, std::string> files = {
      {"out/doc.kml", head + "<NetworkLink>" + region + "<Link><href>std/16/1.kml</href></Link></NetworkLink>" +
                          "<NetworkLink><Link><href>gone.kml</href></Link></NetworkLink></Document></kml>"},
      {"out/std/16/1.kml", head + "<GroundOverlay><name>one</name>" + overlay +
                               "</GroundOverlay><NetworkLink><Link><href>../../std/17/2.kml</href></Link>"
                               "</NetworkLink></Document></kml>"},
      {"out/std/17/2.kml", head + "<GroundOverlay><name>two</name>" + overlay + "</GroundOverlay></Document></kml>"},
  };
  const DocumentLoader load = [&files](const std::string& address) -> std::optional<std::string> {
    auto found = files.find(address);
    if (found == files.end()) return std::nullopt;
    return found->second;
  };
  const LodBox area{35.702, 35.698, 139.752, 139.748};
  const LodEvaluator evaluator;

  const ViewReport near = evaluator.evaluate("out/doc.kml", load, {35.7, 139.75, 1000, 0, 0}, area);
  ASSERT_EQ(near.active.size(), 2u);
  EXPECT_EQ(near.active[0].name, "one");
  EXPECT_EQ(near.active[1].name, "two");
  EXPECT_EQ(near.holes, 0);
  ASSERT_EQ(near.errors.size(), 1u);
  EXPECT_NE(near.errors[0].find("out/gone.kml"), std::string::npos) << near.errors[0];

  // From 200 km the box is under 128 pixels: nothing linked is loaded.
  const ViewReport far = evaluator.evaluate("out/doc.kml", load, {35.7, 139.75, 200000, 0, 0}, area);
  EXPECT_TRUE(far.active.empty());
  EXPECT_EQ(far.holes, far.samples);
}

TEST(RegionLod, HrefsResolveAgainstTheirDocument) {
  using tilekml::testing::resolveHref;
  EXPECT_EQ(resolveHref("doc.kml", "std/16/1/2.kml"), "std/16/1/2.kml");
  EXPECT_EQ(resolveHref("std/16/1/2.kml", "../../17/2/4.kml"), "std/17/2/4.kml");
  EXPECT_EQ(resolveHref("std/16/1/2.kml", "3.kml"), "std/16/1/3.kml");
  EXPECT_EQ(resolveHref("/tmp/out/doc.kml", "./a/b.kml"), "/tmp/out/a/b.kml");
  EXPECT_EQ(resolveHref("std/16/1/2.kml", "https://example.com/x.kml"), "https://example.com/x.kml");
}

}  // namespace
}  // namespace tilekml::layers
