#include "imagery/rgb_image.h"

#include <algorithm>

namespace tilekml::imagery {

void resizeImage(RgbImage& image, int width, int height, bool fillWhite) {
  image.width = width;
  image.height = height;
  image.stride = static_cast<std::size_t>(width) * RGB_CHANNELS;
  image.bytes.resize(image.stride * static_cast<std::size_t>(height));
  if (fillWhite) std::fill(image.bytes.begin(), image.bytes.end(), WHITE);
}

}  // namespace tilekml::imagery
