#include <gtest/gtest.h>

#include "overlay/statement_lines.h"
#include "overlay/tile_table.h"
#include "support/in_process.h"

namespace tilekml {
namespace {

using testing::InProcessRun;

const std::string BASE = "https://example.test/data/15nti/new/";

struct Tiles : InProcessRun {
  Tiles() {
    declareArray(table.urls, {TILE_SLOTS});
    declareArray(table.edges, {TILE_SLOTS, 1});
  }
  TileTable table;
};

TEST(TileNames, NamesAndUrlTails) {
  struct Case {
    ArcSeconds x, y;
    const char* name;
    const char* tail;
  };
  const Case cases[] = {
      {502785, 128265, "50278500-12826500-img.png", "50278500/50278500-12826500-img.png"},
      {503100, 128400, "50310000-12840000-img.png", "50310000/50310000-12840000-img.png"},
      {544050, -122085, "54405000--12208500-img.png", "54405000/54405000--12208500-img.png"},
      {-300, 135, "-30000-13500-img.png", "/-30000-13500-img.png"},
  };
  for (const Case& c : cases) {
    Tiles run;
    EXPECT_EQ(makeTileName(run.rt, c.x, c.y), c.name);
    enumerateTiles(run.rt, TileWindow{c.y, c.x, c.y, c.x}, BASE, run.table);
    ASSERT_EQ(run.table.tileCount, 1);
    EXPECT_EQ(elementAt(run.table.urls, {1}), BASE + c.tail);
  }
}

TEST(TileEnumeration, WalksLatitudeInsideLongitudeAndListsEveryTile) {
  Tiles run;
  // Three rows by two columns from the south-west corner.
  TileWindow window{128265, 502785, 128295, 502800};
  enumerateTiles(run.rt, window, BASE, run.table);
  ASSERT_EQ(run.table.tileCount, 6);
  const char* order[] = {"50278500-12826500", "50278500-12828000", "50278500-12829500",
                         "50280000-12826500", "50280000-12828000", "50280000-12829500"};
  for (std::int16_t i = 1; i <= 6; ++i) {
    EXPECT_NE(elementAt(run.table.urls, {i}).find(order[i - 1]), std::string::npos) << i;
  }
  // Edges: the count divided by 3600, rounded to double.
  EXPECT_EQ(elementAt(run.table.edges, {1, WEST_EDGE}), 139.6625);
  EXPECT_EQ(elementAt(run.table.edges, {1, SOUTH_EDGE}), 35.62916666666667);
  EXPECT_EQ(elementAt(run.table.edges, {6, SOUTH_EDGE}), 128295 / 3600.0);
  // One console line per tile: the running number in a 14-column zone.
  EXPECT_TRUE(run.terminal.output.starts_with(" 1" + std::string(12, ' ') + "50278500-12826500-img.png\r\n"));
  EXPECT_NE(run.terminal.output.find(" 6" + std::string(12, ' ') + "50280000-12829500-img.png\r\n"), std::string::npos);
}

TEST(TileEnumeration, TheTableHoldsFiveThousandTiles) {
  Tiles run;
  // 101 columns by 50 rows: tile 5001 is listed, then its store fails.
  TileWindow window{0, 0, 49 * 15, 100 * 15};
  auto raised = testing::raisedBy(run.rt, [&] { enumerateTiles(run.rt, window, BASE, run.table); });
  ASSERT_TRUE(raised);
  EXPECT_EQ(raised->code, ERR_SUBSCRIPT);
  EXPECT_EQ(raised->line, lines::STORE_TILE_URL);
  EXPECT_EQ(run.table.tileCount, 5001);
  // " 5001 " takes six columns; eight blanks fill the zone.
  EXPECT_NE(run.terminal.output.find("\n 5001" + std::string(9, ' ') + "150000-000-img.png\r\n"), std::string::npos);
}

}  // namespace
}  // namespace tilekml
