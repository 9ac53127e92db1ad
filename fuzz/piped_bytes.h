// A console for the fuzz targets: piped input handed out one key at a
// time, a line end as Enter, the end of the bytes as the console going
// away; the output is dropped.
#pragma once

#include <string>

#include "console/terminal.h"

namespace tilekml::fuzzing {

class PipedBytes : public Terminal {
 public:
  explicit PipedBytes(std::string bytes) : bytes_(std::move(bytes)) {}
  void write(std::string_view) override {}
  void writeDiagnostic(std::string_view) override {}
  void beep() override {}
  bool poll(KeyBuffer&) override { return next_ <= bytes_.size(); }
  bool waitForKey(KeyBuffer& keys) override {
    if (next_ >= bytes_.size()) return false;
    unsigned char byte = static_cast<unsigned char>(bytes_[next_++]);
    keys.push(byte == '\n' ? 13 : byte);
    return true;
  }
  bool interactive() const override { return false; }
  void restore() override {}

 private:
  std::string bytes_;
  std::size_t next_ = 0;
};

}  // namespace tilekml::fuzzing
