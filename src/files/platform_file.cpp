#include "files/platform_file.h"

#include <fcntl.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <memory>
#include <string>

namespace tilekml {
namespace {

constexpr mode_t NEW_FILE_PERMISSIONS = 0666;  // the umask takes its share

#ifdef O_PATH
constexpr int DIRECTORY_LOOKUP = O_PATH;  // asks no read permission of the directory
#else
constexpr int DIRECTORY_LOOKUP = O_RDONLY;
#endif

int openFlags(FileAccess access, OpenRule rule, LinkRule links) {
  int flags = O_CLOEXEC;
  if (links == LinkRule::Refuse) flags |= O_NOFOLLOW;
  switch (access) {
    case FileAccess::Read:
      flags |= O_RDONLY;
      break;
    case FileAccess::Write:
      flags |= O_WRONLY;
      break;
    case FileAccess::ReadWrite:
      flags |= O_RDWR;
      break;
  }
  switch (rule) {
    case OpenRule::MustExist:
      break;
    // O_EXCL also refuses a symbolic link at the name, dangling or not.
    case OpenRule::CreateNew:
      flags |= O_CREAT | O_EXCL;
      break;
    case OpenRule::OpenOrCreate:
      flags |= O_CREAT;
      break;
  }
  return flags;
}

void fillStatus(const struct stat& st, FileStatus& out) {
  out.size = static_cast<std::uint64_t>(st.st_size);
  out.device = static_cast<std::uint64_t>(st.st_dev);
  out.inode = static_cast<std::uint64_t>(st.st_ino);
  out.isDirectory = S_ISDIR(st.st_mode);
  out.isRegular = S_ISREG(st.st_mode);
}

bool isDotComponent(std::string_view base) { return base.empty() || base == "." || base == ".."; }

int openDirectory(const std::string& name, PlatformHandle& out) {
  int fd;
  do {
    fd = ::open(name.c_str(), DIRECTORY_LOOKUP | O_DIRECTORY | O_CLOEXEC);
  } while (fd < 0 && errno == EINTR);
  if (fd < 0) return errno;
  out = PlatformHandle(fd);
  return 0;
}

// The absolute path of the directory held open: the kernel's name for the
// descriptor, or where there is no process file system, the name resolved
// again.
int directoryPath(const PlatformHandle& directory, const std::string& name, std::string& out) {
  std::string link = "/proc/self/fd/" + std::to_string(directory.fd());
  char buffer[PATH_MAX];
  ssize_t length = ::readlink(link.c_str(), buffer, sizeof buffer);
  if (length > 0 && static_cast<std::size_t>(length) < sizeof buffer && buffer[0] == '/') {
    out.assign(buffer, static_cast<std::size_t>(length));
    return 0;
  }
  std::unique_ptr<char, decltype(&std::free)> resolved(realpath(name.c_str(), nullptr), &std::free);
  if (!resolved) return errno;
  out = resolved.get();
  return 0;
}

}  // namespace

PlatformHandle& PlatformHandle::operator=(PlatformHandle&& other) noexcept {
  if (this != &other) {
    if (fd_ >= 0) ::close(fd_);
    fd_ = other.release();
  }
  return *this;
}

PlatformHandle::~PlatformHandle() {
  if (fd_ >= 0) ::close(fd_);
}

int queryFileStatus(const PlatformHandle& file, FileStatus& out) {
  struct stat st;
  if (::fstat(file.fd(), &st) != 0) return errno;
  fillStatus(st, out);
  return 0;
}

int truncateFile(const PlatformHandle& file) {
  int result;
  do {
    result = ::ftruncate(file.fd(), 0);
  } while (result != 0 && errno == EINTR);
  return result == 0 ? 0 : errno;
}

int readFileAt(const PlatformHandle& file, char* buffer, std::size_t count, std::uint64_t offset, std::size_t& done) {
  done = 0;
  while (done < count) {
    ssize_t got = ::pread(file.fd(), buffer + done, count - done, static_cast<off_t>(offset + done));
    if (got < 0) {
      if (errno == EINTR) continue;
      return errno;
    }
    if (got == 0) break;  // the end of the file
    done += static_cast<std::size_t>(got);
  }
  return 0;
}

int writeFileAt(const PlatformHandle& file, const char* buffer, std::size_t count, std::uint64_t offset,
                std::uint64_t size) {
  std::size_t done = 0;
  while (done < count) {
    ssize_t put = ::pwrite(file.fd(), buffer + done, count - done, static_cast<off_t>(offset + done));
    int error = put < 0 ? errno : 0;
    if (error == EINTR) continue;
    // A write that takes nothing would loop for ever; no room is what it means.
    if (put == 0) error = ENOSPC;
    if (error != 0) {
      if (done > 0 && offset + done > size) {
        int ignored = ::ftruncate(file.fd(), static_cast<off_t>(size));
        (void)ignored;
      }
      return error;
    }
    done += static_cast<std::size_t>(put);
  }
  return 0;
}

int reserveFileSpace(const PlatformHandle& file, std::uint64_t offset, std::uint64_t length) {
  rlimit limit{};
  if (::getrlimit(RLIMIT_FSIZE, &limit) != 0) return errno;
  if (limit.rlim_cur != RLIM_INFINITY && offset + length > limit.rlim_cur) return EFBIG;
#ifdef FALLOC_FL_KEEP_SIZE
  int result;
  do {
    result = ::fallocate(file.fd(), FALLOC_FL_KEEP_SIZE, static_cast<off_t>(offset), static_cast<off_t>(length));
  } while (result != 0 && errno == EINTR);
  return result == 0 ? 0 : errno;
#else
  (void)file;
  return EOPNOTSUPP;
#endif
}

int releaseSpaceBeyondEnd(const PlatformHandle& file) {
  struct stat st;
  if (::fstat(file.fd(), &st) != 0) return errno;
  // Cutting a file to its own length frees what lies allocated past it.
  int result;
  do {
    result = ::ftruncate(file.fd(), st.st_size);
  } while (result != 0 && errno == EINTR);
  return result == 0 ? 0 : errno;
}

int locateEntry(std::string_view name, NamedEntry& out) {
  if (name.empty() || name.find('\0') != std::string_view::npos) return ENOENT;
  std::size_t slash = name.rfind('/');
  std::string_view base = slash == std::string_view::npos ? name : name.substr(slash + 1);
  std::string directory;
  if (isDotComponent(base)) {
    directory = name;
    out.entry = ".";
  } else {
    if (slash == std::string_view::npos) {
      directory = ".";
    } else if (slash == 0) {
      directory = "/";
    } else {
      directory = std::string(name.substr(0, slash));
    }
    out.entry = base;
  }
  if (int error = openDirectory(directory, out.directory)) return error;
  if (int error = directoryPath(out.directory, directory, out.fullPath)) return error;
  if (out.entry != ".") {
    if (out.fullPath.back() != '/') out.fullPath += '/';
    out.fullPath += out.entry;
  }
  return 0;
}

int openEntry(const NamedEntry& where, FileAccess access, OpenRule rule, LinkRule links, PlatformHandle& out) {
  int fd;
  do {
    fd = ::openat(where.directory.fd(), where.entry.c_str(), openFlags(access, rule, links), NEW_FILE_PERMISSIONS);
  } while (fd < 0 && errno == EINTR);
  if (fd < 0) return errno;
  out = PlatformHandle(fd);
  return 0;
}

int queryEntryStatus(const NamedEntry& where, FileStatus& out) {
  struct stat st;
  if (::fstatat(where.directory.fd(), where.entry.c_str(), &st, AT_SYMLINK_NOFOLLOW) != 0) return errno;
  fillStatus(st, out);
  return 0;
}

int removeEntry(const NamedEntry& where) {
  return ::unlinkat(where.directory.fd(), where.entry.c_str(), 0) == 0 ? 0 : errno;
}

}  // namespace tilekml
