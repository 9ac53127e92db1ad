// An 8-bit RGB image as the codecs read and write it: rows top to bottom,
// three bytes a pixel (red, green, blue), each row `stride` bytes apart.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

namespace tilekml::imagery {

inline constexpr int RGB_CHANNELS = 3;
inline constexpr std::uint8_t WHITE = 255;

struct RgbImage {
  int width = 0;
  int height = 0;
  std::size_t stride = 0;
  std::vector<std::uint8_t> bytes;

  std::uint8_t* row(int y) { return bytes.data() + static_cast<std::size_t>(y) * stride; }
  const std::uint8_t* row(int y) const { return bytes.data() + static_cast<std::size_t>(y) * stride; }
};

// A rectangle of an image's pixels, which a decoded image fills exactly.
struct PixelWindow {
  int left = 0;
  int top = 0;
  int width = 0;
  int height = 0;
};

// Makes `image` width x height with tightly packed rows, keeping its
// storage where it is large enough, so that one buffer serves block after
// block. The pixels are left as they were unless `fillWhite`.
void resizeImage(RgbImage& image, int width, int height, bool fillWhite);

}  // namespace tilekml::imagery
