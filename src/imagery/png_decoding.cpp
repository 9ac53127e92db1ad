#include "imagery/png_decoding.h"

#include <spng.h>

#include <cstdint>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

namespace tilekml::imagery {

namespace {

constexpr int RGBA_CHANNELS = 4;

// A tile carries no metadata worth more than this; the limits keep
// arbitrary bytes from making libspng hold large chunks.
constexpr std::size_t CHUNK_LIMIT_BYTES = 1 << 20;
constexpr std::size_t CHUNK_CACHE_LIMIT_BYTES = 4 << 20;

// Every PNG ends in this IEND chunk (no data, so its CRC is fixed). libspng
// stops reading once the pixels are decoded, so a body cut inside the
// chunks after the image is only seen here.
constexpr std::string_view IEND_CHUNK{"\0\0\0\0IEND\xae\x42\x60\x82", 12};

struct ContextFree {
  void operator()(spng_ctx* context) const { spng_ctx_free(context); }
};

Refusal pngRefusal(int code) { return Refusal{std::string("not a whole PNG image: ") + spng_strerror(code)}; }

using PngContext = std::unique_ptr<spng_ctx, ContextFree>;

// A decoder on `bytes` whose header says the image is width x height.
Result<PngContext> openPng(std::string_view bytes, int width, int height, spng_ihdr& header) {
  PngContext context(spng_ctx_new(0));
  if (context == nullptr) return Refusal{"cannot decode a PNG image: out of memory"};
  spng_ctx* png = context.get();
  int code = spng_set_chunk_limits(png, CHUNK_LIMIT_BYTES, CHUNK_CACHE_LIMIT_BYTES);
  if (code == 0) code = spng_set_png_buffer(png, bytes.data(), bytes.size());
  if (code == 0) code = spng_get_ihdr(png, &header);
  if (code != 0) return pngRefusal(code);
  if (header.width != static_cast<std::uint32_t>(width) || header.height != static_cast<std::uint32_t>(height)) {
    return Refusal{"the PNG image is " + std::to_string(header.width) + " x " + std::to_string(header.height) +
                   " pixels, not " + std::to_string(width) + " x " + std::to_string(height)};
  }
  return context;
}

// Neither an alpha channel nor a tRNS chunk. Reading the tRNS chunk reads
// every chunk before the image data, whose errors decoding would meet too.
Result<bool> isOpaque(spng_ctx* png, const spng_ihdr& header) {
  if (header.color_type == SPNG_COLOR_TYPE_GRAYSCALE_ALPHA || header.color_type == SPNG_COLOR_TYPE_TRUECOLOR_ALPHA) {
    return false;
  }
  spng_trns transparency{};
  const int code = spng_get_trns(png, &transparency);
  if (code == SPNG_ECHUNKAVAIL) return true;
  if (code != 0) return pngRefusal(code);
  return false;
}

// Rows in order straight into the window: the common tile, opaque and
// not interlaced, needs no copy.
Result<> decodeRowsInto(spng_ctx* png, RgbImage& image, const PixelWindow& window) {
  int code = spng_decode_image(png, nullptr, 0, SPNG_FMT_RGB8, SPNG_DECODE_PROGRESSIVE);
  const std::size_t rowBytes = static_cast<std::size_t>(window.width) * RGB_CHANNELS;
  for (int y = 0; y < window.height && code == 0; ++y) {
    code = spng_decode_row(png, image.row(window.top + y) + static_cast<std::size_t>(window.left) * RGB_CHANNELS,
                           rowBytes);
  }
  if (code != 0 && code != SPNG_EOI) return pngRefusal(code);
  return DONE;
}

// c a / 255 + 255 (255 - a) / 255, rounded: the colour over white.
std::uint8_t overWhite(std::uint8_t colour, std::uint8_t alpha) {
  const unsigned mixed = unsigned{colour} * alpha + unsigned{WHITE} * (255U - alpha);
  return static_cast<std::uint8_t>((mixed + 127U) / 255U);
}

// The whole image with its transparency, then composed over white into the
// window; the buffer is kept for the thread, so that decoding tile after
// tile allocates nothing.
Result<> decodeOverWhite(spng_ctx* png, RgbImage& image, const PixelWindow& window) {
  thread_local std::vector<std::uint8_t> pixels;
  std::size_t size = 0;
  int code = spng_decoded_image_size(png, SPNG_FMT_RGBA8, &size);
  if (code != 0) return pngRefusal(code);
  pixels.resize(size);
  code = spng_decode_image(png, pixels.data(), size, SPNG_FMT_RGBA8, SPNG_DECODE_TRNS);
  if (code != 0) return pngRefusal(code);
  const std::uint8_t* from = pixels.data();
  for (int y = 0; y < window.height; ++y) {
    std::uint8_t* to = image.row(window.top + y) + static_cast<std::size_t>(window.left) * RGB_CHANNELS;
    for (int x = 0; x < window.width; ++x, from += RGBA_CHANNELS, to += RGB_CHANNELS) {
      const std::uint8_t alpha = from[3];
      if (alpha == 255) {
        std::memcpy(to, from, RGB_CHANNELS);
      } else if (alpha == 0) {
        std::memset(to, WHITE, RGB_CHANNELS);
      } else {
        for (int c = 0; c < RGB_CHANNELS; ++c) to[c] = overWhite(from[c], alpha);
      }
    }
  }
  return DONE;
}

}  // namespace

Result<> decodePngInto(std::string_view bytes, RgbImage& image, const PixelWindow& window) {
  spng_ihdr header{};
  auto opened = openPng(bytes, window.width, window.height, header);
  if (!opened.ok()) return opened.refusal();
  spng_ctx* png = opened.value().get();
  auto opaque = isOpaque(png, header);
  if (!opaque.ok()) return opaque.refusal();
  Result<> decoded = opaque.value() && header.interlace_method == SPNG_INTERLACE_NONE
                         ? decodeRowsInto(png, image, window)
                         : decodeOverWhite(png, image, window);
  if (!decoded.ok()) return decoded;
  if (!bytes.ends_with(IEND_CHUNK)) return Refusal{"not a whole PNG image: it does not end in its IEND chunk"};
  return DONE;
}

Result<> checkPng(std::string_view bytes, int width, int height) {
  // Decoded as for use, so that what passes here decodes there.
  thread_local RgbImage scratch;
  resizeImage(scratch, width, height, false);
  return decodePngInto(bytes, scratch, {0, 0, width, height});
}

}  // namespace tilekml::imagery
