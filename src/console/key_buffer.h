// The key buffer: a ring of 256 cells that holds at most 255 key codes.
#pragma once

#include <array>
#include <cstdint>
#include <optional>

namespace tilekml {

class KeyBuffer {
 public:
  // False when the buffer is full; the caller drops the key with a beep.
  bool push(std::uint8_t code) {
    std::uint8_t next = static_cast<std::uint8_t>(writeIndex_ + 1);
    if (next == readIndex_) return false;
    cells_[writeIndex_] = code;
    writeIndex_ = next;
    return true;
  }

  std::optional<std::uint8_t> pop() {
    if (empty()) return std::nullopt;
    std::uint8_t code = cells_[readIndex_];
    readIndex_ = static_cast<std::uint8_t>(readIndex_ + 1);
    return code;
  }

  bool empty() const { return readIndex_ == writeIndex_; }
  void clear() { readIndex_ = writeIndex_; }

 private:
  std::array<std::uint8_t, 256> cells_{};
  std::uint8_t readIndex_ = 0;
  std::uint8_t writeIndex_ = 0;
};

}  // namespace tilekml
