// The fetcher's check of a tile body: a whole 256 x 256 PNG or JPEG
// passes, and no cut-off, corrupt or foreign body does.
#include <gtest/gtest.h>
#include <turbojpeg.h>

#include <random>

#include "imagery/test_images.h"
#include "imagery/tile_check.h"

namespace tilekml::imagery {
namespace {

// A tile with detail in every block, so that its entropy-coded data fills
// most of the file and a cut anywhere lands inside it.
RgbImage noisyTile() {
  RgbImage image;
  resizeImage(image, 256, 256, false);
  std::minstd_rand random(7);
  for (std::uint8_t& byte : image.bytes) byte = static_cast<std::uint8_t>(random() % 256);
  return image;
}

std::string pngTile(const RgbImage& image, bool interlaced) {
  return testing::pngBytes({.width = 256, .height = 256, .interlaced = interlaced, .samples = image.bytes});
}

struct Tile {
  const char* name;
  std::string bytes;
};

std::vector<Tile> goodTiles() {
  const RgbImage noisy = noisyTile();
  return {
      {"PNG", pngTile(noisy, false)},
      {"interlaced PNG", pngTile(noisy, true)},
      {"flat PNG", testing::solidPngTile({10, 20, 30})},
      {"baseline JPEG", testing::jpegBytes(noisy, 85, TJSAMP_420, 0)},
      {"progressive JPEG", testing::jpegBytes(noisy, 85, TJSAMP_420, TJFLAG_PROGRESSIVE)},
      {"grey JPEG", testing::jpegBytes(noisy, 85, TJSAMP_GRAY, 0)},
  };
}

TEST(TileCheck, WholeTilesPass) {
  for (const Tile& tile : goodTiles()) {
    Result<> checked = checkTileImage(tile.bytes);
    EXPECT_TRUE(checked.ok()) << tile.name << ": " << checked.refusal().message;
  }
}

// A transfer can stop after any byte: 256 cuts spread over the body, and
// each of the last 64 bytes, where the closing chunk or marker is.
TEST(TileCheck, EveryCutOffTileIsRefused) {
  for (const Tile& tile : goodTiles()) {
    const std::size_t size = tile.bytes.size();
    std::vector<std::size_t> lengths;
    for (std::size_t k = 0; k < 256; ++k) lengths.push_back(size * k / 256);
    for (std::size_t length = size - 64; length < size; ++length) lengths.push_back(length);
    for (std::size_t length : lengths) {
      EXPECT_FALSE(checkTileImage(std::string_view(tile.bytes).substr(0, length)).ok())
          << tile.name << " cut to " << length << " of " << size << " bytes";
    }
  }
}

TEST(TileCheck, RefusesCorruptForeignAndWrongSizedBodies) {
  std::string png = pngTile(noisyTile(), false);
  std::string corruptPng = png;
  corruptPng[png.size() / 2] = static_cast<char>(corruptPng[png.size() / 2] ^ 0x20);  // fails the chunk's CRC
  std::string jpeg = testing::jpegBytes(noisyTile(), 85, TJSAMP_420, 0);
  // A marker inside the entropy-coded data: libjpeg warns of corrupt data.
  std::string corruptJpeg = jpeg;
  corruptJpeg[jpeg.size() / 2] = '\xff';
  corruptJpeg[jpeg.size() / 2 + 1] = '\xd9';
  const Tile CASES[] = {
      {"an error page", "<!DOCTYPE html><html><head><title>404 Not Found</title></head></html>"},
      {"JSON", "{\"error\":\"not found\"}"},
      {"corrupt PNG", corruptPng},
      {"corrupt JPEG", corruptJpeg},
      {"512 x 512 PNG",
       testing::pngBytes(
           {.width = 512, .height = 512, .colourType = 0, .samples = std::vector<std::uint8_t>(512 * 512, 128)})},
      {"255 x 256 JPEG", testing::jpegBytes(testing::solidImage(255, 256, {1, 2, 3}), 85, TJSAMP_420, 0)},
      {"a PNG signature before a JPEG", png.substr(0, 8) + jpeg},
  };
  for (const Tile& c : CASES) {
    Result<> checked = checkTileImage(c.bytes);
    ASSERT_FALSE(checked.ok()) << c.name;
    EXPECT_FALSE(checked.refusal().message.empty()) << c.name;
  }
}

}  // namespace
}  // namespace tilekml::imagery
