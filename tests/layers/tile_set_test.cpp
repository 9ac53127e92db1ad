// Levels kept as runs along rows: the union of runs given in any order,
// membership, and a rectangle as a set.
#include <gtest/gtest.h>

#include "layers/tile_set.h"

namespace tilekml::layers {
namespace {

std::vector<std::vector<std::int64_t>> runsOf(const TileSet& set) {
  std::vector<std::vector<std::int64_t>> runs;
  for (const TileRowSpan& span : set.spans) runs.push_back({span.y, span.xFirst, span.xLast});
  return runs;
}

TEST(TileSet, RunsGivenInAnyOrderBecomeTheirUnion) {
  // Row 7: 3..5 and 4..9 overlap, 10..11 touches them, 13 stands apart,
  // 6..6 lies inside. Row 2 comes last but lies north. An empty run adds
  // nothing.
  const TileSet set =
      tileSetOfSpans(9, {{7, 4, 9}, {7, 13, 13}, {7, 3, 5}, {2, 20, 21}, {7, 10, 11}, {7, 6, 6}, {5, 8, 7}});
  EXPECT_EQ(runsOf(set), (std::vector<std::vector<std::int64_t>>{{2, 20, 21}, {7, 3, 11}, {7, 13, 13}}));
  EXPECT_EQ(set.count, 2 + 9 + 1);
  EXPECT_EQ(set.zoom, 9);
  EXPECT_EQ(set.bounds.zoom, 9);
  EXPECT_EQ((std::vector<std::int64_t>{set.bounds.xFirst, set.bounds.xLast, set.bounds.yFirst, set.bounds.yLast}),
            (std::vector<std::int64_t>{3, 21, 2, 7}));

  struct Probe {
    std::int64_t x, y;
    bool in;
  };
  const Probe PROBES[] = {{3, 7, true},   {11, 7, true}, {2, 7, false}, {12, 7, false}, {13, 7, true},
                          {14, 7, false}, {20, 2, true}, {21, 2, true}, {19, 2, false}, {5, 5, false},
                          {4, 6, false},  {4, 8, false}, {0, 0, false}, {22, 2, false}};
  for (const Probe& p : PROBES) EXPECT_EQ(set.contains(p.x, p.y), p.in) << p.x << "," << p.y;
}

TEST(TileSet, ARangeIsOneRunARow) {
  const TileSet set = tileSetOf({16, 58192, 58224, 25798, 25818});
  EXPECT_EQ(set.count, 33 * 21);
  ASSERT_EQ(set.spans.size(), 21u);
  EXPECT_EQ(set.spans.front().y, 25798);
  EXPECT_EQ(set.spans.back().y, 25818);
  for (const TileRowSpan& span : set.spans) {
    EXPECT_EQ(span.xFirst, 58192);
    EXPECT_EQ(span.xLast, 58224);
  }
  EXPECT_TRUE(set.contains(58224, 25818));
  EXPECT_FALSE(set.contains(58225, 25818));
  EXPECT_FALSE(set.contains(58192, 25819));
}

TEST(TileSet, NoRunsIsEmpty) {
  const TileSet set = tileSetOfSpans(4, {});
  EXPECT_TRUE(set.empty());
  EXPECT_FALSE(set.contains(0, 0));
}

}  // namespace
}  // namespace tilekml::layers
