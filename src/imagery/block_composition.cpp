#include "imagery/block_composition.h"

#include <algorithm>
#include <cstddef>
#include <string>

#include "imagery/image_decoding.h"
#include "imagery/tile_size.h"

namespace tilekml::imagery {

namespace {

void fillWhite(RgbImage& image, const PixelWindow& window) {
  const std::size_t rowBytes = static_cast<std::size_t>(window.width) * RGB_CHANNELS;
  for (int y = window.top; y < window.top + window.height; ++y) {
    std::fill_n(image.row(y) + static_cast<std::size_t>(window.left) * RGB_CHANNELS, rowBytes, WHITE);
  }
}

}  // namespace

Result<> composeBlock(int columns, int rows, std::span<const std::optional<std::string_view>> tiles, RgbImage& block) {
  if (columns < 1 || columns > BLOCK_TILES || rows < 1 || rows > BLOCK_TILES) {
    return Refusal{"a block is 1 to " + std::to_string(BLOCK_TILES) + " tiles a side, not " + std::to_string(columns) +
                   " x " + std::to_string(rows)};
  }
  if (tiles.size() != static_cast<std::size_t>(columns * rows)) {
    return Refusal{"a block of " + std::to_string(columns) + " x " + std::to_string(rows) + " tiles given " +
                   std::to_string(tiles.size())};
  }
  resizeImage(block, columns * TILE_PIXELS, rows * TILE_PIXELS, false);
  for (int row = 0; row < rows; ++row) {
    for (int column = 0; column < columns; ++column) {
      const PixelWindow window{column * TILE_PIXELS, row * TILE_PIXELS, TILE_PIXELS, TILE_PIXELS};
      const std::optional<std::string_view>& tile = tiles[static_cast<std::size_t>(row * columns + column)];
      if (!tile) {
        fillWhite(block, window);
        continue;
      }
      Result<> decoded = decodeImageInto(*tile, block, window);
      if (!decoded.ok()) {
        return Refusal{"tile " + std::to_string(column) + "," + std::to_string(row) +
                       " of the block: " + decoded.refusal().message};
      }
    }
  }
  return DONE;
}

}  // namespace tilekml::imagery
