#include "overlay/tile_window.h"

#include <cstdint>

#include "run/run_frame.h"
#include "numeric/arithmetic.h"
#include "numeric/conversions.h"

namespace tilekml {
namespace {

// The snap is a chain of tests, three statements a branch (the test, the
// store, the jump) and the closing one: the first true test stores its
// value and leaves the chain.
constexpr std::uint16_t SNAP_BRANCH_LINES = 3;
constexpr std::uint16_t SNAP_LAST_LINE = 12;

struct Corner {
  double value = 0;
  CornerParts parts;
};

Corner corner(Runtime& rt, std::uint16_t line, double from, double offset, bool add,
              std::uint16_t splitLine) {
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
  Extended count = ar.add(ar.add(ar.mul(ar.of(parts.degrees), ar.of(3600)),
                                 ar.mul(ar.of(parts.minutes), ar.of(60))),
                          ar.of(parts.seconds));
  return roundToInt32(count, rt.arith);
}

}  // namespace

CornerParts splitCorner(Runtime& rt, double value, std::uint16_t firstLine) {
  Arithmetic ar(rt.arith);
  CornerParts parts;
  beginStatement(rt, firstLine);
  parts.degrees = roundToInt16(floorValue(ar.of(value), rt.arith), rt.arith);

  beginStatement(rt, firstLine + 1);
  Extended fraction = ar.sub(ar.of(value), ar.of(parts.degrees));
  parts.minutes = roundToInt16(floorValue(ar.mul(fraction, ar.of(60)), rt.arith), rt.arith);

  beginStatement(rt, firstLine + 2);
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
  std::uint16_t line = firstLine;
  for (const Branch& branch : BRANCHES) {
    beginStatement(rt, line);
    if (seconds < branch.below) {
      beginStatement(rt, static_cast<std::uint16_t>(line + 1));
      snapped = branch.snapped;
      break;
    }
    line = static_cast<std::uint16_t>(line + SNAP_BRANCH_LINES);
  }
  beginStatement(rt, static_cast<std::uint16_t>(firstLine + SNAP_LAST_LINE));
  return snapped;
}

TileWindow computeTileWindow(Runtime& rt, const CentrePoint& centre) {
  Corner south = corner(rt, 60, centre.latitude, HALF_HEIGHT_DEG, false, 61);
  Corner west = corner(rt, 64, centre.longitude, HALF_WIDTH_DEG, false, 65);
  Corner north = corner(rt, 69, centre.latitude, HALF_HEIGHT_DEG, true, 70);
  Corner east = corner(rt, 73, centre.longitude, HALF_WIDTH_DEG, true, 74);

  south.parts.seconds = snapSeconds(rt, south.parts.seconds, 80);
  west.parts.seconds = snapSeconds(rt, west.parts.seconds, 93);
  TileWindow window;
  window.south = cornerCount(rt, south.parts, 107);
  window.west = cornerCount(rt, west.parts, 108);

  north.parts.seconds = snapSeconds(rt, north.parts.seconds, 112);
  east.parts.seconds = snapSeconds(rt, east.parts.seconds, 125);
  window.north = cornerCount(rt, north.parts, 139);
  window.east = cornerCount(rt, east.parts, 140);
  return window;
}

}  // namespace tilekml
