// JPEG through TurboJPEG: baseline or progressive, colour or grey. A
// warning counts as a failure, since libjpeg warns of a cut-off body
// ("premature end") and of corrupt data while still returning pixels.
#pragma once

#include <string_view>

#include "imagery/rgb_image.h"
#include "values/result.h"

namespace tilekml::imagery {

// Decodes `bytes`, which must hold a whole window.width x window.height
// JPEG, into that window of `image` (which must contain it).
Result<> decodeJpegInto(std::string_view bytes, RgbImage& image, const PixelWindow& window);

// Whether `bytes` is a whole, decodable width x height JPEG. Every
// entropy-coded byte is read, but the pixels are made at an eighth of the
// size, which spares most of the work of decoding.
Result<> checkJpeg(std::string_view bytes, int width, int height);

}  // namespace tilekml::imagery
