#include "support/binary_run.h"

#include <fcntl.h>
#include <linux/audit.h>
#include <linux/filter.h>
#include <linux/seccomp.h>
#include <malloc.h>
#include <poll.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <sstream>
#include <stdexcept>
#include <vector>

namespace tilekml::testing {

namespace {

constexpr uid_t NOBODY = 65534;

#if defined(__x86_64__)
constexpr std::uint32_t THIS_ARCHITECTURE = AUDIT_ARCH_X86_64;
#elif defined(__aarch64__)
constexpr std::uint32_t THIS_ARCHITECTURE = AUDIT_ARCH_AARCH64;
#else
constexpr std::uint32_t THIS_ARCHITECTURE = 0;
#endif

// In the child: from here on fallocate(2) fails as on a file system that
// cannot reserve space (EOPNOTSUPP), for this process and what it runs.
bool refuseSpaceReservation() {
  if (THIS_ARCHITECTURE == 0) return false;
  sock_filter filter[] = {
      BPF_STMT(BPF_LD | BPF_W | BPF_ABS, offsetof(seccomp_data, arch)),
      BPF_JUMP(BPF_JMP | BPF_JEQ | BPF_K, THIS_ARCHITECTURE, 0, 3),
      BPF_STMT(BPF_LD | BPF_W | BPF_ABS, offsetof(seccomp_data, nr)),
      BPF_JUMP(BPF_JMP | BPF_JEQ | BPF_K, SYS_fallocate, 0, 1),
      BPF_STMT(BPF_RET | BPF_K, SECCOMP_RET_ERRNO | (EOPNOTSUPP & SECCOMP_RET_DATA)),
      BPF_STMT(BPF_RET | BPF_K, SECCOMP_RET_ALLOW),
  };
  sock_fprog program{static_cast<unsigned short>(std::size(filter)), filter};
  return prctl(PR_SET_NO_NEW_PRIVS, 1, 0, 0, 0) == 0 && prctl(PR_SET_SECCOMP, SECCOMP_MODE_FILTER, &program) == 0;
}

// Whether the user nobody may enter (or, for the last part, run) `path`:
// every directory on the way and the file itself have the bit for others,
// or for nobody as owner or group.
bool nobodyMayEnter(const std::filesystem::path& path) {
  std::filesystem::path walked;
  for (const std::filesystem::path& part : path) {
    walked /= part;
    struct stat info {};
    if (stat(walked.c_str(), &info) != 0) return false;
    const bool may = (info.st_mode & S_IXOTH) != 0 || (info.st_uid == NOBODY && (info.st_mode & S_IXUSR) != 0) ||
                     (info.st_gid == NOBODY && (info.st_mode & S_IXGRP) != 0);
    if (!may) return false;
  }
  return true;
}

// The tool copied once into a directory of its own that anyone may enter,
// removed when the test process ends.
class ToolCopy {
 public:
  ToolCopy() {
    std::string pattern = (std::filesystem::temp_directory_path() / "tilekml-tool-XXXXXX").string();
    if (mkdtemp(pattern.data()) == nullptr) return;
    directory_ = pattern;
    std::filesystem::path copy = directory_ / std::filesystem::path(TILEKML_BINARY).filename();
    std::error_code failed;
    std::filesystem::copy_file(TILEKML_BINARY, copy, failed);
    if (failed || chmod(directory_.c_str(), 0755) != 0 || chmod(copy.c_str(), 0755) != 0) return;
    path_ = copy.string();
  }
  ~ToolCopy() {
    std::error_code ignored;
    if (!directory_.empty()) std::filesystem::remove_all(directory_, ignored);
  }
  ToolCopy(const ToolCopy&) = delete;
  ToolCopy& operator=(const ToolCopy&) = delete;

  // Empty when the copy could not be made.
  const std::string& path() const { return path_; }

