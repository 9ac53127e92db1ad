// Writing a whole buffer to a file descriptor.
#pragma once

#include <cstddef>
#include <string_view>

namespace tilekml {

// Writes all `length` bytes to `fd`, going on after a partial write and
// after an interruption by a signal. False when the descriptor takes no
// more: a failed write, or one that takes nothing. Makes no call but
// write(2), so a signal handler may use it.
bool writeAll(int fd, const char* data, std::size_t length) noexcept;

inline bool writeAll(int fd, std::string_view bytes) noexcept { return writeAll(fd, bytes.data(), bytes.size()); }

}  // namespace tilekml
