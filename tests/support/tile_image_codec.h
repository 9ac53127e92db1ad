// The pictures the loopback tile server sends: pixels a test paints,
// encoded as PNG (libspng) or JPEG (TurboJPEG), and the full decode that
// tests and benchmarks use as the fetcher's body check.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "values/result.h"

namespace tilekml::testing {

// Rows top to bottom, each `width * channels` bytes, RGB (3) or RGBA (4).
struct Pixels {
  int width = 256;
  int height = 256;
  int channels = 3;
  std::vector<std::uint8_t> bytes;
};

std::string encodePng(const Pixels& pixels);
// Baseline JPEG of RGB pixels (an alpha channel is dropped).
std::string encodeJpeg(const Pixels& pixels, int quality = 90);

// Decodes `body` whole as the image type of `extension` ("png" or "jpg");
// refused with the decoder's reason when it does not decode, or decodes
// with a warning (a JPEG cut short).
Result<> decodesAs(std::string_view body, std::string_view extension);

// 256 x 256 RGB pixels of one colour.
Pixels plainPixels(std::uint8_t red, std::uint8_t green, std::uint8_t blue);

}  // namespace tilekml::testing
