// The fetcher's check of a tile body beside decoding the same tile for
// use, for a PNG and a JPEG tile: what the check costs on every fetched
// body, against the decode it stands in for.
#include <benchmark/benchmark.h>
#include <spng.h>

#include <cstdlib>
#include <random>
#include <string>

#include "imagery/image_decoding.h"
#include "imagery/jpeg_encoding.h"
#include "imagery/tile_check.h"
#include "imagery/tile_size.h"

namespace {

using namespace tilekml::imagery;

// A pale ground crossed by dark lines at random, like a map tile's.
RgbImage mapLikeTile() {
  RgbImage tile;
  resizeImage(tile, TILE_PIXELS, TILE_PIXELS, false);
  std::fill(tile.bytes.begin(), tile.bytes.end(), std::uint8_t{235});
  std::minstd_rand random(3);
  for (int line = 0; line < 40; ++line) {
    const int y = static_cast<int>(random() % TILE_PIXELS);
    const auto shade = static_cast<std::uint8_t>(random() % 160);
    for (int x = 0; x < TILE_PIXELS; ++x) tile.row((y + x / 8) % TILE_PIXELS)[x * RGB_CHANNELS] = shade;
  }
  return tile;
}

std::string pngTile(const RgbImage& tile) {
  spng_ctx* png = spng_ctx_new(SPNG_CTX_ENCODER);
  spng_set_option(png, SPNG_ENCODE_TO_BUFFER, 1);
  spng_ihdr header{};
  header.width = header.height = TILE_PIXELS;
  header.bit_depth = 8;
  header.color_type = SPNG_COLOR_TYPE_TRUECOLOR;
  spng_set_ihdr(png, &header);
  spng_encode_image(png, tile.bytes.data(), tile.bytes.size(), SPNG_FMT_PNG, SPNG_ENCODE_FINALIZE);
  std::size_t size = 0;
  int code = 0;
  void* buffer = spng_get_png_buffer(png, &size, &code);
  std::string bytes(static_cast<const char*>(buffer), size);
  std::free(buffer);
  spng_ctx_free(png);
  return bytes;
}

const std::string& tileBytes(bool jpeg) {
  static const std::string PNG = pngTile(mapLikeTile());
  static const std::string JPEG = encodeJpeg(mapLikeTile(), DEFAULT_JPEG_QUALITY).value();
  return jpeg ? JPEG : PNG;
}

void checkTile(benchmark::State& state) {
  const std::string& bytes = tileBytes(state.range(0) != 0);
  for (auto _ : state) benchmark::DoNotOptimize(checkTileImage(bytes).ok());
}

void decodeTile(benchmark::State& state) {
  const std::string& bytes = tileBytes(state.range(0) != 0);
  RgbImage tile;
  resizeImage(tile, TILE_PIXELS, TILE_PIXELS, false);
  for (auto _ : state) benchmark::DoNotOptimize(decodeImageInto(bytes, tile, {0, 0, TILE_PIXELS, TILE_PIXELS}).ok());
}

// Argument 0: the PNG tile; 1: the JPEG tile.
BENCHMARK(checkTile)->Arg(0)->Arg(1);
BENCHMARK(decodeTile)->Arg(0)->Arg(1);

}  // namespace
