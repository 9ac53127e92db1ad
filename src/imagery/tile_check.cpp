#include "imagery/tile_check.h"

#include "imagery/image_format.h"
#include "imagery/jpeg_decoding.h"
#include "imagery/png_decoding.h"
#include "imagery/tile_size.h"

namespace tilekml::imagery {

Result<> checkTileImage(std::string_view bytes) {
  switch (sniffImageFormat(bytes)) {
    case ImageFormat::PNG:
      return checkPng(bytes, TILE_PIXELS, TILE_PIXELS);
    case ImageFormat::JPEG:
      return checkJpeg(bytes, TILE_PIXELS, TILE_PIXELS);
    case ImageFormat::NEITHER:
      break;
  }
  return Refusal{"not a PNG or JPEG image"};
}

}  // namespace tilekml::imagery
