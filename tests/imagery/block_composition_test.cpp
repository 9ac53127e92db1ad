// Blocks of up to 4 x 4 tiles: each tile in its place, missing tiles
// white, smaller blocks at the area's edges, and the refusals.
#include <gtest/gtest.h>
#include <turbojpeg.h>

#include <cstring>

#include "imagery/block_composition.h"
#include "imagery/test_images.h"

namespace tilekml::imagery {
namespace {

using testing::Rgb;

constexpr Rgb WHITE_PIXEL{255, 255, 255};
constexpr Rgb DOT_COLOUR{0, 0, 0};
constexpr int DOT_X = 3, DOT_Y = 5;  // a dot in each tile shows it is neither shifted nor flipped

Rgb tileColour(int column, int row) {
  return {static_cast<std::uint8_t>(40 + 50 * column), static_cast<std::uint8_t>(40 + 50 * row), 120};
}

std::string dottedPngTile(Rgb colour) {
  RgbImage image = testing::solidImage(256, 256, colour);
  std::memcpy(image.row(DOT_Y) + DOT_X * 3, DOT_COLOUR.data(), 3);
  return testing::pngBytes({.width = 256, .height = 256, .samples = image.bytes});
}

// The tile at each place of a columns x rows block, where `present` says
// it is there.
struct BlockTiles {
  std::vector<std::string> bytes;
  std::vector<std::optional<std::string_view>> views;
};

BlockTiles blockTiles(int columns, int rows, const std::vector<bool>& present) {
  BlockTiles tiles;
  tiles.bytes.reserve(static_cast<std::size_t>(columns * rows));
  for (int row = 0; row < rows; ++row) {
    for (int column = 0; column < columns; ++column) {
      tiles.bytes.push_back(dottedPngTile(tileColour(column, row)));
    }
  }
  for (std::size_t i = 0; i < tiles.bytes.size(); ++i) {
    tiles.views.push_back(present[i] ? std::optional<std::string_view>(tiles.bytes[i]) : std::nullopt);
  }
  return tiles;
}

void expectTiles(const RgbImage& block, int columns, int rows, const std::vector<bool>& present) {
  ASSERT_EQ(block.width, columns * 256);
  ASSERT_EQ(block.height, rows * 256);
  for (int row = 0; row < rows; ++row) {
    for (int column = 0; column < columns; ++column) {
      const bool there = present[static_cast<std::size_t>(row * columns + column)];
      const Rgb colour = there ? tileColour(column, row) : WHITE_PIXEL;
      const int left = column * 256, top = row * 256;
      for (const auto& [x, y] : {std::pair{0, 0}, {255, 0}, {0, 255}, {255, 255}, {128, 77}}) {
        EXPECT_EQ(testing::pixelAt(block, left + x, top + y), colour) << "tile " << column << "," << row;
      }
      EXPECT_EQ(testing::pixelAt(block, left + DOT_X, top + DOT_Y), there ? DOT_COLOUR : WHITE_PIXEL)
          << "tile " << column << "," << row;
    }
  }
}

TEST(BlockComposition, TilesTakeTheirPlacesAndMissingTilesAreWhite) {
  struct Case {
    const char* name;
    int columns, rows;
    std::vector<bool> present;
  };
  const Case CASES[] = {
      {"a whole block", 4, 4, std::vector<bool>(16, true)},
      {"a block with holes",
       4,
       4,
       {true, false, true, true, true, true, true, false, false, true, true, true, true, true, true, false}},
      {"at the south-east corner", 3, 2, {true, true, false, true, true, true}},
      {"at the east edge", 1, 4, {true, true, true, true}},
      {"at the south edge", 4, 1, {false, true, true, true}},
      {"one tile", 1, 1, {true}},
  };
  // One block image for every case, as a run reuses it, so that pixels
  // left from a larger block would show.
  RgbImage block;
  for (const Case& c : CASES) {
    SCOPED_TRACE(c.name);
    const BlockTiles tiles = blockTiles(c.columns, c.rows, c.present);
    Result<> composed = composeBlock(c.columns, c.rows, tiles.views, block);
    ASSERT_TRUE(composed.ok()) << composed.refusal().message;
    expectTiles(block, c.columns, c.rows, c.present);
  }
  const std::vector<std::optional<std::string_view>> none(4, std::nullopt);
  ASSERT_TRUE(composeBlock(2, 2, none, block).ok());
  expectTiles(block, 2, 2, std::vector<bool>(4, false));
}

TEST(BlockComposition, PngAndJpegTilesMixInOneBlock) {
  const std::string png = testing::solidPngTile({200, 0, 0});
  const std::string jpeg = testing::jpegBytes(testing::solidImage(256, 256, {0, 0, 200}), 90, TJSAMP_420, 0);
  const std::vector<std::optional<std::string_view>> tiles = {png, jpeg};
  RgbImage block;
  ASSERT_TRUE(composeBlock(2, 1, tiles, block).ok());
  EXPECT_EQ(testing::pixelAt(block, 255, 100), (Rgb{200, 0, 0}));
  const Rgb blue = testing::pixelAt(block, 256, 100);
  EXPECT_NEAR(blue[0], 0, 3);
  EXPECT_NEAR(blue[1], 0, 3);
  EXPECT_NEAR(blue[2], 200, 3);
}

TEST(BlockComposition, RefusesBadShapesAndNamesTheTileThatCannotBeDecoded) {
  const std::string tile = testing::solidPngTile({1, 2, 3});
  const std::string smallTile = testing::pngBytes(
      {.width = 128, .height = 128, .colourType = 0, .samples = std::vector<std::uint8_t>(128 * 128, 0)});
  struct Bad {
    const char* name;
    int columns, rows;
    std::vector<std::optional<std::string_view>> tiles;
    const char* said;
  };
  const Bad CASES[] = {
      {"no columns", 0, 1, {}, "0 x 1"},
      {"five rows", 1, 5, std::vector<std::optional<std::string_view>>(5, tile), "1 x 5"},
      {"too few tiles", 2, 2, {tile, tile, tile}, "given 3"},
      {"an error page", 2, 2, {tile, tile, tile, "<html>502 Bad Gateway</html>"}, "tile 1,1"},
      {"a tile of half the size", 3, 1, {tile, smallTile, tile}, "tile 1,0"},
  };
  for (const Bad& c : CASES) {
    RgbImage block;
    Result<> composed = composeBlock(c.columns, c.rows, c.tiles, block);
    ASSERT_FALSE(composed.ok()) << c.name;
    EXPECT_NE(composed.refusal().message.find(c.said), std::string::npos)
        << c.name << ": " << composed.refusal().message;
  }
}

}  // namespace
}  // namespace tilekml::imagery
