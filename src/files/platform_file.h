// The file system as the channels see it: a handful of POSIX calls, each
// returning the platform's error number (an errno value, 0 on success) so
// that nothing between the failing call and its report can overwrite it.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace tilekml {

enum class FileAccess : std::uint8_t { Read = 1, Write = 2, ReadWrite = 3 };

enum class OpenRule {
  MustExist,     // a missing file fails (ENOENT)
  CreateNew,     // an existing name fails (EEXIST); never follows a symbolic link
  OpenOrCreate,  // opened when present, created when missing
};

// An open file descriptor, closed when the handle goes away.
class PlatformHandle {
 public:
  PlatformHandle() = default;
  explicit PlatformHandle(int fd) : fd_(fd) {}
  PlatformHandle(PlatformHandle&& other) noexcept : fd_(other.release()) {}
  PlatformHandle& operator=(PlatformHandle&& other) noexcept;
  PlatformHandle(const PlatformHandle&) = delete;
  PlatformHandle& operator=(const PlatformHandle&) = delete;
  ~PlatformHandle();

  int fd() const { return fd_; }
  bool isOpen() const { return fd_ >= 0; }
  int release() {
    int fd = fd_;
    fd_ = -1;
    return fd;
  }

 private:
  int fd_ = -1;
};

// What the channels need to know of a file: its length, whether it is a
// directory or a regular file, and its identity (device and inode).
struct FileStatus {
  std::uint64_t size = 0;
  std::uint64_t device = 0;
  std::uint64_t inode = 0;
  bool isDirectory = false;
  bool isRegular = false;
};

// Where a name leads: the directory that holds it, looked up once and held
// open, and the entry within it. Every later step names the entry relative
// to that directory, so a directory swapped for a link after the lookup
// cannot send the file elsewhere.
struct NamedEntry {
  PlatformHandle directory;
  std::string entry;     // the last component; "." for a name that ends in a directory
  std::string fullPath;  // the directory's absolute path, and the entry unless it is "."
};

// Looks up the directory part of `name` (file system bytes) against the
// current directory, with its symbolic links followed, and holds it open.
// A name that ends in a directory reference ("", ".", "..") is looked up
// whole and names its directory.
int locateEntry(std::string_view name, NamedEntry& out);

// Whether an open follows a symbolic link at the entry itself.
enum class LinkRule { Follow, Refuse };

// Files are created with permissions 0666 less the process umask, and every
// descriptor is close-on-exec. A refused link fails with ELOOP (with EEXIST
// for CreateNew, which never follows one).
int openEntry(const NamedEntry& where, FileAccess access, OpenRule rule, LinkRule links, PlatformHandle& out);

// The entry itself: a symbolic link there is looked at, not followed.
int queryEntryStatus(const NamedEntry& where, FileStatus& out);

int removeEntry(const NamedEntry& where);

int queryFileStatus(const PlatformHandle& file, FileStatus& out);
int truncateFile(const PlatformHandle& file);

// Reads up to `count` bytes at `offset`; `done` tells how many arrived,
// fewer only at the end of the file.
int readFileAt(const PlatformHandle& file, char* buffer, std::size_t count, std::uint64_t offset, std::size_t& done);

// Writes all `count` bytes at `offset` (a partial write is continued; a
// write that makes no progress is a full disk). When the write fails after
// part of it has grown the file past `size`, the file is cut back to
// `size`: it then holds only whole writes, and the end-of-file byte that a
// closing sequential file gets lands after them, not inside a torn item.
// A `size` of KEEP_TORN_WRITE keeps every byte that reached the file.
inline constexpr std::uint64_t KEEP_TORN_WRITE = UINT64_MAX;
int writeFileAt(const PlatformHandle& file, const char* buffer, std::size_t count, std::uint64_t offset,
                std::uint64_t size);

// Allocates the space of `length` bytes from `offset` without changing the
// file's length, so that writes there cannot find the disk full. Fails
// where the file system cannot reserve space (EOPNOTSUPP), for a file that
// is no regular file, when the disk has not the room (ENOSPC; nothing is
// kept then), and past the process's file size limit (EFBIG), which only a
// write may meet, at the statement that makes it.
int reserveFileSpace(const PlatformHandle& file, std::uint64_t offset, std::uint64_t length);

// Gives back the space reserved past the file's length; the length and the
// bytes stay. Only async-signal-safe calls, for the fault report.
int releaseSpaceBeyondEnd(const PlatformHandle& file);

}  // namespace tilekml
