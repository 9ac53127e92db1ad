#include "imagery/image_format.h"

namespace tilekml::imagery {

namespace {

// PNG's eight-byte signature; a JPEG starts with its start-of-image marker
// (FF D8) and the FF of the marker after it.
constexpr std::string_view PNG_SIGNATURE{"\x89PNG\r\n\x1a\n", 8};
constexpr std::string_view JPEG_START{"\xff\xd8\xff", 3};

}  // namespace

ImageFormat sniffImageFormat(std::string_view bytes) {
  if (bytes.starts_with(PNG_SIGNATURE)) return ImageFormat::PNG;
  if (bytes.starts_with(JPEG_START)) return ImageFormat::JPEG;
  return ImageFormat::NEITHER;
}

}  // namespace tilekml::imagery
