// Decoding PNGs of every colour type and JPEGs that the tests encoded
// themselves, into a window of a larger image, with PNG transparency
// composed over white: c a / 255 + 255 (1 - a / 255) for each channel.
#include <gtest/gtest.h>
#include <turbojpeg.h>

#include <cstdlib>

#include "imagery/image_decoding.h"
#include "imagery/test_images.h"

namespace tilekml::imagery {
namespace {

using testing::PngFixture;
using testing::Rgb;

constexpr Rgb WHITE_PIXEL{255, 255, 255};

struct PngCase {
  const char* name;
  PngFixture fixture;
  std::vector<Rgb> expected;  // row by row
};

std::vector<PngCase> pngCases() {
  using testing::sixteenBitSamples;
  return {
      {"RGB 8-bit",
       {.width = 2, .height = 2, .colourType = 2, .samples = {255, 0, 0, 0, 255, 0, 0, 0, 255, 10, 20, 30}},
       {{255, 0, 0}, {0, 255, 0}, {0, 0, 255}, {10, 20, 30}}},
      // Opaque, clear, half over black (255 * 127 / 255 = 127) and a fifth
      // of green (red and blue 255 * 204 / 255 = 204).
      {"RGBA 8-bit",
       {.width = 2, .height = 2, .colourType = 6, .samples = {255, 0, 0, 255, 0, 0, 0, 0, 0, 0, 0, 128, 0, 255, 0, 51}},
       {{255, 0, 0}, WHITE_PIXEL, {127, 127, 127}, {204, 255, 204}}},
      {"grey 8-bit",
       {.width = 3, .height = 1, .colourType = 0, .samples = {0, 128, 255}},
       {{0, 0, 0}, {128, 128, 128}, {255, 255, 255}}},
      // Eight pixels in one byte, the first in the high bit.
      {"grey 1-bit",
       {.width = 8, .height = 1, .colourType = 0, .bitDepth = 1, .samples = {0b10110000}},
       {WHITE_PIXEL, {0, 0, 0}, WHITE_PIXEL, WHITE_PIXEL, {0, 0, 0}, {0, 0, 0}, {0, 0, 0}, {0, 0, 0}}},
      {"grey with a transparent key",
       {.width = 2,
        .height = 1,
        .colourType = 0,
        .samples = {50, 60},
        .transparentKey = std::array<std::uint16_t, 3>{50, 0, 0}},
       {WHITE_PIXEL, {60, 60, 60}}},
      {"grey and alpha 8-bit",
       {.width = 4, .height = 1, .colourType = 4, .samples = {0, 0, 0, 255, 100, 255, 0, 128}},
       {WHITE_PIXEL, {0, 0, 0}, {100, 100, 100}, {127, 127, 127}}},
      {"palette with transparency",
       {.width = 4,
        .height = 1,
        .colourType = 3,
        .samples = {0, 1, 2, 3},
        .palette = {{255, 0, 0, 255}, {0, 255, 0, 255}, {0, 0, 255, 0}, {0, 0, 0, 128}}},
       {{255, 0, 0}, {0, 255, 0}, WHITE_PIXEL, {127, 127, 127}}},
      // Four 2-bit indices in one byte: 3, 0, 2, 1.
      {"palette 2-bit",
       {.width = 4,
        .height = 1,
        .colourType = 3,
        .bitDepth = 2,
        .samples = {0b11001001},
        .palette = {{1, 2, 3, 255}, {40, 50, 60, 255}, {70, 80, 90, 255}, {200, 210, 220, 255}}},
       {{200, 210, 220}, {1, 2, 3}, {70, 80, 90}, {40, 50, 60}}},
      // 0x8080 / 257 = 128 and 0x1414 / 257 = 20 exactly.
      {"RGB 16-bit",
       {.width = 2,
        .height = 1,
        .colourType = 2,
        .bitDepth = 16,
        .samples = sixteenBitSamples({0xFFFF, 0x0000, 0x8080, 0x1414, 0xFFFF, 0x0000})},
       {{255, 0, 128}, {20, 255, 0}}},
      {"RGBA 16-bit",
       {.width = 2,
        .height = 1,
        .colourType = 6,
        .bitDepth = 16,
        .samples = sixteenBitSamples({0x1414, 0x1414, 0x1414, 0xFFFF, 0, 0, 0, 0})},
       {{20, 20, 20}, WHITE_PIXEL}},
  };
}

// The window sits away from the image's corner, so rows written at the
// wrong stride or offset show in the pixels around it.
constexpr Rgb AROUND{9, 9, 9};

void expectWindow(const RgbImage& image, const PixelWindow& window, const std::vector<Rgb>& expected,
                  const char* name) {
  for (int y = 0; y < image.height; ++y) {
    for (int x = 0; x < image.width; ++x) {
      const bool inside =
          x >= window.left && x < window.left + window.width && y >= window.top && y < window.top + window.height;
      const Rgb want =
          inside ? expected[static_cast<std::size_t>((y - window.top) * window.width + x - window.left)] : AROUND;
      EXPECT_EQ(testing::pixelAt(image, x, y), want) << name << " at " << x << "," << y;
    }
  }
}

TEST(ImageDecoding, EveryPngColourTypeDecodesToItsPixelsOverWhite) {
  for (const PngCase& c : pngCases()) {
    RgbImage image = testing::solidImage(c.fixture.width + 3, c.fixture.height + 2, AROUND);
    const PixelWindow window{2, 1, c.fixture.width, c.fixture.height};
    Result<> decoded = decodeImageInto(testing::pngBytes(c.fixture), image, window);
    ASSERT_TRUE(decoded.ok()) << c.name << ": " << decoded.refusal().message;
    expectWindow(image, window, c.expected, c.name);
  }
}

TEST(ImageDecoding, InterlacedPngDecodesLikeTheSameImagePlain) {
  // 9 x 9 reaches every one of the seven passes.
  PngFixture fixture{.width = 9, .height = 9, .colourType = 6, .interlaced = true};
  std::vector<Rgb> expected;
  for (int y = 0; y < 9; ++y) {
    for (int x = 0; x < 9; ++x) {
      const auto r = static_cast<std::uint8_t>(x * 25), g = static_cast<std::uint8_t>(y * 25);
      fixture.samples.insert(fixture.samples.end(), {r, g, 7, 255});
      expected.push_back({r, g, 7});
    }
  }
  RgbImage image = testing::solidImage(10, 10, AROUND);
  const PixelWindow window{1, 1, 9, 9};
  Result<> decoded = decodeImageInto(testing::pngBytes(fixture), image, window);
  ASSERT_TRUE(decoded.ok()) << decoded.refusal().message;
  expectWindow(image, window, expected, "interlaced");
}

// Colour blocks of 16 x 16, flat so that JPEG keeps them to a few levels.
RgbImage quarters() {
  RgbImage image;
  resizeImage(image, 32, 32, false);
  const Rgb colours[] = {{200, 30, 30}, {30, 200, 30}, {30, 30, 200}, {240, 240, 240}};
  for (int y = 0; y < 32; ++y) {
    for (int x = 0; x < 32; ++x) {
      const Rgb& c = colours[(y / 16) * 2 + x / 16];
      std::copy(c.begin(), c.end(), image.row(y) + x * 3);
    }
  }
  return image;
}

TEST(ImageDecoding, JpegDecodesNearTheEncodedPixels) {
  struct JpegCase {
    const char* name;
    int subsampling;
    int flags;
  };
  const JpegCase CASES[] = {
      {"baseline 4:4:4", TJSAMP_444, 0},
      {"baseline 4:2:0", TJSAMP_420, 0},
      {"progressive", TJSAMP_420, TJFLAG_PROGRESSIVE},
      {"grey", TJSAMP_GRAY, 0},
  };
  const RgbImage source = quarters();
  for (const JpegCase& c : CASES) {
    RgbImage image = testing::solidImage(40, 36, AROUND);
    const PixelWindow window{5, 3, 32, 32};
    Result<> decoded = decodeImageInto(testing::jpegBytes(source, 95, c.subsampling, c.flags), image, window);
    ASSERT_TRUE(decoded.ok()) << c.name << ": " << decoded.refusal().message;
    for (int y = 0; y < image.height; ++y) {
      for (int x = 0; x < image.width; ++x) {
        const bool inside = x >= 5 && x < 37 && y >= 3 && y < 35;
        const Rgb got = testing::pixelAt(image, x, y);
        if (!inside) {
          ASSERT_EQ(got, AROUND) << c.name << " wrote outside its window at " << x << "," << y;
          continue;
        }
        // Away from the colour edges, where JPEG rings.
        const int sx = x - 5, sy = y - 3;
        if (sx % 16 < 3 || sx % 16 > 12 || sy % 16 < 3 || sy % 16 > 12) continue;
        Rgb want = testing::pixelAt(source, sx, sy);
        if (c.subsampling == TJSAMP_GRAY) {
          // Luma, 0.299 R + 0.587 G + 0.114 B, in every channel.
          const auto luma = static_cast<std::uint8_t>(0.299 * want[0] + 0.587 * want[1] + 0.114 * want[2] + 0.5);
          want = {luma, luma, luma};
          EXPECT_TRUE(got[0] == got[1] && got[1] == got[2]) << c.name << " at " << x << "," << y;
        }
        for (std::size_t i = 0; i < 3; ++i) EXPECT_NEAR(got[i], want[i], 6) << c.name << " at " << x << "," << y;
      }
    }
  }
}

TEST(ImageDecoding, RefusesWhatIsNotAWholeImageOfTheWindowsSize) {
  const std::string png = testing::pngBytes({.width = 2, .height = 1, .colourType = 0, .samples = {1, 2}});
  const std::string jpeg = testing::jpegBytes(quarters(), 90, TJSAMP_420, 0);
  struct Bad {
    const char* name;
    std::string bytes;
    PixelWindow window;
  };
  const Bad CASES[] = {
      {"empty", "", {0, 0, 2, 1}},
      {"an error page", "<html><body>503 Service Unavailable</body></html>", {0, 0, 2, 1}},
      {"PNG signature alone", png.substr(0, 8), {0, 0, 2, 1}},
      {"PNG cut in its data", png.substr(0, png.size() - 20), {0, 0, 2, 1}},
      {"PNG without the end of IEND", png.substr(0, png.size() - 1), {0, 0, 2, 1}},
      {"PNG of another size", png, {0, 0, 1, 2}},
      {"JPEG cut in its scan", jpeg.substr(0, jpeg.size() / 2), {0, 0, 32, 32}},
      {"JPEG without its end marker", jpeg.substr(0, jpeg.size() - 2), {0, 0, 32, 32}},
      {"JPEG of another size", jpeg, {0, 0, 16, 16}},
      {"a window outside the image", png, {39, 0, 2, 1}},
  };
  for (const Bad& c : CASES) {
    RgbImage image = testing::solidImage(40, 40, AROUND);
    Result<> decoded = decodeImageInto(c.bytes, image, c.window);
    ASSERT_FALSE(decoded.ok()) << c.name;
    EXPECT_FALSE(decoded.refusal().message.empty()) << c.name;
  }
}

}  // namespace
}  // namespace tilekml::imagery
