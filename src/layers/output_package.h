// An output as a package of named entries: one document, or a root document
// with the files it refers to (tile images, the documents of a super-overlay,
// the images of a Garmin map). A package does not hold its entries: it
// writes them one after another into a sink, so that a package of any size
// needs the memory of one entry's block at a time.
#pragma once

#include <ctime>
#include <functional>
#include <string>
#include <string_view>

#include "layers/output_kind.h"
#include "values/result.h"

namespace tilekml::layers {

enum class Compression {
  DEFLATE,  // text: documents shrink thirtyfold and more
  STORE,    // images: already compressed, kept exactly as they are
};

struct EntryHeader {
  std::string name;  // "doc.kml", "files/std/16/58211/25806.png"; '/' separates folders
  Compression compression = Compression::DEFLATE;
  std::time_t modified = 0;
};

// Where a package's entries go. An entry is begun, written in any number of
// pieces and ended before the next one begins. Once a call has failed the
// sink fails every later call with the same refusal.
class EntrySink {
 public:
  virtual ~EntrySink() = default;
  virtual Result<> begin(const EntryHeader& header) = 0;
  virtual Result<> write(std::string_view bytes) = 0;
  virtual Result<> end() = 0;
};

// One whole entry.
Result<> putEntry(EntrySink& sink, const EntryHeader& header, std::string_view bytes);

struct OutputPackage {
  const OutputKind* kind = nullptr;
  // Writes every entry, the root document first.
  std::function<Result<>(EntrySink&)> write;
};

// Text made in pieces and handed to a sink in blocks. The text's builder
// appends to text() and calls flushIfFull() at its own pauses; the first
// failure of the sink is kept and ends the entry's writing early.
class TextBlocks {
 public:
  static constexpr std::size_t BLOCK_BYTES = 64 * 1024;

  explicit TextBlocks(EntrySink& sink) : sink_(sink) { text_.reserve(BLOCK_BYTES + BLOCK_BYTES / 4); }

  std::string& text() { return text_; }
  void flushIfFull() {
    if (text_.size() >= BLOCK_BYTES) flush();
  }
  bool failed() const { return !status_.ok(); }
  // Hands over what is left; the entry's outcome.
  Result<> finish() {
    flush();
    return status_;
  }

 private:
  void flush();

  EntrySink& sink_;
  std::string text_;
  Result<> status_ = DONE;
};

}  // namespace tilekml::layers

namespace tilekml::layers {

// A sink that keeps the bytes of its entries one after another: for a
// package small enough to hold, and for tests.
class StringSink final : public EntrySink {
 public:
  Result<> begin(const EntryHeader&) override { return DONE; }
  Result<> write(std::string_view bytes) override {
    bytes_ += bytes;
    return DONE;
  }
  Result<> end() override { return DONE; }
  const std::string& bytes() const { return bytes_; }
  std::string take() { return std::move(bytes_); }

 private:
  std::string bytes_;
};

}  // namespace tilekml::layers
