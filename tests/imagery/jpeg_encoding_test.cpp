// Baseline JPEG for Garmin devices: the frame marker, the size, the
// pixels, and the quality lowered step by step to fit a byte limit.
#include <gtest/gtest.h>

#include <random>

#include "imagery/block_composition.h"
#include "imagery/image_decoding.h"
#include "imagery/jpeg_encoding.h"
#include "imagery/test_images.h"

namespace tilekml::imagery {
namespace {

constexpr std::uint8_t BASELINE = 0xC0, PROGRESSIVE = 0xC2;

RgbImage noisyImage(int width, int height) {
  RgbImage image;
  resizeImage(image, width, height, false);
  std::minstd_rand random(11);
  for (std::uint8_t& byte : image.bytes) byte = static_cast<std::uint8_t>(random() % 256);
  return image;
}

TEST(JpegEncoding, AWholeBlockIsOneBaselineFrameOfAtMostAMegapixel) {
  const std::string tile = testing::solidPngTile({30, 120, 200});
  const std::vector<std::optional<std::string_view>> tiles(16, tile);
  RgbImage block;
  ASSERT_TRUE(composeBlock(4, 4, tiles, block).ok());
  for (int quality : {MIN_JPEG_QUALITY, DEFAULT_JPEG_QUALITY, MAX_JPEG_QUALITY}) {
    auto jpeg = encodeJpeg(block, quality);
    ASSERT_TRUE(jpeg.ok()) << jpeg.refusal().message;
    const testing::JpegFrame frame = testing::jpegFrame(jpeg.value());
    EXPECT_EQ(frame.startOfFrameMarkers, std::vector<std::uint8_t>{BASELINE}) << "quality " << quality;
    EXPECT_EQ(frame.width, 1024);
    EXPECT_EQ(frame.height, 1024);
  }
}

TEST(JpegEncoding, PixelsSurviveARoundTripAtTheDefaultQuality) {
  // Flat halves, left orange and right grey, with an edge between them.
  RgbImage image = testing::solidImage(64, 48, {230, 120, 20});
  for (int y = 0; y < 48; ++y) {
    for (int x = 32; x < 64; ++x) std::fill_n(image.row(y) + x * 3, 3, std::uint8_t{90});
  }
  auto jpeg = encodeJpeg(image, DEFAULT_JPEG_QUALITY);
  ASSERT_TRUE(jpeg.ok()) << jpeg.refusal().message;
  const testing::JpegFrame frame = testing::jpegFrame(jpeg.value());
  EXPECT_EQ(frame.width, 64);
  EXPECT_EQ(frame.height, 48);
  RgbImage decoded;
  resizeImage(decoded, 64, 48, false);
  ASSERT_TRUE(decodeImageInto(jpeg.value(), decoded, {0, 0, 64, 48}).ok());
  for (const auto& [x, y] : {std::pair{4, 4}, {20, 40}, {44, 4}, {60, 40}}) {
    const testing::Rgb want = testing::pixelAt(image, x, y), got = testing::pixelAt(decoded, x, y);
    for (std::size_t i = 0; i < 3; ++i) EXPECT_NEAR(got[i], want[i], 4) << x << "," << y;
  }
}

TEST(JpegEncoding, RefusesQualitiesOutsideOneToAHundredAndEmptyImages) {
  const RgbImage image = testing::solidImage(8, 8, {1, 2, 3});
  EXPECT_FALSE(encodeJpeg(image, 0).ok());
  EXPECT_FALSE(encodeJpeg(image, 101).ok());
  EXPECT_FALSE(encodeJpegUnder(image, 0, GARMIN_JPEG_BYTE_LIMIT).ok());
  EXPECT_FALSE(encodeJpeg(RgbImage{}, DEFAULT_JPEG_QUALITY).ok());
}

// Noise is the worst case for JPEG: at quality 85 a noisy megapixel is
// far over 300,000 bytes, so the quality must come down.
TEST(JpegEncoding, QualityComesDownInStepsUntilTheImageFits) {
  const RgbImage noise = noisyImage(1024, 1024);
  constexpr std::size_t LIMIT = 300'000;
  auto fitted = encodeJpegUnder(noise, DEFAULT_JPEG_QUALITY, LIMIT);
  ASSERT_TRUE(fitted.ok()) << fitted.refusal().message;
  const FittedJpeg& jpeg = fitted.value();
  EXPECT_LT(jpeg.bytes.size(), LIMIT);
  EXPECT_LT(jpeg.quality, DEFAULT_JPEG_QUALITY);
  EXPECT_EQ((DEFAULT_JPEG_QUALITY - jpeg.quality) % JPEG_QUALITY_STEP, 0) << jpeg.quality;
  // The first step that fits: the step before it did not.
  auto stepBefore = encodeJpeg(noise, jpeg.quality + JPEG_QUALITY_STEP);
  ASSERT_TRUE(stepBefore.ok());
  EXPECT_GE(stepBefore.value().size(), LIMIT);
  EXPECT_EQ(testing::jpegFrame(jpeg.bytes).startOfFrameMarkers, std::vector<std::uint8_t>{BASELINE});

  // An image that fits keeps its quality and its bytes.
  auto kept = encodeJpegUnder(noise, DEFAULT_JPEG_QUALITY, GARMIN_JPEG_BYTE_LIMIT);
  ASSERT_TRUE(kept.ok());
  EXPECT_EQ(kept.value().quality, DEFAULT_JPEG_QUALITY);
  EXPECT_EQ(kept.value().bytes, encodeJpeg(noise, DEFAULT_JPEG_QUALITY).value());
}

TEST(JpegEncoding, TheLastStepIsQualityOneAndBelowItIsARefusal) {
  const RgbImage noise = noisyImage(256, 256);
  auto atOne = encodeJpeg(noise, MIN_JPEG_QUALITY);
  auto atFour = encodeJpeg(noise, 4);
  ASSERT_TRUE(atOne.ok() && atFour.ok());
  ASSERT_LT(atOne.value().size(), atFour.value().size());
  // From 9: 9, 4, then 1, which is the only one under this limit.
  auto fitted = encodeJpegUnder(noise, 9, atOne.value().size() + 1);
  ASSERT_TRUE(fitted.ok()) << fitted.refusal().message;
  EXPECT_EQ(fitted.value().quality, MIN_JPEG_QUALITY);
  auto refused = encodeJpegUnder(noise, DEFAULT_JPEG_QUALITY, atOne.value().size());
  ASSERT_FALSE(refused.ok());
  EXPECT_NE(refused.refusal().message.find("quality 1"), std::string::npos) << refused.refusal().message;
}

}  // namespace
}  // namespace tilekml::imagery
