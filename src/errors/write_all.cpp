#include "errors/write_all.h"

#include <poll.h>
#include <unistd.h>
#include <cerrno>

namespace tilekml {
namespace {

// A signal broke off the write or its wait: go on unless the caller gives up.
bool goOnAfterSignal(WriteAbandoned abandoned) noexcept {
  if (abandoned == nullptr || !abandoned()) return true;
  errno = EINTR;
  return false;
}

// A non-blocking descriptor that takes nothing now.
bool wouldBlock(int error) noexcept {
#if EWOULDBLOCK != EAGAIN
  if (error == EWOULDBLOCK) return true;
#endif
  return error == EAGAIN;
}

// Waits until `fd` takes bytes again, or has failed (the next write tells
// how).
bool waitUntilWritable(int fd, WriteAbandoned abandoned) noexcept {
  for (;;) {
    struct pollfd out = {fd, POLLOUT, 0};
    if (::poll(&out, 1, -1) >= 0) return true;
    if (errno != EINTR || !goOnAfterSignal(abandoned)) return false;
  }
}

}  // namespace

bool writeAll(int fd, const char* data, std::size_t length, WriteAbandoned abandoned) noexcept {
  while (length > 0) {
    ssize_t n = ::write(fd, data, length);
    if (n > 0) {
      data += n;
      length -= static_cast<std::size_t>(n);
      continue;
    }
    if (n == 0) {
      errno = 0;
      return false;
    }
    if (errno == EINTR) {
      if (!goOnAfterSignal(abandoned)) return false;
    } else if (wouldBlock(errno)) {
      if (!waitUntilWritable(fd, abandoned)) return false;
    } else {
      return false;
    }
  }
  return true;
}

}  // namespace tilekml
