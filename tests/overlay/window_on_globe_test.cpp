#include <gtest/gtest.h>

#include <cstdio>
#include <string>

#include "overlay/centre_point.h"
#include "overlay/tile_window.h"
#include "overlay/window_on_globe.h"
#include "support/in_process.h"

namespace tilekml {
namespace {

using testing::InProcessRun;

TileWindow windowOf(const std::string& latitude, const std::string& longitude) {
  InProcessRun run;
  return computeTileWindow(run.rt, readCentrePoint(run.rt, latitude, longitude));
}

// The expected windows are worked by hand from the corner rules: the typed
// decimals are read as singles, a corner is the centre -+ 1/24 or 1/12
// degree, split into degrees, minutes and seconds and snapped down to 15.
TEST(WindowOnGlobe, TilesMayReachTheLimitsButNotPassThem) {
  struct Case {
    const char* latitude;
    const char* longitude;
    const char* edge;  // the corner the case is about
    ArcSeconds count;  // that corner's count
    bool onGlobe;
  };
  const Case cases[] = {
      // 89.955 + 1/24 = 89.99667: 89 59'48" snaps to 45", the last row ends on 90.
      {"89.955", "0", "north", 323985, true},
      // 89.96 + 1/24 = 90.00167: 90 0'5" snaps to 0", a row beyond 90.
      {"89.96", "0", "north", 324000, false},
      // -89.955 - 1/24 = -89.99667: degrees -90, 0 minutes, 11 seconds snap to 0.
      {"-89.955", "0", "south", -324000, true},
      // -89.96 - 1/24 = -90.00167: degrees -91, 59 minutes, 54 seconds snap to 45.
      {"-89.96", "0", "south", -324015, false},
      // 179.913 + 1/12 = 179.99633: 179 59'46" snaps to 45", the last column ends on 180.
      {"0", "179.913", "east", 647985, true},
      // 179.92 + 1/12 = 180.00333: 180 0'11" snaps to 0", a column beyond 180.
      {"0", "179.92", "east", 648000, false},
      // -179.916 - 1/12 = -179.99933: degrees -180, 0 minutes, 2 seconds snap to 0.
      {"0", "-179.916", "west", -648000, true},
      // -179.9167 - 1/12 = -180.00003: degrees -181, 59 minutes, 59 seconds snap to 45.
      {"0", "-179.9167", "west", -648015, false},
      // The two centres near the corners of the map: north 90 1'45" and east
      // 180 4'15"; south -91 + 58'0" and west -181 + 55'30".
      {"89.99", "179.99", "north", 324105, false},
      {"89.99", "179.99", "east", 648255, false},
      {"-89.99", "-179.99", "south", -324120, false},
      {"-89.99", "-179.99", "west", -648270, false},
  };
  for (const Case& c : cases) {
    TileWindow window = windowOf(c.latitude, c.longitude);
    const std::string edge = c.edge;
    ArcSeconds count = edge == "north"   ? window.north
                       : edge == "south" ? window.south
                       : edge == "east"  ? window.east
                                         : window.west;
    EXPECT_EQ(count, c.count) << c.latitude << " / " << c.longitude << " " << edge;
    EXPECT_EQ(windowOnGlobe(window), c.onGlobe) << c.latitude << " / " << c.longitude;
  }
}

TEST(WindowOnGlobe, RefusalIsInvalidArgumentAtTheProgramsOwnSite) {
  InProcessRun run;
  auto raised = testing::raisedBy(run.rt, [&] { refuseWindowOffGlobe(windowOf("89.99", "179.99")); });
  ASSERT_TRUE(raised);
  EXPECT_EQ(raised->code, ERR_INVALID_ARGUMENT);
  EXPECT_EQ(raised->location, LOC_WINDOW_OFF_GLOBE);
  EXPECT_FALSE(testing::raisedBy(run.rt, [&] { refuseWindowOffGlobe(windowOf("35_40_30", "139_45_0")); }));
}

// Centres all over Japan, from the southern islands to the north of
// Hokkaido, in both input forms: every window is an ordinary one and none is
// refused.
TEST(WindowOnGlobe, CentresAcrossJapanAreAllAccepted) {
  auto decimal = [](double degrees) {
    char text[16];
    std::snprintf(text, sizeof text, "%.2f", degrees);
    return std::string(text);
  };
  for (int row = 0; row < 15; ++row) {
    for (int column = 0; column < 20; ++column) {
      std::string latitude, longitude;
      if ((row + column) % 2 == 0) {
        latitude = std::to_string(24 + row * 3 / 2) + "_" + std::to_string(7 * column % 60) + "_" +
                   std::to_string((13 * row + column) % 60);
        longitude = std::to_string(123 + column * 3 / 2) + "_" + std::to_string(11 * row % 60) + "_" +
                    std::to_string(17 * column % 60);
      } else {
        latitude = decimal(24.05 + row * 1.5);
        longitude = decimal(123.07 + column * 1.55);
      }
      TileWindow window = windowOf(latitude, longitude);
      int rows = (window.north - window.south) / 15 + 1;
      int columns = (window.east - window.west) / 15 + 1;
      EXPECT_TRUE(rows >= 20 && rows <= 22 && columns >= 40 && columns <= 42) << latitude << " / " << longitude;
      EXPECT_TRUE(windowOnGlobe(window)) << latitude << " / " << longitude;
    }
  }
}

}  // namespace
}  // namespace tilekml
