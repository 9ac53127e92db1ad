#include "errors/store_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <cerrno>
#include <cstdint>

#include "errors/write_all.h"

namespace tilekml {
namespace {

int hexDigit(char c) noexcept {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

// Every backslash starts "\\" or "\xHH".
bool escapesValid(std::string_view field) noexcept {
  for (std::size_t i = 0; i < field.size(); ++i) {
    if (field[i] != '\\') continue;
    if (i + 1 < field.size() && field[i + 1] == '\\') {
      ++i;
    } else if (i + 3 < field.size() && field[i + 1] == 'x' && hexDigit(field[i + 2]) >= 0 &&
               hexDigit(field[i + 3]) >= 0) {
      i += 3;
    } else {
      return false;
    }
  }
  return true;
}

// ".values.<pid>.tmp": one writer per process, so the pid keeps two
// processes from sharing a temporary file.
bool temporaryName(char* out, std::size_t capacity) noexcept {
  FixedSink sink{out, capacity};
  sink.put(STORE_FILE_NAME);
  sink.put('.');
  putDecimal(sink, static_cast<std::uint32_t>(::getpid()));
  sink.put(".tmp");
  sink.put('\0');
  return !sink.overflow;
}

int createTemporary(const char* path) noexcept {
  constexpr int FLAGS = O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC;
  int fd = ::open(path, FLAGS, 0600);
  if (fd < 0 && errno == EEXIST) {
    // Left behind by a killed process that had our pid.
    ::unlink(path);
    fd = ::open(path, FLAGS, 0600);
  }
  return fd;
}

}  // namespace

bool splitStoreLine(std::string_view line, StoreLine& fields) noexcept {
  std::size_t nameEnd = line.find(' ');
  if (nameEnd == 0 || nameEnd == std::string_view::npos) return false;
  std::size_t typeEnd = line.find(' ', nameEnd + 1);
  if (typeEnd == std::string_view::npos) return false;
  fields.name = line.substr(0, nameEnd);
  fields.type = line.substr(nameEnd + 1, typeEnd - nameEnd - 1);
  fields.value = line.substr(typeEnd + 1);
  if (!escapesValid(fields.name)) return false;
  if (fields.type == TEXT_TYPE) return escapesValid(fields.value);
  std::uint32_t ignored = 0;
  return fields.type == U32_TYPE && parseU32(fields.value, ignored);
}

std::size_t unescapeField(std::string_view escaped, char* out, std::size_t capacity) noexcept {
  std::size_t length = 0;
  for (std::size_t i = 0; i < escaped.size(); ++i) {
    char c = escaped[i];
    if (c == '\\' && i + 1 < escaped.size() && escaped[i + 1] == 'x' && i + 3 < escaped.size()) {
      c = static_cast<char>(hexDigit(escaped[i + 2]) * 16 + hexDigit(escaped[i + 3]));
      i += 3;
    } else if (c == '\\') {
      ++i;  // "\\"
    }
    if (length == capacity) return SIZE_MAX;
    out[length++] = c;
  }
  return length;
}

bool parseU32(std::string_view digits, std::uint32_t& number) noexcept {
  if (digits.empty() || digits.size() > 10) return false;
  std::uint64_t value = 0;
  for (char c : digits) {
    if (c < '0' || c > '9') return false;
    value = value * 10 + static_cast<std::uint64_t>(c - '0');
  }
  if (value > UINT32_MAX) return false;
  number = static_cast<std::uint32_t>(value);
  return true;
}

long readStoreFile(const char* path, char* buffer, std::size_t capacity) noexcept {
  // Non-blocking, so that a FIFO in the file's place cannot hang the run.
  int fd = ::open(path, O_RDONLY | O_NONBLOCK | O_CLOEXEC);
  if (fd < 0) return -1;
  struct stat status;
  if (::fstat(fd, &status) != 0 || !S_ISREG(status.st_mode)) {
    ::close(fd);
    return -1;
  }
  std::size_t length = 0;
  for (;;) {
    char spare;
    // Once the buffer is full, one more byte tells that the file is too long.
    char* into = length < capacity ? buffer + length : &spare;
    std::size_t room = length < capacity ? capacity - length : 1;
    ssize_t n = ::read(fd, into, room);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0 || (n > 0 && into == &spare)) {
      ::close(fd);
      return -1;
    }
    if (n == 0) break;
    length += static_cast<std::size_t>(n);
  }
  ::close(fd);
  return static_cast<long>(length);
}

bool makeDirectories(char* path) noexcept {
  for (char* p = path + 1; *p != '\0'; ++p) {
    if (*p != '/') continue;
    *p = '\0';
    ::mkdir(path, 0700);  // an existing level is fine; the last check sees the rest
    *p = '/';
  }
  ::mkdir(path, 0700);
  struct stat status;
  return ::stat(path, &status) == 0 && S_ISDIR(status.st_mode);
}

bool joinStorePath(char* out, std::size_t capacity, const char* directory, std::string_view name) noexcept {
  FixedSink sink{out, capacity};
  sink.put(std::string_view(directory));
  sink.put('/');
  sink.put(name);
  sink.put('\0');
  return !sink.overflow;
}

bool replaceStoreFile(const char* directory, const char* data, std::size_t length) noexcept {
  char name[STORE_NAME_ROOM];
  char temporary[STORE_PATH_MAX];
  char target[STORE_PATH_MAX];
  if (!temporaryName(name, sizeof name) || !joinStorePath(temporary, sizeof temporary, directory, name) ||
      !joinStorePath(target, sizeof target, directory, STORE_FILE_NAME)) {
    return false;
  }
  int fd = createTemporary(temporary);
  if (fd < 0) return false;
  // The umask may only take bits away; make the mode exact.
  bool written = ::fchmod(fd, 0600) == 0 && writeAll(fd, data, length) && ::fsync(fd) == 0;
  written = ::close(fd) == 0 && written;
  if (!written || ::rename(temporary, target) != 0) {
    ::unlink(temporary);
    return false;
  }
  // The rename itself survives a crash only once the directory is on disk.
  int dirFd = ::open(directory, O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (dirFd >= 0) {
    ::fsync(dirFd);
    ::close(dirFd);
  }
  return true;
}

}  // namespace tilekml
