#include "errors/write_all.h"

#include <unistd.h>
#include <cerrno>

namespace tilekml {

bool writeAll(int fd, const char* data, std::size_t length) noexcept {
  while (length > 0) {
    ssize_t n = ::write(fd, data, length);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return false;
    data += n;
    length -= static_cast<std::size_t>(n);
  }
  return true;
}

}  // namespace tilekml
