#include "imagery/jpeg_encoding.h"

#include <turbojpeg.h>

#include <algorithm>
#include <memory>

namespace tilekml::imagery {

namespace {

struct HandleDestroy {
  void operator()(void* handle) const { tjDestroy(handle); }
};
using Compressor = std::unique_ptr<void, HandleDestroy>;

struct BufferFree {
  void operator()(unsigned char* buffer) const { tjFree(buffer); }
};

Result<Compressor> openCompressor() {
  Compressor handle(tjInitCompress());
  if (handle == nullptr) return Refusal{"cannot encode a JPEG image: out of memory"};
  return handle;
}

Result<std::string> compress(tjhandle handle, const RgbImage& image, int quality) {
  if (quality < MIN_JPEG_QUALITY || quality > MAX_JPEG_QUALITY) {
    return Refusal{"JPEG quality " + std::to_string(quality) + " is not 1 to 100"};
  }
  if (image.width <= 0 || image.height <= 0) return Refusal{"cannot encode an empty image as JPEG"};
  unsigned char* out = nullptr;
  unsigned long size = 0;
  // No TJFLAG_PROGRESSIVE: the frame is baseline (its marker FFC0).
  const int failed = tjCompress2(handle, image.bytes.data(), image.width, static_cast<int>(image.stride), image.height,
                                 TJPF_RGB, &out, &size, TJSAMP_420, quality, 0);
  std::unique_ptr<unsigned char, BufferFree> owned(out);
  if (failed != 0) return Refusal{std::string("cannot encode a JPEG image: ") + tjGetErrorStr2(handle)};
  return std::string(reinterpret_cast<const char*>(out), size);
}

}  // namespace

Result<std::string> encodeJpeg(const RgbImage& image, int quality) {
  auto handle = openCompressor();
  if (!handle.ok()) return handle.refusal();
  return compress(handle.value().get(), image, quality);
}

Result<FittedJpeg> encodeJpegUnder(const RgbImage& image, int quality, std::size_t byteLimit) {
  auto handle = openCompressor();
  if (!handle.ok()) return handle.refusal();
  for (int tried = quality;; tried = std::max(MIN_JPEG_QUALITY, tried - JPEG_QUALITY_STEP)) {
    auto jpeg = compress(handle.value().get(), image, tried);
    if (!jpeg.ok()) return jpeg.refusal();
    if (jpeg.value().size() < byteLimit) return FittedJpeg{std::move(jpeg).value(), tried};
    if (tried == MIN_JPEG_QUALITY) {
      return Refusal{"the JPEG image is " + std::to_string(jpeg.value().size()) +
                     " bytes even at quality 1, not under " + std::to_string(byteLimit)};
    }
  }
}

}  // namespace tilekml::imagery
