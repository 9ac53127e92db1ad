#include "layers/new_file.h"

#include <fcntl.h>
#include <stdio.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <system_error>

#include "errors/write_all.h"
#include "layers/left_temporaries.h"

namespace tilekml::layers {
namespace {

constexpr int TEMPORARY_ATTEMPTS = 100;

struct Location {
  std::string directory;
  std::string name;
};

std::string errorText(int error) { return std::error_code(error, std::generic_category()).message(); }

Refusal failure(const std::string& path, int error, std::string_view what = {}) {
  return Refusal{path + ": " + (what.empty() ? errorText(error) : std::string(what)), error};
}

Refusal lastFailure(const std::string& path, std::string_view step) {
  int error = errno;
  return Refusal{path + ": " + std::string(step) + ": " + errorText(error), error};
}

Location locate(const std::string& path) {
  std::size_t slash = path.rfind('/');
  if (slash == std::string::npos) return Location{".", path};
  return Location{slash == 0 ? "/" : path.substr(0, slash), path.substr(slash + 1)};
}

Descriptor openDirectory(const std::string& directory) {
  return Descriptor(::open(directory.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
}

// The checks that need no writing, on an open directory.
Result<> checkInDirectory(const std::string& path, int directory, const std::string& name) {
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
  return DONE;
}

// An unnamed file in the directory, or -1 with errno when the file system
// has none (the flag is refused with EOPNOTSUPP, or EISDIR by old kernels).
int openUnnamed(int directory) {
#ifdef O_TMPFILE
  return ::openat(directory, ".", O_TMPFILE | O_RDWR | O_CLOEXEC, 0666);
#else
  (void)directory;
  errno = EOPNOTSUPP;
  return -1;
#endif
}

// Whether `name` in `directory` is still the open file `fd`: a cleaner of
// another run may have removed a temporary between its creation and its
// lock.
bool stillNamed(int directory, const std::string& name, int fd) {
  struct stat open, named;
  return ::fstat(fd, &open) == 0 && ::fstatat(directory, name.c_str(), &named, AT_SYMLINK_NOFOLLOW) == 0 &&
         open.st_dev == named.st_dev && open.st_ino == named.st_ino;
}

// A hidden temporary file, created, locked and still under its name.
Descriptor createHiddenFile(int directory, std::string& hidden) {
  for (int attempt = 0; attempt < TEMPORARY_ATTEMPTS; ++attempt) {
    hidden = temporaryName(TEMPORARY_FILE_SUFFIX);
    Descriptor file(::openat(directory, hidden.c_str(), O_CREAT | O_EXCL | O_RDWR | O_CLOEXEC | O_NOFOLLOW, 0666));
    if (!file.valid()) {
      if (errno == EEXIST) continue;
      return file;
    }
    if (lockTemporary(file.get()) && stillNamed(directory, hidden, file.get())) return file;
  }
  errno = EEXIST;
  return Descriptor();
}

// Gives the unnamed file `fd` its name; fails with EEXIST when taken.
int linkUnnamed(int fd, int directory, const std::string& name) {
  // Through /proc needs no privilege; AT_EMPTY_PATH is the way without /proc.
  std::string self = "/proc/self/fd/" + std::to_string(fd);
  if (::linkat(AT_FDCWD, self.c_str(), directory, name.c_str(), AT_SYMLINK_FOLLOW) == 0) return 0;
  if (errno != ENOENT) return -1;
  return ::linkat(fd, "", directory, name.c_str(), AT_EMPTY_PATH);
}

// Renames `from` to `to` in `directory` only while `to` is free.
int renameNoReplace(int directory, const std::string& from, const std::string& to) {
#ifdef RENAME_NOREPLACE
  if (::renameat2(directory, from.c_str(), directory, to.c_str(), RENAME_NOREPLACE) == 0) return 0;
  if (errno != EINVAL && errno != ENOSYS) return -1;
#endif
  // Without the flag the name is looked at just before the rename; only a
  // file made in that instant could be replaced.
  struct stat existing;
  if (::fstatat(directory, to.c_str(), &existing, AT_SYMLINK_NOFOLLOW) == 0) {
    errno = EEXIST;
    return -1;
  }
  return ::renameat(directory, from.c_str(), directory, to.c_str());
}

// Gives the hidden file its final name without ever replacing a file: a
// hard link where the file system has them, else a rename that refuses
// an existing target. The hidden name is gone afterwards either way.
int linkHidden(int directory, const std::string& hidden, const std::string& name) {
  int result = ::linkat(directory, hidden.c_str(), directory, name.c_str(), 0);
  if (result != 0 && (errno == EPERM || errno == EOPNOTSUPP || errno == EMLINK)) {
    result = renameNoReplace(directory, hidden, name);
    if (result == 0) return 0;
  }
  int error = errno;
  ::unlinkat(directory, hidden.c_str(), 0);
  errno = error;
  return result;
}

// Makes the folders of `relative` below `directory`, as needed.
int makeParents(int directory, std::string_view relative) {
  for (std::size_t slash = relative.find('/'); slash != std::string_view::npos; slash = relative.find('/', slash + 1)) {
    std::string folder(relative.substr(0, slash));
    if (::mkdirat(directory, folder.c_str(), 0777) != 0 && errno != EEXIST) return -1;
  }
  return 0;
}

bool isSafeRelativePath(std::string_view relative) {
  if (relative.empty() || relative.front() == '/' || relative.back() == '/') return false;
  std::size_t start = 0;
  while (start <= relative.size()) {
    std::size_t end = relative.find('/', start);
    if (end == std::string_view::npos) end = relative.size();
    std::string_view part = relative.substr(start, end - start);
    if (part.empty() || part == "." || part == "..") return false;
    start = end + 1;
  }
  return true;
}

// The test seam that makes a run use named temporaries on any file system,
// as on one without unnamed files.
bool namedTemporariesForced() {
  const char* forced = std::getenv("TILEKML_TEST_NAMED_TEMPORARIES");
  return forced != nullptr && *forced != '\0';
}

}  // namespace

Result<> checkNewFile(const std::string& path) {
  const Location where = locate(path);
  Descriptor directory = openDirectory(where.directory);
  if (!directory.valid()) return lastFailure(path, "cannot open its directory");
  return checkInDirectory(path, directory.get(), where.name);
}

NewFile::NewFile(std::string path, std::string name, Descriptor directory, Descriptor file, std::string hidden)
    : path_(std::move(path)),
      name_(std::move(name)),
      directory_(std::move(directory)),
      file_(std::move(file)),
      hidden_(std::move(hidden)) {}

NewFile::~NewFile() {
  if (!placed_ && directory_.valid() && !hidden_.empty()) ::unlinkat(directory_.get(), hidden_.c_str(), 0);
}

Result<NewFile> NewFile::create(const std::string& path, TemporaryFile temporary) {
  Location where = locate(path);
  Descriptor directory = openDirectory(where.directory);
  if (!directory.valid()) return lastFailure(path, "cannot open its directory");
  if (Result<> free = checkInDirectory(path, directory.get(), where.name); !free.ok()) return free.refusal();
  removeLeftTemporaries(directory.get());

  std::string hidden;
  if (namedTemporariesForced()) temporary = TemporaryFile::HIDDEN_NAME;
  Descriptor file(temporary == TemporaryFile::UNNAMED_IF_POSSIBLE ? openUnnamed(directory.get()) : -1);
  if (!file.valid()) {
    if (temporary == TemporaryFile::UNNAMED_IF_POSSIBLE && errno != EOPNOTSUPP && errno != EISDIR) {
      return lastFailure(path, "cannot create a temporary file in its directory");
    }
    file = createHiddenFile(directory.get(), hidden);
    if (!file.valid()) return lastFailure(path, "cannot create a temporary file in its directory");
  }
  return NewFile(path, std::move(where.name), std::move(directory), std::move(file), std::move(hidden));
}

Result<> NewFile::place() {
  if (::fsync(file_.get()) != 0) return lastFailure(path_, "cannot write the file");
  int placed = hidden_.empty() ? linkUnnamed(file_.get(), directory_.get(), name_)
                               : linkHidden(directory_.get(), hidden_, name_);
  if (placed != 0) {
    if (errno == EEXIST) return failure(path_, EEXIST, "the file already exists");
    return lastFailure(path_, "cannot give the file its name");
  }
  placed_ = true;
  if (file_.close() != 0) return lastFailure(path_, "cannot close the file");
  // The new name itself is durable only once the directory is synced.
  if (::fsync(directory_.get()) != 0) return lastFailure(path_, "written, but its directory cannot be synced");
  return DONE;
}

NewDirectory::NewDirectory(std::string path, std::string name, Descriptor parent, Descriptor directory, Descriptor lock,
                           std::string hidden)
    : path_(std::move(path)),
      name_(std::move(name)),
      parent_(std::move(parent)),
      directory_(std::move(directory)),
      lock_(std::move(lock)),
      hidden_(std::move(hidden)) {}

NewDirectory::~NewDirectory() {
  if (placed_ || !parent_.valid()) return;
  // Unlocked, the temporary is what a killed run leaves: the same cleaning
  // removes it.
  lock_.reset();
  directory_.reset();
  removeLeftTemporaries(parent_.get());
}

Result<NewDirectory> NewDirectory::create(const std::string& path) {
  Location where = locate(path);
  Descriptor parent = openDirectory(where.directory);
  if (!parent.valid()) return lastFailure(path, "cannot open its directory");
  if (Result<> free = checkInDirectory(path, parent.get(), where.name); !free.ok()) return free.refusal();
  removeLeftTemporaries(parent.get());

  for (int attempt = 0; attempt < TEMPORARY_ATTEMPTS; ++attempt) {
    std::string hidden = temporaryName(TEMPORARY_DIRECTORY_SUFFIX);
    if (::mkdirat(parent.get(), hidden.c_str(), 0777) != 0) {
      if (errno == EEXIST) continue;
      return lastFailure(path, "cannot create a temporary directory in its directory");
    }
    Descriptor directory(::openat(parent.get(), hidden.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
    if (!directory.valid()) continue;  // removed by another run's cleaning
    Descriptor lock(::openat(directory.get(), std::string(TEMPORARY_DIRECTORY_LOCK).c_str(),
                             O_CREAT | O_EXCL | O_RDWR | O_CLOEXEC | O_NOFOLLOW, 0600));
    if (!lock.valid() || !lockTemporary(lock.get()) || !stillNamed(parent.get(), hidden, directory.get())) continue;
    return NewDirectory(path, std::move(where.name), std::move(parent), std::move(directory), std::move(lock),
                        std::move(hidden));
  }
  return lastFailure(path, "cannot create a temporary directory in its directory");
}

Result<Descriptor> NewDirectory::createFile(std::string_view relative) {
  const std::string shown = path_ + "/" + std::string(relative);
  if (!isSafeRelativePath(relative) || relative == TEMPORARY_DIRECTORY_LOCK) {
    return failure(shown, EINVAL, "not a name inside the directory");
  }
  if (makeParents(directory_.get(), relative) != 0) return lastFailure(shown, "cannot create its folder");
  Descriptor file(::openat(directory_.get(), std::string(relative).c_str(),
                           O_CREAT | O_EXCL | O_WRONLY | O_CLOEXEC | O_NOFOLLOW, 0666));
  if (!file.valid()) return lastFailure(shown, "cannot create the file");
  return file;
}

Result<> NewDirectory::place() {
  // One sync of the file system writes every file of the tree back, where a
  // sync of each would cost a disk flush apiece.
  if (::syncfs(directory_.get()) != 0) return lastFailure(path_, "cannot write the files");
  if (renameNoReplace(parent_.get(), hidden_, name_) != 0) {
    if (errno == EEXIST || errno == ENOTEMPTY) return failure(path_, EEXIST, "the file already exists");
    return lastFailure(path_, "cannot give the directory its name");
  }
  placed_ = true;
  // The lock file served the temporary only.
  ::unlinkat(directory_.get(), std::string(TEMPORARY_DIRECTORY_LOCK).c_str(), 0);
  lock_.reset();
  if (::fsync(parent_.get()) != 0) return lastFailure(path_, "written, but its directory cannot be synced");
  return DONE;
}

Result<> writeNewFile(const std::string& path, std::string_view bytes, TemporaryFile temporary) {
  Result<NewFile> file = NewFile::create(path, temporary);
  if (!file.ok()) return file.refusal();
  if (!writeAll(file.value().descriptor(), bytes)) return lastFailure(path, "cannot write the file");
  return file.value().place();
}

}  // namespace tilekml::layers
