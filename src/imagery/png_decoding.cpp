#include "imagery/png_decoding.h"

#include <spng.h>

#include <cstdint>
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

// The decoded pixels, four bytes each, in a buffer kept for the thread so
// that decoding tile after tile allocates nothing.
Result<const std::uint8_t*> decodeRgba(std::string_view bytes, int width, int height) {
  thread_local std::vector<std::uint8_t> pixels;
  std::unique_ptr<spng_ctx, ContextFree> context(spng_ctx_new(0));
  if (context == nullptr) return Refusal{"cannot decode a PNG image: out of memory"};
  spng_ctx* png = context.get();
  int code = spng_set_chunk_limits(png, CHUNK_LIMIT_BYTES, CHUNK_CACHE_LIMIT_BYTES);
  if (code == 0) code = spng_set_png_buffer(png, bytes.data(), bytes.size());
  spng_ihdr header{};
  if (code == 0) code = spng_get_ihdr(png, &header);
  if (code != 0) return pngRefusal(code);
  if (header.width != static_cast<std::uint32_t>(width) || header.height != static_cast<std::uint32_t>(height)) {
    return Refusal{"the PNG image is " + std::to_string(header.width) + " x " + std::to_string(header.height) +
                   " pixels, not " + std::to_string(width) + " x " + std::to_string(height)};
  }
  std::size_t size = 0;
  code = spng_decoded_image_size(png, SPNG_FMT_RGBA8, &size);
  if (code != 0) return pngRefusal(code);
  pixels.resize(size);
  code = spng_decode_image(png, pixels.data(), size, SPNG_FMT_RGBA8, SPNG_DECODE_TRNS);
  if (code != 0) return pngRefusal(code);
  if (!bytes.ends_with(IEND_CHUNK)) return Refusal{"not a whole PNG image: it does not end in its IEND chunk"};
  return pixels.data();
}

// c a / 255 + 255 (255 - a) / 255, rounded: the colour over white.
std::uint8_t overWhite(std::uint8_t colour, std::uint8_t alpha) {
  const unsigned mixed = unsigned{colour} * alpha + unsigned{WHITE} * (255U - alpha);
  return static_cast<std::uint8_t>((mixed + 127U) / 255U);
}

}  // namespace

Result<> decodePngInto(std::string_view bytes, RgbImage& image, const PixelWindow& window) {
  auto decoded = decodeRgba(bytes, window.width, window.height);
  if (!decoded.ok()) return decoded.refusal();
  const std::uint8_t* from = decoded.value();
  for (int y = 0; y < window.height; ++y) {
    std::uint8_t* to = image.row(window.top + y) + static_cast<std::size_t>(window.left) * RGB_CHANNELS;
    for (int x = 0; x < window.width; ++x, from += RGBA_CHANNELS, to += RGB_CHANNELS) {
      to[0] = overWhite(from[0], from[3]);
      to[1] = overWhite(from[1], from[3]);
      to[2] = overWhite(from[2], from[3]);
    }
  }
  return DONE;
}

Result<> checkPng(std::string_view bytes, int width, int height) {
  auto decoded = decodeRgba(bytes, width, height);
  if (!decoded.ok()) return decoded.refusal();
  return DONE;
}

}  // namespace tilekml::imagery
