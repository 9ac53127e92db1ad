// The image work of a Garmin run on tile files already on disk: each block
// of up to 4 x 4 tiles decoded, composed, resampled to even latitude and
// encoded as baseline JPEG, one block at a time, as the tool does it.
// Usage: garmin_blocks TILE_DIR ZOOM X Y COLUMNS ROWS QUALITY OUT_DIR
// reads TILE_DIR/Y/X.png (or .jpg) for the COLUMNS x ROWS tiles from tile
// (X, Y) and writes OUT_DIR/000.jpg, 001.jpg, ... block by block.
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <optional>
#include <string>
#include <vector>

#include "imagery/block_composition.h"
#include "imagery/jpeg_encoding.h"
#include "imagery/latitude_resampling.h"
#include "imagery/tile_size.h"

namespace {

using namespace tilekml::imagery;

std::optional<std::string> tileFile(const std::filesystem::path& directory, long x, long y) {
  for (const char* extension : {".png", ".jpg"}) {
    std::ifstream in(directory / std::to_string(y) / (std::to_string(x) + extension), std::ios::binary);
    if (in) return std::string(std::istreambuf_iterator<char>(in), {});
  }
  return std::nullopt;
}

int fail(const std::string& message) {
  std::fprintf(stderr, "garmin_blocks: %s\n", message.c_str());
  return 1;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 9) return fail("usage: garmin_blocks TILE_DIR ZOOM X Y COLUMNS ROWS QUALITY OUT_DIR");
  const std::filesystem::path tiles = argv[1], out = argv[8];
  const int zoom = std::atoi(argv[2]);
  const long firstX = std::atol(argv[3]), firstY = std::atol(argv[4]);
  const int columns = std::atoi(argv[5]), rows = std::atoi(argv[6]), quality = std::atoi(argv[7]);
  // Two images serve every block: the composed one and the resampled one.
  RgbImage mercator, linear;
  int written = 0;
  for (int top = 0; top < rows; top += BLOCK_TILES) {
    for (int left = 0; left < columns; left += BLOCK_TILES) {
      const int blockColumns = std::min(BLOCK_TILES, columns - left), blockRows = std::min(BLOCK_TILES, rows - top);
      std::vector<std::optional<std::string>> bytes;
      for (int row = 0; row < blockRows; ++row) {
        for (int column = 0; column < blockColumns; ++column) {
          bytes.push_back(tileFile(tiles, firstX + left + column, firstY + top + row));
        }
      }
      std::vector<std::optional<std::string_view>> views(bytes.begin(), bytes.end());
      if (auto composed = composeBlock(blockColumns, blockRows, views, mercator); !composed.ok()) {
        return fail(composed.refusal().message);
      }
      if (auto resampled = resampleToLatitude(mercator, zoom, firstY + top, linear); !resampled.ok()) {
        return fail(resampled.refusal().message);
      }
      auto jpeg = encodeJpegUnder(linear, quality, GARMIN_JPEG_BYTE_LIMIT);
      if (!jpeg.ok()) return fail(jpeg.refusal().message);
      char name[16];
      std::snprintf(name, sizeof name, "%03d.jpg", written++);
      std::ofstream file(out / name, std::ios::binary);
      file.write(jpeg.value().bytes.data(), static_cast<std::streamsize>(jpeg.value().bytes.size()));
      if (!file.flush()) return fail("cannot write " + (out / name).string());
    }
  }
  return 0;
}
