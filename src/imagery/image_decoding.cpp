#include "imagery/image_decoding.h"

#include "imagery/image_format.h"
#include "imagery/jpeg_decoding.h"
#include "imagery/png_decoding.h"

namespace tilekml::imagery {

namespace {

bool inside(const PixelWindow& window, const RgbImage& image) {
  return window.left >= 0 && window.top >= 0 && window.width > 0 && window.height > 0 &&
         window.width <= image.width - window.left && window.height <= image.height - window.top;
}

}  // namespace

Result<> decodeImageInto(std::string_view bytes, RgbImage& image, const PixelWindow& window) {
  if (!inside(window, image)) return Refusal{"the window to decode into lies outside the image"};
  switch (sniffImageFormat(bytes)) {
    case ImageFormat::PNG:
      return decodePngInto(bytes, image, window);
    case ImageFormat::JPEG:
      return decodeJpegInto(bytes, image, window);
    case ImageFormat::NEITHER:
      break;
  }
  return Refusal{"not a PNG or JPEG image"};
}

}  // namespace tilekml::imagery
