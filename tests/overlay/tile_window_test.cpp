#include <gtest/gtest.h>

#include "overlay/statement_lines.h"
#include "overlay/tile_window.h"
#include "support/in_process.h"

namespace tilekml {
namespace {

using testing::InProcessRun;

struct CornerCase {
  double value;
  CornerParts parts;
};

TEST(TileWindow, SplitCornerAsTheWorkedExamples) {
  const CornerCase cases[] = {
      {35.63333333333333, {35, 37, 59}},   {139.66666666666666, {139, 39, 59}}, {35.71666666666666, {35, 42, 59}},
      {139.83333333333334, {139, 50, 0}},  {35.55833180745443, {35, 33, 29}},   {139.61666361490884, {139, 36, 59}},
      {35.64166514078776, {35, 38, 29}},   {139.78333028157553, {139, 46, 59}}, {-0.041666666666666664, {-1, 57, 30}},
      {-0.08333333333333333, {-1, 55, 0}}, {0.041666666666666664, {0, 2, 29}},  {0.08333333333333333, {0, 4, 59}},
  };
  for (const CornerCase& c : cases) {
    InProcessRun run;
    CornerParts parts = splitCorner(run.rt, c.value, lines::SPLIT_SOUTH_CORNER);
    EXPECT_EQ(parts.degrees, c.parts.degrees) << c.value;
    EXPECT_EQ(parts.minutes, c.parts.minutes) << c.value;
    EXPECT_EQ(parts.seconds, c.parts.seconds) << c.value;
  }
}

TEST(TileWindow, SecondsSnapDownToTheGrid) {
  const std::pair<std::int16_t, std::int16_t> cases[] = {
      {-1, 0}, {0, 0}, {14, 0}, {15, 15}, {29, 15}, {30, 30}, {44, 30}, {45, 45}, {59, 45},
  };
  for (auto [seconds, snapped] : cases) {
    InProcessRun run;
    EXPECT_EQ(snapSeconds(run.rt, seconds, lines::SNAP_SOUTH_SECONDS), snapped) << seconds;
  }
}

TEST(TileWindow, WorkedCentresGiveTheirWindows) {
  struct Case {
    CentrePoint centre;
    TileWindow window;
    int tiles;
  };
  const Case cases[] = {
      {{35.6749999999999971578290569595992565155029296875, 139.75}, {128265, 502785, 128565, 503400}, 882},
      {{35.674999237060546875, 139.75}, {128265, 502785, 128565, 503400}, 882},
      {{35.599998474121094, 139.6999969482422}, {127995, 502605, 128295, 503205}, 861},
      {{0, 0}, {-150, -300, 135, 285}, 800},
  };
  for (const Case& c : cases) {
    InProcessRun run;
    TileWindow w = computeTileWindow(run.rt, c.centre);
    EXPECT_EQ(w.south, c.window.south) << c.centre.latitude;
    EXPECT_EQ(w.west, c.window.west) << c.centre.longitude;
    EXPECT_EQ(w.north, c.window.north) << c.centre.latitude;
    EXPECT_EQ(w.east, c.window.east) << c.centre.longitude;
    int rows = (w.north - w.south) / 15 + 1;
    int columns = (w.east - w.west) / 15 + 1;
    EXPECT_EQ(rows * columns, c.tiles);
  }
}

TEST(TileWindow, SingleAndExactLatitudeDiffer) {
  InProcessRun single;
  EXPECT_EQ(computeTileWindow(single.rt, {35.599998474121094, 139.7}).south, 127995);
  InProcessRun exact;
  EXPECT_EQ(computeTileWindow(exact.rt, {35.6, 139.7}).south, 128010);
}

TEST(TileWindow, CornerDegreesBeyondInt16StopAtTheirLine) {
  struct Case {
    CentrePoint centre;
    std::uint16_t line;
  };
  const Case cases[] = {
      {{-32768.01, 0}, lines::SPLIT_SOUTH_CORNER},
      {{0, -32768.05}, lines::SPLIT_WEST_CORNER},
      {{32767.99, 0}, lines::SPLIT_NORTH_CORNER},
      {{0, 32767.95}, lines::SPLIT_EAST_CORNER},
  };
  for (const Case& c : cases) {
    InProcessRun run;
    auto raised = testing::raisedBy(run.rt, [&] { computeTileWindow(run.rt, c.centre); });
    ASSERT_TRUE(raised);
    EXPECT_EQ(raised->code, ERR_OVERFLOW);
    EXPECT_EQ(raised->line, c.line);
  }
}

}  // namespace
}  // namespace tilekml
