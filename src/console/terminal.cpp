// Placeholder console device: raw bytes out, standard input read lazily.
#include "console/terminal.h"

#include <unistd.h>

namespace tilekml {
namespace {

class StreamTerminal final : public Terminal {
 public:
  void write(std::string_view bytes) override {
    while (!bytes.empty()) {
      ssize_t n = ::write(STDOUT_FILENO, bytes.data(), bytes.size());
      if (n <= 0) return;
      bytes.remove_prefix(static_cast<std::size_t>(n));
    }
  }
  void beep() override {}
  bool poll(KeyBuffer&) override { return !closed_; }
  bool waitForKey(KeyBuffer& keys) override {
    if (closed_) return false;
    unsigned char byte = 0;
    if (::read(STDIN_FILENO, &byte, 1) != 1) {
      closed_ = true;
      return false;
    }
    keys.push(byte == '\n' ? 13 : byte);
    return true;
  }
  bool interactive() const override { return false; }
  void restore() override {}

 private:
  bool closed_ = false;
};

}  // namespace

std::unique_ptr<Terminal> openProcessTerminal(std::atomic<bool>&, std::string&) {
  return std::make_unique<StreamTerminal>();
}

}  // namespace tilekml
