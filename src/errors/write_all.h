// Writing a whole buffer to a file descriptor.
#pragma once

#include <cstddef>
#include <string_view>

namespace tilekml {

// Asked after a signal broke off a write or its wait: true gives the write
// up. It runs where the write runs, a signal handler included.
using WriteAbandoned = bool (*)() noexcept;

// Writes all `length` bytes to `fd`. A partial write goes on with the rest,
// a write broken off by a signal is made again, and while a non-blocking
// descriptor takes nothing (EAGAIN) the write waits in poll(2) until it can
// take more. False, with errno set, when the descriptor takes no more: a
// failed write (EPIPE, EIO, ENOSPC and the like), one that takes nothing
// (errno 0), or one given up by `abandoned` (EINTR). Makes no call but
// write(2) and poll(2), so a signal handler may use it.
bool writeAll(int fd, const char* data, std::size_t length, WriteAbandoned abandoned = nullptr) noexcept;

inline bool writeAll(int fd, std::string_view bytes, WriteAbandoned abandoned = nullptr) noexcept {
  return writeAll(fd, bytes.data(), bytes.size(), abandoned);
}

}  // namespace tilekml
