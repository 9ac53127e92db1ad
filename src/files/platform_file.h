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

// Files are created with permissions 0666 less the process umask, and every
// descriptor is close-on-exec.
int openFile(const std::string& path, FileAccess access, OpenRule rule, PlatformHandle& out);
int queryFileStatus(const PlatformHandle& file, FileStatus& out);
int queryPathStatus(const std::string& path, FileStatus& out);
int truncateFile(const PlatformHandle& file);

// Reads up to `count` bytes at `offset`; `done` tells how many arrived,
// fewer only at the end of the file.
int readFileAt(const PlatformHandle& file, char* buffer, std::size_t count, std::uint64_t offset, std::size_t& done);

// Writes all `count` bytes at `offset` (a partial write is continued; a
// write that makes no progress is a full disk). When the write fails after
// part of it has grown the file past `size`, the file is cut back to
// `size`: it then holds only whole writes, and the end-of-file byte that a
// closing sequential file gets lands after them, not inside a torn item.
int writeFileAt(const PlatformHandle& file, const char* buffer, std::size_t count, std::uint64_t offset,
                std::uint64_t size);

int removeFile(const std::string& name);

// The absolute path of `name`: the directory part resolved against the
// current directory with its symbolic links followed, the last component
// as given (so a link planted at the name itself is never followed).
int resolveFullPath(std::string_view name, std::string& out);

}  // namespace tilekml
