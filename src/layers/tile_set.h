// The tiles of one level that a plan holds, kept as runs along rows: a
// rectangle is one run a row and a corridor a few, so a level of a million
// tiles takes a few thousand runs, never a record per tile.
#pragma once

#include <cstdint>
#include <vector>

#include "layers/web_mercator.h"

namespace tilekml::layers {

// The tiles xFirst..xLast of row y, both ends included.
struct TileRowSpan {
  std::int64_t y = 0;
  std::int64_t xFirst = 0;
  std::int64_t xLast = 0;
};

struct TileSet {
  int zoom = 0;
  std::vector<TileRowSpan> spans;  // by row from the north, then from the west; runs never touch
  TileRange bounds;                // the smallest range holding every tile; meaningless when empty
  std::int64_t count = 0;

  bool empty() const { return count == 0; }
  bool contains(std::int64_t x, std::int64_t y) const;
};

// Every tile of the range.
TileSet tileSetOf(const TileRange& range);

// The union of runs given in any order, overlapping or touching.
TileSet tileSetOfSpans(int zoom, std::vector<TileRowSpan> spans);

}  // namespace tilekml::layers
