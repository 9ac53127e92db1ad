// The sizes the image work is built around: GSI's tiles are 256 x 256
// pixels, and a Garmin device shows an image of up to 1024 x 1024 (one
// megapixel) at full resolution, so a block is at most 4 x 4 tiles.
#pragma once

namespace tilekml::imagery {

inline constexpr int TILE_PIXELS = 256;
inline constexpr int BLOCK_TILES = 4;
inline constexpr int BLOCK_PIXELS = BLOCK_TILES * TILE_PIXELS;

}  // namespace tilekml::imagery
