// The lock that makes writing a key of the value store one step among
// processes. A write reads the key's file, merges its values in and
// replaces the file; two runs doing that at once would each replace the
// file with what they read, and the later rename would drop the other's
// values (an error record, "APIERR", a fault record). The lock is an
// exclusive flock(2) on the file ".values.lock" beside the values, taken
// before the read and let go after the rename. The file stays in place: a
// lock file that is removed and made again lets two holders in at once.
//
// Waiting is bounded. A holder that never lets go (a run stopped in its
// write, or this very process when a fault stops it inside its own write)
// costs at most the wait; after it the write goes ahead without the lock.
// The file is still replaced whole by rename, so even then the key holds
// whole records only, at worst without one update.
//
// Everything here is async-signal-safe (open, flock, clock_gettime, poll,
// close), so the fault report takes the lock from its signal handler.
#pragma once

#include <string_view>

namespace tilekml {

inline constexpr std::string_view STORE_LOCK_NAME = ".values.lock";

// How long a writer waits for the lock. A holder keeps it for one small
// write and two fsyncs, so an ordinary writer waits long enough for a slow
// disk; the fault report only briefly, since the holder may be itself.
inline constexpr int WRITER_LOCK_WAIT_MS = 5000;
inline constexpr int FAULT_LOCK_WAIT_MS = 100;

// Holds the lock of the key in `directory` (which exists) while it lives,
// when the lock could be had within the wait.
class StoreKeyLock {
 public:
  StoreKeyLock(const char* directory, int waitMilliseconds) noexcept;
  ~StoreKeyLock();
  StoreKeyLock(const StoreKeyLock&) = delete;
  StoreKeyLock& operator=(const StoreKeyLock&) = delete;

  bool held() const noexcept { return fd_ >= 0; }

 private:
  int fd_ = -1;
};

}  // namespace tilekml
