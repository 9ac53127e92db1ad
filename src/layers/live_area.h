// The area the live document covers: the union of the classic run's tiles,
// kept in exact seconds of arc.
#pragma once

#include <cstdint>

namespace tilekml::layers {

// The classic tiles' edge length in seconds of arc.
inline constexpr std::int64_t CLASSIC_TILE_SECONDS = 15;

// 180 degrees, and the whole turn, in seconds of arc.
inline constexpr std::int64_t HALF_TURN_SECONDS = 180 * 3600;
inline constexpr std::int64_t SECONDS_PER_TURN = 2 * HALF_TURN_SECONDS;

// Edges in seconds of arc; south < north and west < east.
struct ArcSecondArea {
  std::int64_t south = 0;
  std::int64_t west = 0;
  std::int64_t north = 0;
  std::int64_t east = 0;
};

// The classic window's corner counts are the south-west corners of its
// corner tiles, so the tiles reach one tile further north and east.
inline ArcSecondArea areaOfClassicWindow(std::int32_t south, std::int32_t west, std::int32_t north, std::int32_t east) {
  return {south, west, std::int64_t{north} + CLASSIC_TILE_SECONDS, std::int64_t{east} + CLASSIC_TILE_SECONDS};
}

}  // namespace tilekml::layers
