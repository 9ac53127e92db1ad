#include "layers/left_temporaries.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/random.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <ctime>
#include <string>
#include <vector>

#include "layers/descriptor.h"

namespace tilekml::layers {
namespace {

constexpr std::string_view PREFIX = ".tilekml-";
constexpr std::size_t RANDOM_BYTES = 6;

bool isLowerHex(char c) { return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f'); }

// An exclusive lock of the whole file. Open-file-description locks belong
// to the open file, not to the process, so a second open of the same file
// in this very process does not take them over; where the kernel lacks
// them, the classic process lock does the same between processes.
bool setWholeFileLock(int fd) {
  struct flock lock = {};
  lock.l_type = F_WRLCK;
  lock.l_whence = SEEK_SET;
#ifdef F_OFD_SETLK
  if (::fcntl(fd, F_OFD_SETLK, &lock) == 0) return true;
  if (errno != EINVAL) return false;
#endif
  return ::fcntl(fd, F_SETLK, &lock) == 0;
}

bool sameFile(const struct stat& a, const struct stat& b) { return a.st_dev == b.st_dev && a.st_ino == b.st_ino; }

// Removes a directory's entries and then the directory, below an open
// directory; nothing is followed through a symbolic link.
void removeTree(int parent, const std::string& name) {
  Descriptor directory(::openat(parent, name.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
  if (directory.valid()) {
    if (DIR* listing = ::fdopendir(::dup(directory.get()))) {
      ::rewinddir(listing);
      std::vector<std::string> children;
      while (const dirent* entry = ::readdir(listing)) {
        std::string child = entry->d_name;
        if (child != "." && child != "..") children.push_back(std::move(child));
      }
      ::closedir(listing);
      for (const std::string& child : children) {
        if (::unlinkat(directory.get(), child.c_str(), 0) != 0 && (errno == EISDIR || errno == EPERM)) {
          removeTree(directory.get(), child);
        }
      }
    }
  }
  ::unlinkat(parent, name.c_str(), AT_REMOVEDIR);
}

// Removes the temporary `name` when its lock can be taken, and only while
// the name still leads to the very file that was locked.
void removeIfUnlocked(int directory, const std::string& name) {
  const bool isDirectory = std::string_view(name).ends_with(TEMPORARY_DIRECTORY_SUFFIX);
  Descriptor base;
  std::string lockPath = name;
  if (isDirectory) {
    base.reset(::openat(directory, name.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
    if (!base.valid()) return;
    lockPath = std::string(TEMPORARY_DIRECTORY_LOCK);
  }
  const int lockDirectory = isDirectory ? base.get() : directory;
  Descriptor locked(::openat(lockDirectory, lockPath.c_str(), O_RDWR | O_NOFOLLOW | O_CLOEXEC | O_NONBLOCK));
  if (!locked.valid()) {
    // A directory whose writer died before it made its lock file is as
    // abandoned as one whose lock is free; a file that cannot be opened is
    // left alone.
    if (isDirectory && errno == ENOENT) removeTree(directory, name);
    return;
  }
  struct stat held, named;
  if (!setWholeFileLock(locked.get()) || ::fstat(locked.get(), &held) != 0 ||
      ::fstatat(lockDirectory, lockPath.c_str(), &named, AT_SYMLINK_NOFOLLOW) != 0 || !sameFile(held, named)) {
    return;
  }
  if (isDirectory) {
    removeTree(directory, name);
  } else {
    ::unlinkat(directory, name.c_str(), 0);
  }
}

}  // namespace

std::string temporaryName(std::string_view suffix) {
  unsigned char random[RANDOM_BYTES] = {};
  if (::getrandom(random, sizeof random, 0) != static_cast<ssize_t>(sizeof random)) {
    // No entropy source: the process id and a clock still differ between runs.
    unsigned long mix = static_cast<unsigned long>(::getpid()) * 2654435761u ^ static_cast<unsigned long>(::clock());
    for (unsigned char& byte : random) byte = static_cast<unsigned char>(mix >>= 5);
  }
  static const char HEX[] = "0123456789abcdef";
  std::string name(PREFIX);
  for (unsigned char byte : random) {
    name += HEX[byte >> 4];
    name += HEX[byte & 15];
  }
  return name += suffix;
}

bool isTemporaryName(std::string_view name) {
  if (!name.starts_with(PREFIX)) return false;
  name.remove_prefix(PREFIX.size());
  if (name.size() < 2 * RANDOM_BYTES) return false;
  for (std::size_t i = 0; i < 2 * RANDOM_BYTES; ++i) {
    if (!isLowerHex(name[i])) return false;
  }
  name.remove_prefix(2 * RANDOM_BYTES);
  return name == TEMPORARY_FILE_SUFFIX || name == TEMPORARY_DIRECTORY_SUFFIX;
}

bool lockTemporary(int fd) { return setWholeFileLock(fd); }

void removeLeftTemporaries(int directory) {
  DIR* listing = ::fdopendir(::dup(directory));
  if (listing == nullptr) return;
  // The duplicate shares the directory's reading position.
  ::rewinddir(listing);
  std::vector<std::string> left;
  while (const dirent* entry = ::readdir(listing)) {
    if (isTemporaryName(entry->d_name)) left.emplace_back(entry->d_name);
  }
  ::closedir(listing);
  for (const std::string& name : left) removeIfUnlocked(directory, name);
}

}  // namespace tilekml::layers
