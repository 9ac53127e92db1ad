// The tile window: the four corners of the window around the centre,
// taken down to the 15-arc-second grid.
#pragma once

#include <cstdint>

#include "overlay/centre_point.h"
#include "run/runtime.h"

namespace tilekml {

// A signed count of seconds of arc.
using ArcSeconds = std::int32_t;

// 1/24 and 1/12 degree as the doubles 3FA5555555555555 and 3FB5555555555555.
inline constexpr double HALF_HEIGHT_DEG = 0.041666666666666664353702032030923874117434024810791015625;
inline constexpr double HALF_WIDTH_DEG = 0.08333333333333332870740406406184774823486804962158203125;

struct CornerParts {
  std::int16_t degrees = 0;
  std::int16_t minutes = 0;
  std::int16_t seconds = 0;
};

struct TileWindow {
  ArcSeconds south = 0;
  ArcSeconds west = 0;
  ArcSeconds north = 0;
  ArcSeconds east = 0;
};

// d = floor(v); m = floor((v - d) * 60); s = floor(((v - d) - m / 60) * 3600),
// by the three statements from `firstLine` on.
CornerParts splitCorner(Runtime& rt, double value, std::uint16_t firstLine);

// The seconds taken down to 0, 15, 30 or 45, by the chain of statements
// from `firstLine` on.
std::int16_t snapSeconds(Runtime& rt, std::int16_t seconds, std::uint16_t firstLine);

// The four corners, each split, snapped and counted in seconds of arc.
TileWindow computeTileWindow(Runtime& rt, const CentrePoint& centre);

}  // namespace tilekml
