// A PNG or JPEG body, known by its signature, decoded to 8-bit RGB.
#pragma once

#include <string_view>

#include "imagery/rgb_image.h"
#include "values/result.h"

namespace tilekml::imagery {

// Decodes `bytes` into `window` of `image`, which the decoded image must
// fill exactly; PNG transparency is composed over white. A refusal says
// why (neither format, cut off, corrupt, another size, a window outside
// the image); the window's pixels are then unspecified.
Result<> decodeImageInto(std::string_view bytes, RgbImage& image, const PixelWindow& window);

}  // namespace tilekml::imagery
