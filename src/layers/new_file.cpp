#include "layers/new_file.h"

#include <fcntl.h>
#include <sys/random.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <ctime>
#include <string>
#include <system_error>

#include "errors/write_all.h"

namespace tilekml::layers {
namespace {

// Closes a descriptor when it goes out of scope.
class Descriptor {
 public:
  explicit Descriptor(int fd = -1) : fd_(fd) {}
  ~Descriptor() {
    if (fd_ >= 0) ::close(fd_);
  }
  Descriptor(const Descriptor&) = delete;
  Descriptor& operator=(const Descriptor&) = delete;
  int get() const { return fd_; }
  bool valid() const { return fd_ >= 0; }
  void reset(int fd) {
    if (fd_ >= 0) ::close(fd_);
    fd_ = fd;
  }
  // Closes now and reports the error a late write-back may give.
  int close() {
    int result = ::close(fd_);
    fd_ = -1;
    return result;
  }

 private:
  int fd_;
};

struct Location {
  std::string directory;
  std::string name;
};

OutputError failure(const std::string& path, int error, std::string_view what = {}) {
  std::string message = path + ": ";
  message += what.empty() ? std::error_code(error, std::generic_category()).message() : std::string(what);
  return {error, message};
}

OutputError lastFailure(const std::string& path, std::string_view step) {
  int error = errno;
  return {error, path + ": " + std::string(step) + ": " + std::error_code(error, std::generic_category()).message()};
}

Location locate(const std::string& path) {
  std::size_t slash = path.rfind('/');
  if (slash == std::string::npos) return Location{".", path};
  return Location{slash == 0 ? "/" : path.substr(0, slash), path.substr(slash + 1)};
}

// The checks that need no writing, on an open directory.
std::optional<OutputError> checkInDirectory(const std::string& path, int directory, const std::string& name) {
  if (name.empty() || name == "." || name == "..") return failure(path, EINVAL, "not a file name");
  long nameMax = ::fpathconf(directory, _PC_NAME_MAX);
  if (nameMax > 0 && name.size() > static_cast<std::size_t>(nameMax)) {
    return failure(path, ENAMETOOLONG, "the name is longer than the file system allows");
  }
  struct stat existing;
  if (::fstatat(directory, name.c_str(), &existing, AT_SYMLINK_NOFOLLOW) == 0) {
    return failure(path, EEXIST, "the file already exists");
  }
  if (errno != ENOENT) return lastFailure(path, "cannot look at the name");
  if (::faccessat(directory, ".", W_OK | X_OK, AT_EACCESS) != 0) {
    return lastFailure(path, "cannot create files in its directory");
  }
  return std::nullopt;
}

Descriptor openDirectory(const Location& where) {
  return Descriptor(::open(where.directory.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
}

// A hidden name that no earlier run of this or another process holds.
std::string hiddenName() {
  unsigned char random[6] = {};
  if (::getrandom(random, sizeof random, 0) != static_cast<ssize_t>(sizeof random)) {
    // No entropy source: the process id and a clock still differ between runs.
    unsigned long mix = static_cast<unsigned long>(::getpid()) * 2654435761u ^ static_cast<unsigned long>(::clock());
    for (unsigned char& byte : random) byte = static_cast<unsigned char>(mix >>= 5);
  }
  std::string name = ".tilekml-";
  static const char HEX[] = "0123456789abcdef";
  for (unsigned char byte : random) {
    name += HEX[byte >> 4];
    name += HEX[byte & 15];
  }
  return name + ".tmp";
}

// An unnamed file in the directory, or -1 with errno when the file system
// has none (the flag is refused with EOPNOTSUPP, or EISDIR by old kernels).
int openUnnamed(int directory) {
#ifdef O_TMPFILE
  return ::openat(directory, ".", O_TMPFILE | O_WRONLY | O_CLOEXEC, 0666);
#else
  (void)directory;
  errno = EOPNOTSUPP;
  return -1;
#endif
}

// Gives the unnamed file `fd` its name; fails with EEXIST when taken.
int linkUnnamed(int fd, int directory, const std::string& name) {
  // Through /proc needs no privilege; AT_EMPTY_PATH is the way without /proc.
  std::string self = "/proc/self/fd/" + std::to_string(fd);
  if (::linkat(AT_FDCWD, self.c_str(), directory, name.c_str(), AT_SYMLINK_FOLLOW) == 0) return 0;
  if (errno != ENOENT) return -1;
  return ::linkat(fd, "", directory, name.c_str(), AT_EMPTY_PATH);
}

// Gives the hidden file its final name without ever replacing a file: a
// hard link where the file system has them, else a rename that refuses
// an existing target. The hidden name is gone afterwards either way.
int linkHidden(int directory, const std::string& hidden, const std::string& name) {
  int result = ::linkat(directory, hidden.c_str(), directory, name.c_str(), 0);
#ifdef RENAME_NOREPLACE
  if (result != 0 && (errno == EPERM || errno == EOPNOTSUPP)) {
    result = ::renameat2(directory, hidden.c_str(), directory, name.c_str(), RENAME_NOREPLACE);
    if (result == 0) return 0;
  }
#endif
  int error = errno;
  ::unlinkat(directory, hidden.c_str(), 0);
  errno = error;
  return result;
}

}  // namespace

std::optional<OutputError> checkNewFile(const std::string& path) {
  const Location where = locate(path);
  Descriptor directory = openDirectory(where);
  if (!directory.valid()) return lastFailure(path, "cannot open its directory");
  return checkInDirectory(path, directory.get(), where.name);
}

std::optional<OutputError> writeNewFile(const std::string& path, std::string_view bytes, TemporaryFile temporary) {
  const Location where = locate(path);
  Descriptor directory = openDirectory(where);
  if (!directory.valid()) return lastFailure(path, "cannot open its directory");
  if (auto refused = checkInDirectory(path, directory.get(), where.name)) return refused;

  std::string hidden;  // empty while the file is unnamed
  Descriptor file(temporary == TemporaryFile::UNNAMED_IF_POSSIBLE ? openUnnamed(directory.get()) : -1);
  if (!file.valid()) {
    if (temporary == TemporaryFile::UNNAMED_IF_POSSIBLE && errno != EOPNOTSUPP && errno != EISDIR) {
      return lastFailure(path, "cannot create a temporary file in its directory");
    }
    for (int attempt = 0; attempt < 100 && !file.valid(); ++attempt) {
      hidden = hiddenName();
      file.reset(::openat(directory.get(), hidden.c_str(), O_CREAT | O_EXCL | O_WRONLY | O_CLOEXEC | O_NOFOLLOW, 0666));
      if (!file.valid() && errno != EEXIST) break;
    }
    if (!file.valid()) return lastFailure(path, "cannot create a temporary file in its directory");
  }
  auto discard = [&] {
    if (!hidden.empty()) ::unlinkat(directory.get(), hidden.c_str(), 0);
  };

  if (!writeAll(file.get(), bytes) || ::fsync(file.get()) != 0) {
    OutputError error = lastFailure(path, "cannot write the file");
    discard();
    return error;
  }
  int placed = hidden.empty() ? linkUnnamed(file.get(), directory.get(), where.name)
                              : linkHidden(directory.get(), hidden, where.name);
  if (placed != 0) {
    if (errno == EEXIST) return failure(path, EEXIST, "the file already exists");
    return lastFailure(path, "cannot give the file its name");
  }
  if (file.close() != 0) return lastFailure(path, "cannot close the file");
  // The new name itself is durable only once the directory is synced.
  if (::fsync(directory.get()) != 0) {
    return lastFailure(path, "written, but its directory cannot be synced");
  }
  return std::nullopt;
}

}  // namespace tilekml::layers
