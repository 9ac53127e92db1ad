#include "imagery/test_images.h"

#include <spng.h>
#include <turbojpeg.h>

#include <cstdlib>
#include <cstring>
#include <memory>
#include <stdexcept>

namespace tilekml::imagery::testing {

namespace {

void require(int code, const char* what) {
  if (code != 0) throw std::runtime_error(std::string(what) + ": " + spng_strerror(code));
}

}  // namespace

std::string pngBytes(const PngFixture& fixture) {
  std::unique_ptr<spng_ctx, void (*)(spng_ctx*)> context(spng_ctx_new(SPNG_CTX_ENCODER), spng_ctx_free);
  spng_ctx* png = context.get();
  require(spng_set_option(png, SPNG_ENCODE_TO_BUFFER, 1), "encode to buffer");
  spng_ihdr header{};
  header.width = static_cast<std::uint32_t>(fixture.width);
  header.height = static_cast<std::uint32_t>(fixture.height);
  header.bit_depth = static_cast<std::uint8_t>(fixture.bitDepth);
  header.color_type = static_cast<std::uint8_t>(fixture.colourType);
  header.interlace_method = fixture.interlaced ? SPNG_INTERLACE_ADAM7 : SPNG_INTERLACE_NONE;
  require(spng_set_ihdr(png, &header), "ihdr");
  spng_trns trns{};
  bool hasTrns = false;
  if (!fixture.palette.empty()) {
    spng_plte plte{};
    plte.n_entries = static_cast<std::uint32_t>(fixture.palette.size());
    for (std::size_t i = 0; i < fixture.palette.size(); ++i) {
      plte.entries[i] = {fixture.palette[i][0], fixture.palette[i][1], fixture.palette[i][2], 0};
      trns.type3_alpha[i] = fixture.palette[i][3];
      if (fixture.palette[i][3] != 255) hasTrns = true;
    }
    trns.n_type3_entries = plte.n_entries;
    require(spng_set_plte(png, &plte), "plte");
  }
  if (fixture.transparentKey) {
    trns.gray = (*fixture.transparentKey)[0];
    trns.red = (*fixture.transparentKey)[0];
    trns.green = (*fixture.transparentKey)[1];
    trns.blue = (*fixture.transparentKey)[2];
    hasTrns = true;
  }
  if (hasTrns) require(spng_set_trns(png, &trns), "trns");
  require(spng_encode_image(png, fixture.samples.data(), fixture.samples.size(), SPNG_FMT_PNG, SPNG_ENCODE_FINALIZE),
          "encode");
  std::size_t size = 0;
  int code = 0;
  void* buffer = spng_get_png_buffer(png, &size, &code);
  require(code, "buffer");
  std::string bytes(static_cast<const char*>(buffer), size);
  std::free(buffer);
  return bytes;
}

std::vector<std::uint8_t> sixteenBitSamples(const std::vector<std::uint16_t>& samples) {
  std::vector<std::uint8_t> bytes(samples.size() * 2);
  std::memcpy(bytes.data(), samples.data(), bytes.size());
  return bytes;
}

RgbImage solidImage(int width, int height, Rgb colour) {
  RgbImage image;
  resizeImage(image, width, height, false);
  for (int y = 0; y < height; ++y) {
    for (int x = 0; x < width; ++x) std::memcpy(image.row(y) + x * 3, colour.data(), 3);
  }
  return image;
}

std::string solidPngTile(Rgb colour) {
  const RgbImage image = solidImage(256, 256, colour);
  return pngBytes({.width = 256, .height = 256, .samples = image.bytes});
}

std::string jpegBytes(const RgbImage& image, int quality, int subsampling, int flags) {
  std::unique_ptr<void, int (*)(tjhandle)> handle(tjInitCompress(), tjDestroy);
  unsigned char* out = nullptr;
  unsigned long size = 0;
  if (tjCompress2(handle.get(), image.bytes.data(), image.width, static_cast<int>(image.stride), image.height, TJPF_RGB,
                  &out, &size, subsampling, quality, flags) != 0) {
    throw std::runtime_error(tjGetErrorStr2(handle.get()));
  }
  std::string bytes(reinterpret_cast<const char*>(out), size);
  tjFree(out);
  return bytes;
}

Rgb pixelAt(const RgbImage& image, int x, int y) {
  const std::uint8_t* p = image.row(y) + x * 3;
  return {p[0], p[1], p[2]};
}

JpegFrame jpegFrame(const std::string& jpeg) {
  JpegFrame frame;
  const auto byteAt = [&](std::size_t i) { return static_cast<std::uint8_t>(jpeg.at(i)); };
  // Marker segments from after the start of image up to the first scan,
  // whose entropy-coded data the frame markers precede.
  std::size_t at = 2;
  while (at + 4 <= jpeg.size() && byteAt(at) == 0xFF) {
    const std::uint8_t marker = byteAt(at + 1);
    const std::size_t length = std::size_t{byteAt(at + 2)} << 8 | byteAt(at + 3);
    if (marker >= 0xC0 && marker <= 0xCF && marker != 0xC4 && marker != 0xC8 && marker != 0xCC) {
      frame.startOfFrameMarkers.push_back(marker);
      frame.height = byteAt(at + 5) << 8 | byteAt(at + 6);
      frame.width = byteAt(at + 7) << 8 | byteAt(at + 8);
    }
    if (marker == 0xDA) break;
    at += 2 + length;
  }
  return frame;
}

}  // namespace tilekml::imagery::testing
