// PNG through libspng: every colour type, bit depth and interlacing, with
// transparency (an alpha channel or a tRNS chunk) composed over white.
#pragma once

#include <string_view>

#include "imagery/rgb_image.h"
#include "values/result.h"

namespace tilekml::imagery {

// Decodes `bytes`, which must hold a whole window.width x window.height
// PNG, into that window of `image` (which must contain it).
Result<> decodePngInto(std::string_view bytes, RgbImage& image, const PixelWindow& window);

// Whether `bytes` is a whole, decodable width x height PNG.
Result<> checkPng(std::string_view bytes, int width, int height);

}  // namespace tilekml::imagery