 private:
  std::filesystem::path directory_;
  std::string path_;
};

const ToolCopy& toolCopy() {
  static const ToolCopy copy;
  return copy;
}

// The tool a run starts: the copy for a run as nobody.
std::string toolFor(const BinaryRun& run) {
  if (run.asNobody && getuid() == 0 && !toolCopy().path().empty()) return toolCopy().path();
  return TILEKML_BINARY;
}

// In the child: standard streams on the given descriptors, then the tool.
[[noreturn]] void execTool(const BinaryRun& run, std::string binary, int in, int out, int err) {
  dup2(in, 0);
  if (run.inputClosed) close(0);
  dup2(out, 1);
  dup2(err, 2);
  for (int fd = 3; fd < 1024; ++fd) close(fd);
  if (!run.directory.empty() && chdir(run.directory.c_str()) != 0) _exit(126);
  if (run.asNobody && getuid() == 0 && (setgid(NOBODY) != 0 || setuid(NOBODY) != 0)) _exit(125);
  if (run.withoutSpaceReservation && !refuseSpaceReservation()) _exit(RESERVATION_UNAVAILABLE);
  std::vector<std::string> envText = {"PATH=/usr/bin:/bin", "LANG=C.UTF-8"};
  // The C library's converter path passes on: a test run that hides a code
  // page from iconv hides it from the tool as well.
  if (const char* converters = std::getenv("GCONV_PATH")) envText.push_back(std::string("GCONV_PATH=") + converters);
  for (const auto& [name, value] : run.env) envText.push_back(name + "=" + value);
  std::vector<char*> envp;
  for (auto& e : envText) envp.push_back(e.data());
  envp.push_back(nullptr);
  std::vector<std::string> arguments = run.arguments;
  std::vector<char*> argv = {binary.data()};
  for (std::string& argument : arguments) argv.push_back(argument.data());
  argv.push_back(nullptr);
  execve(binary.c_str(), argv.data(), envp.data());
  _exit(127);
}

int statusOf(int waitStatus) { return WIFEXITED(waitStatus) ? WEXITSTATUS(waitStatus) : 128 + WTERMSIG(waitStatus); }

// A run that has not ended by then is stuck: it is killed, so that the test
// fails with its status instead of waiting for ever.
class Deadline {
 public:
  explicit Deadline(std::chrono::milliseconds limit = EVENT_TIMEOUT) : end_(std::chrono::steady_clock::now() + limit) {}
  // Milliseconds left for poll(2); 0 once the time is up.
  int left() const {
    auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(end_ - std::chrono::steady_clock::now());
    return ms.count() > 0 ? static_cast<int>(ms.count()) : 0;
  }

