#include "support/tile_image_codec.h"

#include <spng.h>
#include <turbojpeg.h>

#include <cstdlib>
#include <memory>
#include <stdexcept>

namespace tilekml::testing {

std::string encodePng(const Pixels& pixels) {
  std::unique_ptr<spng_ctx, void (*)(spng_ctx*)> ctx(spng_ctx_new(SPNG_CTX_ENCODER), spng_ctx_free);
  spng_set_option(ctx.get(), SPNG_ENCODE_TO_BUFFER, 1);
  spng_ihdr header{};
  header.width = static_cast<std::uint32_t>(pixels.width);
  header.height = static_cast<std::uint32_t>(pixels.height);
  header.bit_depth = 8;
  header.color_type = pixels.channels == 4 ? SPNG_COLOR_TYPE_TRUECOLOR_ALPHA : SPNG_COLOR_TYPE_TRUECOLOR;
  spng_set_ihdr(ctx.get(), &header);
  if (int error =
          spng_encode_image(ctx.get(), pixels.bytes.data(), pixels.bytes.size(), SPNG_FMT_PNG, SPNG_ENCODE_FINALIZE);
      error != 0) {
    throw std::runtime_error(std::string("PNG encoding failed: ") + spng_strerror(error));
  }
  std::size_t size = 0;
  int error = 0;
  void* buffer = spng_get_png_buffer(ctx.get(), &size, &error);
  if (buffer == nullptr) throw std::runtime_error(std::string("PNG encoding failed: ") + spng_strerror(error));
  std::string png(static_cast<const char*>(buffer), size);
  std::free(buffer);
  return png;
}

std::string encodeJpeg(const Pixels& pixels, int quality) {
  std::unique_ptr<void, int (*)(tjhandle)> encoder(tjInitCompress(), tjDestroy);
  unsigned char* buffer = nullptr;
  unsigned long size = 0;
  const int format = pixels.channels == 4 ? TJPF_RGBA : TJPF_RGB;
  if (tjCompress2(encoder.get(), pixels.bytes.data(), pixels.width, pixels.width * pixels.channels, pixels.height,
                  format, &buffer, &size, TJSAMP_420, quality, 0) != 0) {
    tjFree(buffer);
    throw std::runtime_error(std::string("JPEG encoding failed: ") + tjGetErrorStr2(encoder.get()));
  }
  std::string jpeg(reinterpret_cast<const char*>(buffer), size);
  tjFree(buffer);
  return jpeg;
}

Result<> decodesAs(std::string_view body, std::string_view extension) {
  if (extension == "png") {
    std::unique_ptr<spng_ctx, void (*)(spng_ctx*)> ctx(spng_ctx_new(0), spng_ctx_free);
    std::size_t size = 0;
    int error = spng_set_png_buffer(ctx.get(), body.data(), body.size());
    if (error == 0) error = spng_decoded_image_size(ctx.get(), SPNG_FMT_RGBA8, &size);
    std::vector<unsigned char> image(size);
    if (error == 0) error = spng_decode_image(ctx.get(), image.data(), image.size(), SPNG_FMT_RGBA8, 0);
    if (error != 0) return Refusal{std::string("not a PNG: ") + spng_strerror(error)};
    return DONE;
  }
  if (extension == "jpg") {
    std::unique_ptr<void, int (*)(tjhandle)> decoder(tjInitDecompress(), tjDestroy);
    auto* data = reinterpret_cast<const unsigned char*>(body.data());
    int width = 0, height = 0, subsampling = 0, colours = 0;
    if (tjDecompressHeader3(decoder.get(), data, body.size(), &width, &height, &subsampling, &colours) != 0) {
      return Refusal{std::string("not a JPEG: ") + tjGetErrorStr2(decoder.get())};
    }
    std::vector<unsigned char> image(static_cast<std::size_t>(width) * static_cast<std::size_t>(height) * 3);
    if (tjDecompress2(decoder.get(), data, body.size(), image.data(), width, 0, height, TJPF_RGB,
                      TJFLAG_STOPONWARNING) != 0) {
      return Refusal{std::string("not a JPEG: ") + tjGetErrorStr2(decoder.get())};
    }
    return DONE;
  }
  return Refusal{"no decoder for ." + std::string(extension)};
}

Pixels plainPixels(std::uint8_t red, std::uint8_t green, std::uint8_t blue) {
  Pixels pixels;
  pixels.bytes.resize(static_cast<std::size_t>(pixels.width * pixels.height * 3));
  for (std::size_t i = 0; i < pixels.bytes.size(); i += 3) {
    pixels.bytes[i] = red;
    pixels.bytes[i + 1] = green;
    pixels.bytes[i + 2] = blue;
  }
  return pixels;
}

}  // namespace tilekml::testing
