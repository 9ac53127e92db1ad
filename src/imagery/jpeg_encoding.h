// Baseline JPEG through TurboJPEG: never progressive, which Garmin devices
// do not read, and 4:2:0 chroma, which every decoder reads.
#pragma once

#include <cstddef>
#include <string>

#include "imagery/rgb_image.h"
#include "values/result.h"

namespace tilekml::imagery {

inline constexpr int DEFAULT_JPEG_QUALITY = 85;
inline constexpr int MIN_JPEG_QUALITY = 1;
inline constexpr int MAX_JPEG_QUALITY = 100;
// A Garmin device takes images under 3 MB; read as 3,000,000 bytes, the
// smaller of its two readings, so that both hold.
inline constexpr std::size_t GARMIN_JPEG_BYTE_LIMIT = 3'000'000;
// How far the quality falls at each try to fit a limit.
inline constexpr int JPEG_QUALITY_STEP = 5;

// `image` at `quality` (1 to 100).
Result<std::string> encodeJpeg(const RgbImage& image, int quality);

struct FittedJpeg {
  std::string bytes;
  int quality = 0;  // the quality used: the one asked for unless it had to be lowered
};

// `image` at `quality`, or where that is byteLimit bytes or more, at the
// first quality JPEG_QUALITY_STEP after step lower (ending at 1) whose JPEG
// is under the limit. Refused when not even quality 1 fits.
Result<FittedJpeg> encodeJpegUnder(const RgbImage& image, int quality, std::size_t byteLimit);

}  // namespace tilekml::imagery
