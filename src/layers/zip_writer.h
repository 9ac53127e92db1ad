// A zip archive written entry by entry into an open file (zlib's minizip):
// each entry's bytes go to the file as they come, and only the archive's
// directory of entries (some tens of bytes an entry) stays in memory until
// the end. One deflate stream serves every entry, and the file is written
// in large blocks, so that an archive of tens of thousands of small
// documents costs few system calls and no allocation an entry.
#pragma once

#include <zlib.h>

#include <cstdint>
#include <memory>
#include <string>

#include "layers/output_package.h"

namespace tilekml::layers {

class ZipWriter final : public EntrySink {
 public:
  // An archive written from the start of `fd`, which must stay open and
  // seekable until finish(); `shown` names the file in messages.
  static Result<std::unique_ptr<ZipWriter>> open(int fd, std::string shown);
  ~ZipWriter() override;
  ZipWriter(const ZipWriter&) = delete;
  ZipWriter& operator=(const ZipWriter&) = delete;

  Result<> begin(const EntryHeader& header) override;
  Result<> write(std::string_view bytes) override;
  Result<> end() override;

  // Writes the archive's directory; the archive is complete once it passes.
  Result<> finish();

  // The opaque state of minizip's file functions: the descriptor, the
  // logical position, the bytes not yet written (they belong at
  // bufferStart), and the error number of the first failed call.
  struct Stream {
    int fd = -1;
    std::uint64_t position = 0;
    std::uint64_t fileEnd = 0;  // what the file holds already
    std::uint64_t bufferStart = 0;
    std::string buffer;
    int error = 0;
  };

 private:
  ZipWriter(std::string shown, void* archive, std::unique_ptr<Stream> stream);
  Result<> failed(std::string_view step, int result);
  Result<> deflateInto(const char* bytes, std::size_t size, int flush);

  std::string shown_;
  void* archive_;
  std::unique_ptr<Stream> stream_;
  z_stream deflater_{};
  bool deflaterReady_ = false;
  std::string deflated_;  // a block of the entry's deflated bytes
  Compression compression_ = Compression::DEFLATE;
  std::uint64_t entrySize_ = 0;
  uLong entryCrc_ = 0;
  std::int64_t entries_ = 0;
  Result<> status_ = DONE;
};

}  // namespace tilekml::layers