 private:
  std::chrono::steady_clock::time_point end_;
};

}  // namespace

std::string nobodyCannotRunIn(const std::string& directory) {
  if (getuid() != 0) return "needs root to run the tool as another user";
  if (toolCopy().path().empty()) return "cannot copy the tool below the temporary directory";
  if (!nobodyMayEnter(toolCopy().path())) return "the user nobody cannot reach the tool's copy in " + toolCopy().path();
  if (!nobodyMayEnter(directory)) return "the user nobody cannot enter " + directory;
  return "";
}

BinaryResult runBinary(const BinaryRun& run) {
  int in[2], out[2], err[2];
  if (pipe(in) != 0 || pipe(out) != 0 || pipe(err) != 0) throw std::runtime_error("pipe");
  if (!run.outputFile.empty()) {
    // The tool writes to the file; the pipe only tells the end of its output.
    int file = open(run.outputFile.c_str(), O_WRONLY | O_CLOEXEC);
    if (file < 0) throw std::runtime_error("open " + run.outputFile);
    close(out[1]);
    out[1] = file;
  }
  const std::string binary = toolFor(run);
  // The tool's peak resident memory counts the pages it shares with this
  // process between the fork and the exec: what the tests have freed goes
  // back to the system first, so that an earlier test's memory is not
  // taken for the tool's.
  malloc_trim(0);
  pid_t pid = fork();
  if (pid == 0) execTool(run, binary, in[0], out[1], err[1]);
  close(in[0]);
  close(out[1]);
  close(err[1]);
  signal(SIGPIPE, SIG_IGN);
  BinaryResult result;
  std::size_t written = 0;
  if (run.input.empty()) {
    close(in[1]);
    in[1] = -1;
  }
  pollfd fds[3] = {{out[0], POLLIN, 0}, {err[0], POLLIN, 0}, {in[1], POLLOUT, 0}};
  int open = 2;
  Deadline deadline(run.limit);
  while (open > 0 || fds[2].fd >= 0) {
    if (::poll(fds, 3, deadline.left()) <= 0) {
      kill(pid, SIGKILL);
      break;
    }
    for (int i = 0; i < 2; ++i) {
      if (fds[i].fd >= 0 && (fds[i].revents & (POLLIN | POLLHUP))) {
        char buffer[65536];
        ssize_t n = read(fds[i].fd, buffer, sizeof buffer);
        if (n <= 0) {
          close(fds[i].fd);
          fds[i].fd = -1;
          --open;
        } else {
          (i == 0 ? result.out : result.err).append(buffer, static_cast<std::size_t>(n));
        }
      }
    }
    if (fds[2].fd >= 0 && (fds[2].revents & (POLLOUT | POLLERR | POLLHUP))) {
      ssize_t n =
          (fds[2].revents & POLLOUT) ? write(fds[2].fd, run.input.data() + written, run.input.size() - written) : -1;
      if (n > 0) written += static_cast<std::size_t>(n);
      if (n <= 0 || written == run.input.size()) {
        close(fds[2].fd);
        fds[2].fd = -1;
      }
    }
  }
  for (auto& f : fds) {
    if (f.fd >= 0) close(f.fd);
  }
  int status = 0;
  rusage usage{};
  wait4(pid, &status, 0, &usage);
  result.status = statusOf(status);
  result.peakResidentKiB = usage.ru_maxrss;
  return result;
}

ChildProcess::ChildProcess(const BinaryRun& run, int pipeSize) {
  int in[2], out[2];
  if (pipe(in) != 0 || pipe(out) != 0) throw std::runtime_error("pipe");
  if (pipeSize > 0) fcntl(out[1], F_SETPIPE_SZ, pipeSize);
  if (run.outputNonBlocking) fcntl(out[1], F_SETFL, fcntl(out[1], F_GETFL) | O_NONBLOCK);
  int errors = run.errorFile.empty() ? open("/dev/null", O_WRONLY)
                                     : open(run.errorFile.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
  const std::string binary = toolFor(run);
  pid_ = fork();
  if (pid_ == 0) execTool(run, binary, in[0], out[1], run.errorsToOutput ? out[1] : errors);
  close(errors);
  close(in[0]);
  close(out[1]);
  input_ = in[1];
  output_ = out[0];
}

ChildProcess::~ChildProcess() {
  closeInput();
  if (output_ >= 0) close(output_);
  if (status_ < 0 && pid_ > 0) {
    kill(pid_, SIGKILL);
    wait();
  }
}

void ChildProcess::send(const std::string& bytes) {
  ::signal(SIGPIPE, SIG_IGN);
  std::size_t done = 0;
  while (done < bytes.size()) {
    ssize_t n = write(input_, bytes.data() + done, bytes.size() - done);
    if (n <= 0) return;
    done += static_cast<std::size_t>(n);
  }
}

void ChildProcess::closeInput() {
  if (input_ >= 0) close(input_);
  input_ = -1;
}

void ChildProcess::closeOutput() {
  if (output_ >= 0) close(output_);
  output_ = -1;
}

std::string ChildProcess::readAll() {
  std::string text;
  char buffer[65536];
  Deadline deadline;
  for (;;) {
    pollfd fd = {output_, POLLIN, 0};
    if (::poll(&fd, 1, deadline.left()) <= 0) {
      kill(pid_, SIGKILL);
      return text;
    }
    ssize_t n = read(output_, buffer, sizeof buffer);
    if (n <= 0) return text;
    text.append(buffer, static_cast<std::size_t>(n));
  }
}

void ChildProcess::signal(int number) {
  if (number != 0) kill(pid_, number);
}

int ChildProcess::wait() {
  if (status_ < 0) {
    int status = 0;
    waitpid(pid_, &status, 0);
    status_ = statusOf(status);
  }
  return status_;
}

int ChildProcess::waitWithin(std::chrono::milliseconds limit) {
  if (status_ >= 0) return status_;
  // A pidfd is readable once the child has ended; without one (a kernel
  // before 5.3) the end is looked for again soon.
  int notice = -1;
#ifdef SYS_pidfd_open
  notice = static_cast<int>(syscall(SYS_pidfd_open, pid_, 0));
#endif
  auto end = std::chrono::steady_clock::now() + limit;
  for (;;) {
    int status = 0;
    if (waitpid(pid_, &status, WNOHANG) == pid_) {
      status_ = statusOf(status);
      break;
    }
    auto left = std::chrono::duration_cast<std::chrono::milliseconds>(end - std::chrono::steady_clock::now());
    if (left.count() <= 0) {
      kill(pid_, SIGKILL);
      wait();
      if (notice >= 0) close(notice);
      return -1;
    }
    pollfd fd = {notice, POLLIN, 0};
    ::poll(&fd, notice >= 0 ? 1 : 0, notice >= 0 ? static_cast<int>(left.count()) : 10);
  }
  if (notice >= 0) close(notice);
  return status_;
}

TempDir::TempDir() {
  std::string pattern = (std::filesystem::temp_directory_path() / "tilekml-test-XXXXXX").string();
  if (mkdtemp(pattern.data()) == nullptr) throw std::runtime_error("mkdtemp");
  path_ = pattern;
}

TempDir::~TempDir() {
  std::error_code ignored;
  std::filesystem::remove_all(path_, ignored);
}

std::string readFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

void writeFile(const std::string& path, const std::string& bytes) { std::ofstream(path, std::ios::binary) << bytes; }

bool fileExists(const std::string& path) {
  struct stat info {};
  return lstat(path.c_str(), &info) == 0;
}

std::map<std::string, std::string> isolatedEnvironment(const TempDir& dir) {
  std::filesystem::create_directories(dir.path() + "/.user");
  std::filesystem::create_directories(dir.path() + "/.machine");
  return {{"XDG_CONFIG_HOME", dir.path() + "/.user"},
          {"XDG_CONFIG_DIRS", dir.path() + "/.machine"},
          {"HOME", dir.path()},
          {"TILEKML_CONSOLE_ENCODING", "CP932"}};
}

BinaryRun utf8RunIn(const TempDir& dir, std::vector<std::string> arguments) {
  auto env = isolatedEnvironment(dir);
  env["TILEKML_CONSOLE_ENCODING"] = "UTF-8";
  BinaryRun run{"", dir.path(), std::move(env), std::move(arguments)};
  run.inputClosed = true;
  return run;
}

std::set<std::string> leftBesideStores(const TempDir& dir) {
  std::set<std::string> names;
  for (const auto& entry : std::filesystem::directory_iterator(dir.path())) {
    std::string name = entry.path().filename().string();
    if (name != ".user" && name != ".machine" && name != ".cache") names.insert(name);
  }
  return names;
}

}  // namespace tilekml::testing
