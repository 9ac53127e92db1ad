#include "imagery/jpeg_decoding.h"

#include <turbojpeg.h>

#include <array>
#include <memory>
#include <string>

#include "imagery/tile_size.h"

namespace tilekml::imagery {

namespace {

// The check decodes at 1/8 of the size, where libjpeg skips most of the
// inverse transform; a tile then needs 32 x 32 pixels.
constexpr int CHECK_SCALE = 8;
constexpr int CHECK_SIDE = TILE_PIXELS / CHECK_SCALE;

struct HandleDestroy {
  void operator()(void* handle) const { tjDestroy(handle); }
};
using Decompressor = std::unique_ptr<void, HandleDestroy>;

Refusal jpegRefusal(tjhandle handle) {
  return Refusal{std::string("not a whole JPEG image: ") + tjGetErrorStr2(handle)};
}

const unsigned char* jpegBytes(std::string_view bytes) { return reinterpret_cast<const unsigned char*>(bytes.data()); }

// A decompressor whose header read says the image is width x height.
Result<Decompressor> openJpeg(std::string_view bytes, int width, int height) {
  Decompressor handle(tjInitDecompress());
  if (handle == nullptr) return Refusal{"cannot decode a JPEG image: out of memory"};
  int headerWidth = 0, headerHeight = 0, subsampling = 0, colourSpace = 0;
  if (tjDecompressHeader3(handle.get(), jpegBytes(bytes), static_cast<unsigned long>(bytes.size()), &headerWidth,
                          &headerHeight, &subsampling, &colourSpace) != 0) {
    return jpegRefusal(handle.get());
  }
  if (headerWidth != width || headerHeight != height) {
    return Refusal{"the JPEG image is " + std::to_string(headerWidth) + " x " + std::to_string(headerHeight) +
                   " pixels, not " + std::to_string(width) + " x " + std::to_string(height)};
  }
  return handle;
}

}  // namespace

Result<> decodeJpegInto(std::string_view bytes, RgbImage& image, const PixelWindow& window) {
  auto opened = openJpeg(bytes, window.width, window.height);
  if (!opened.ok()) return opened.refusal();
  tjhandle handle = opened.value().get();
  unsigned char* to = image.row(window.top) + static_cast<std::size_t>(window.left) * RGB_CHANNELS;
  if (tjDecompress2(handle, jpegBytes(bytes), static_cast<unsigned long>(bytes.size()), to, window.width,
                    static_cast<int>(image.stride), window.height, TJPF_RGB, 0) != 0) {
    return jpegRefusal(handle);
  }
  return DONE;
}

Result<> checkJpeg(std::string_view bytes, int width, int height) {
  auto opened = openJpeg(bytes, width, height);
  if (!opened.ok()) return opened.refusal();
  tjhandle handle = opened.value().get();
  const int scaledWidth = TJSCALED(width, (tjscalingfactor{1, CHECK_SCALE}));
  const int scaledHeight = TJSCALED(height, (tjscalingfactor{1, CHECK_SCALE}));
  if (scaledWidth > CHECK_SIDE || scaledHeight > CHECK_SIDE) return Refusal{"the JPEG image is larger than a tile"};
  std::array<unsigned char, CHECK_SIDE * CHECK_SIDE * RGB_CHANNELS> pixels;
  if (tjDecompress2(handle, jpegBytes(bytes), static_cast<unsigned long>(bytes.size()), pixels.data(), scaledWidth,
                    scaledWidth * RGB_CHANNELS, scaledHeight, TJPF_RGB, 0) != 0) {
    return jpegRefusal(handle);
  }
  return DONE;
}

}  // namespace tilekml::imagery
