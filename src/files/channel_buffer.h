// A channel's buffer: reads are served from it, and writes wait in it
// until the buffer is full or the file is looked at. Bytes only wait in
// space the file system has reserved for them, so a full disk is still met
// by the write that meets it.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>

namespace tilekml {

inline constexpr std::size_t CHANNEL_BUFFER_SIZE = 32768;

struct ChannelBuffer {
  std::unique_ptr<std::byte[]> bytes;  // CHANNEL_BUFFER_SIZE of them
  // It holds `held` bytes of the file from offset `start`: as the last read
  // that went to the platform found them, or, while `waiting`, as writes
  // through the channel made them, not yet in the file.
  std::uint32_t start = 0;
  std::uint32_t held = 0;
  bool waiting = false;
  // The channel's size before the first waiting byte: a write of them that
  // fails part way leaves the file no longer than this.
  std::uint32_t sizeBefore = 0;
  // The file has space reserved up to this offset, past its length maybe.
  std::uint64_t reservedEnd = 0;
  // Every write goes to the file at once: where no space can be reserved,
  // or the file is no regular file, or other channels have it open too.
  bool direct = true;
};

}  // namespace tilekml
