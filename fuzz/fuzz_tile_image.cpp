// The fetcher's tile check on arbitrary bytes: no crash, no leak, and a
// body that passes it decodes into a tile's place as a block needs it.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "imagery/image_decoding.h"
#include "imagery/tile_check.h"
#include "imagery/tile_size.h"

using namespace tilekml::imagery;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view bytes(reinterpret_cast<const char*>(data), size);
  if (!checkTileImage(bytes).ok()) return 0;
  static RgbImage tile;
  resizeImage(tile, TILE_PIXELS, TILE_PIXELS, false);
  if (!decodeImageInto(bytes, tile, {0, 0, TILE_PIXELS, TILE_PIXELS}).ok()) std::abort();
  return 0;
}
