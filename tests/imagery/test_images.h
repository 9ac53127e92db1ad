// Images the imagery tests draw and encode themselves: PNGs of every colour
// type through libspng's encoder, JPEGs through TurboJPEG, and the markers
// of a JPEG's frame.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "imagery/rgb_image.h"

namespace tilekml::imagery::testing {

using Rgb = std::array<std::uint8_t, 3>;

// A PNG as its header and samples give it: `samples` are the rows of the
// PNG's own format (packed below 8 bits, 16-bit samples in host order),
// `palette` the PLTE entries with their alpha (written as tRNS where any is
// below 255), `transparentKey` the tRNS colour key of a grey or RGB image.
struct PngFixture {
  int width = 0;
  int height = 0;
  int colourType = 2;
  int bitDepth = 8;
  bool interlaced = false;
  std::vector<std::uint8_t> samples{};
  std::vector<std::array<std::uint8_t, 4>> palette{};
  std::optional<std::array<std::uint16_t, 3>> transparentKey{};
};

std::string pngBytes(const PngFixture& fixture);

// 16-bit samples laid out as the PNG's rows hold them for the encoder.
std::vector<std::uint8_t> sixteenBitSamples(const std::vector<std::uint16_t>& samples);

RgbImage solidImage(int width, int height, Rgb colour);
std::string solidPngTile(Rgb colour);

// `image` as JPEG with TurboJPEG's flags and chroma subsampling; a grey
// JPEG when `subsampling` is TJSAMP_GRAY.
std::string jpegBytes(const RgbImage& image, int quality, int subsampling, int flags);

Rgb pixelAt(const RgbImage& image, int x, int y);

// The start-of-frame markers (FFC0 to FFCF but for FFC4, FFC8 and FFCC)
// of a JPEG, as their second byte, and the frame's size.
struct JpegFrame {
  std::vector<std::uint8_t> startOfFrameMarkers;
  int width = 0;
  int height = 0;
};
JpegFrame jpegFrame(const std::string& jpeg);

}  // namespace tilekml::imagery::testing
