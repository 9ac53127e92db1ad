// One block of tiles laid side by side into one image: up to 4 x 4 tiles,
// fewer at the area's south and east edges.
#pragma once

#include <optional>
#include <span>
#include <string_view>

#include "imagery/rgb_image.h"
#include "values/result.h"

namespace tilekml::imagery {

// Makes `block` (columns x 256) x (rows x 256) pixels from `tiles`, given
// row by row from the block's north-west tile; a tile that is not there
// (nullopt: the server has none) is white. Refused when a tile cannot be
// decoded or is not 256 x 256, or when the counts do not fit a block.
Result<> composeBlock(int columns, int rows, std::span<const std::optional<std::string_view>> tiles, RgbImage& block);

}  // namespace tilekml::imagery
