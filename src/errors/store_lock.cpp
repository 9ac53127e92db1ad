#include "errors/store_lock.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/file.h>
#include <time.h>
#include <unistd.h>
#include <cerrno>
#include <cstdint>

#include "errors/store_file.h"

namespace tilekml {
namespace {

constexpr int RETRY_PAUSE_MS = 1;

std::int64_t nowMilliseconds() noexcept {
  timespec now{};
  ::clock_gettime(CLOCK_MONOTONIC, &now);
  return static_cast<std::int64_t>(now.tv_sec) * 1000 + now.tv_nsec / 1000000;
}

}  // namespace

StoreKeyLock::StoreKeyLock(const char* directory, int waitMilliseconds) noexcept {
  char path[STORE_PATH_MAX];
  if (!joinStorePath(path, sizeof path, directory, STORE_LOCK_NAME)) return;
  // Non-blocking, so that a FIFO in the file's place cannot hang the open.
  int fd = ::open(path, O_RDWR | O_CREAT | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC, 0600);
  if (fd < 0) return;
  const std::int64_t deadline = nowMilliseconds() + waitMilliseconds;
  for (;;) {
    if (::flock(fd, LOCK_EX | LOCK_NB) == 0) {
      fd_ = fd;
      return;
    }
    if (errno == EINTR) continue;
    // Any other failure: a file system without locks.
    if (errno != EWOULDBLOCK || nowMilliseconds() >= deadline) break;
    ::poll(nullptr, 0, RETRY_PAUSE_MS);
  }
  ::close(fd);
}

StoreKeyLock::~StoreKeyLock() {
  if (fd_ < 0) return;
  // Let go before the close: a child forked meanwhile shares the lock.
  ::flock(fd_, LOCK_UN);
  ::close(fd_);
}

}  // namespace tilekml
