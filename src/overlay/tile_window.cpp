#include "overlay/tile_window.h"

#include <cstdint>

#include "numeric/arithmetic.h"
#include "numeric/conversions.h"
#include "overlay/statement_lines.h"
#include "run/run_frame.h"

namespace tilekml {
namespace {

struct Corner {
  double value = 0;
  CornerParts parts;
};

Corner corner(Runtime& rt, std::uint16_t line, double from, double offset, bool add, std::uint16_t splitLine) {
  beginStatement(rt, line);
  Arithmetic ar(rt.arith);
  Extended v = add ? ar.add(ar.of(from), ar.of(offset)) : ar.sub(ar.of(from), ar.of(offset));
  Corner c;
  c.value = ar.storeDouble(v);
  c.parts = splitCorner(rt, c.value, splitLine);
  return c;
}

// (d * 3600 + m * 60) + s, stored as a 32-bit count.
ArcSeconds cornerCount(Runtime& rt, const CornerParts& parts, std::uint16_t line) {
  beginStatement(rt, line);
  Arithmetic ar(rt.arith);
  Extended count = ar.add(ar.add(ar.mul(ar.of(parts.degrees), ar.of(3600)), ar.mul(ar.of(parts.minutes), ar.of(60))),
                          ar.of(parts.seconds));
  return roundToInt32(count, rt.arith);
}

}  // namespace

CornerParts splitCorner(Runtime& rt, double value, std::uint16_t firstLine) {
  Arithmetic ar(rt.arith);
  CornerParts parts;
  beginStatement(rt, lines::after(firstLine, lines::SPLIT_DEGREES));
  parts.degrees = roundToInt16(floorValue(ar.of(value), rt.arith), rt.arith);

  beginStatement(rt, lines::after(firstLine, lines::SPLIT_MINUTES));
  Extended fraction = ar.sub(ar.of(value), ar.of(parts.degrees));
  parts.minutes = roundToInt16(floorValue(ar.mul(fraction, ar.of(60)), rt.arith), rt.arith);

  beginStatement(rt, lines::after(firstLine, lines::SPLIT_SECONDS));
  fraction = ar.sub(ar.of(value), ar.of(parts.degrees));
  Extended rest = ar.sub(fraction, ar.div(ar.of(parts.minutes), ar.of(60.0)));
  parts.seconds = roundToInt16(floorValue(ar.mul(rest, ar.of(3600)), rt.arith), rt.arith);
  return parts;
}

std::int16_t snapSeconds(Runtime& rt, std::int16_t seconds, std::uint16_t firstLine) {
  struct Branch {
    std::int32_t below;  // the branch is taken when seconds < below
    std::int16_t snapped;
  };
  // The last branch is the final else: always taken.
  constexpr Branch BRANCHES[] = {{15, 0}, {30, 15}, {45, 30}, {INT16_MAX + 1, 45}};
  std::int16_t snapped = 0;
  std::uint16_t test = firstLine;
  for (const Branch& branch : BRANCHES) {
    beginStatement(rt, test);
    if (seconds < branch.below) {
      beginStatement(rt, lines::after(test, lines::SNAP_STORE));
      snapped = branch.snapped;
      break;
    }
    test = lines::after(test, lines::SNAP_BRANCH_STATEMENTS);
  }
  beginStatement(rt, lines::after(firstLine, lines::SNAP_END));
  return snapped;
}

TileWindow computeTileWindow(Runtime& rt, const CentrePoint& centre) {
  using namespace lines;
  Corner south = corner(rt, SOUTH_CORNER, centre.latitude, HALF_HEIGHT_DEG, false, SPLIT_SOUTH_CORNER);
  Corner west = corner(rt, WEST_CORNER, centre.longitude, HALF_WIDTH_DEG, false, SPLIT_WEST_CORNER);
  Corner north = corner(rt, NORTH_CORNER, centre.latitude, HALF_HEIGHT_DEG, true, SPLIT_NORTH_CORNER);
  Corner east = corner(rt, EAST_CORNER, centre.longitude, HALF_WIDTH_DEG, true, SPLIT_EAST_CORNER);

  south.parts.seconds = snapSeconds(rt, south.parts.seconds, SNAP_SOUTH_SECONDS);
  west.parts.seconds = snapSeconds(rt, west.parts.seconds, SNAP_WEST_SECONDS);
  TileWindow window;
  window.south = cornerCount(rt, south.parts, COUNT_SOUTH_SECONDS);
  window.west = cornerCount(rt, west.parts, COUNT_WEST_SECONDS);

  north.parts.seconds = snapSeconds(rt, north.parts.seconds, SNAP_NORTH_SECONDS);
  east.parts.seconds = snapSeconds(rt, east.parts.seconds, SNAP_EAST_SECONDS);
  window.north = cornerCount(rt, north.parts, COUNT_NORTH_SECONDS);
  window.east = cornerCount(rt, east.parts, COUNT_EAST_SECONDS);
  return window;
}

}  // namespace tilekml
