#include "tool_process.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

// openpty and login_tty: declared in <pty.h> and <utmp.h> by glibc, in
// <util.h> or <libutil.h> by the BSDs.
#if __has_include(<pty.h>)
#include <pty.h>
#include <utmp.h>
#elif __has_include(<util.h>)
#include <util.h>
#else
#include <libutil.h>
#endif

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <map>
#include <stdexcept>
#include <thread>

extern char** environ;

namespace tilekml::testing {
namespace {

std::vector<std::string> mergedEnvironment(const Environment& extra) {
  std::vector<std::string> out;
  for (char** e = environ; *e != nullptr; ++e) {
    std::string entry = *e;
    std::string name = entry.substr(0, entry.find('='));
    bool overridden = false;
    for (const auto& [n, v] : extra) overridden = overridden || n == name;
    if (!overridden) out.push_back(entry);
  }
  // An empty value leaves the variable out.
  for (const auto& [n, v] : extra) {
    if (!v.empty()) out.push_back(n + "=" + v);
  }
  return out;
}

[[noreturn]] void execTool(const Environment& environment) {
  std::vector<std::string> entries = mergedEnvironment(environment);
  std::vector<char*> envp;
  for (std::string& e : entries) envp.push_back(e.data());
  envp.push_back(nullptr);
  char* argv[] = {const_cast<char*>(TILEKML_BINARY), nullptr};
  ::execve(TILEKML_BINARY, argv, envp.data());
  ::_exit(127);
}

int exitStatusOf(int raw) { return WIFEXITED(raw) ? WEXITSTATUS(raw) : 128 + WTERMSIG(raw); }

// Milliseconds until `end` for poll(2), at least 0.
int millisecondsUntil(std::chrono::steady_clock::time_point end) {
  auto left = std::chrono::duration_cast<std::chrono::milliseconds>(end - std::chrono::steady_clock::now());
  return static_cast<int>(std::max<std::chrono::milliseconds::rep>(left.count(), 0));
}

}  // namespace

PipedResult runPiped(const std::string& input, const Environment& environment) {
  testing::TempDir dir;
  std::map<std::string, std::string> env = testing::isolatedEnvironment(dir);
  env.erase("TILEKML_CONSOLE_ENCODING");
  // An empty value leaves the variable out.
  for (const auto& [name, value] : environment) {
    if (value.empty()) {
      env.erase(name);
    } else {
      env[name] = value;
    }
  }
  testing::BinaryResult run = testing::runBinary(testing::BinaryRun{input, dir.path(), env, {}});
  return PipedResult{run.out, run.err, run.status};
}

PtySession::PtySession(const Environment& environment, Screen::Encoding encoding, int columns)
    : screen_(encoding, columns) {
  start([environment] { execTool(environment); }, environment, columns);
}

PtySession::PtySession(const std::function<int()>& child, const Environment& environment, Screen::Encoding encoding,
                       int columns)
    : screen_(encoding, columns) {
  start([child] { ::_exit(child()); }, environment, columns);
}

void PtySession::start(const std::function<void()>& inChild, const Environment& environment, int columns) {
  struct winsize size {};
  size.ws_row = 24;
  size.ws_col = static_cast<unsigned short>(columns);
  if (::openpty(&master_, &slave_, nullptr, nullptr, &size) != 0) throw std::runtime_error("openpty failed");
  ::tcgetattr(slave_, &modesAtStart_);
  pid_ = ::fork();
  if (pid_ == 0) {
    ::close(master_);
    if (::login_tty(slave_) != 0) ::_exit(125);
    if (::chdir(scratch_.path().c_str()) != 0) ::_exit(126);
    for (const auto& [n, v] : testing::isolatedEnvironment(scratch_)) ::setenv(n.c_str(), v.c_str(), 1);
    for (const auto& [n, v] : environment) {
      if (v.empty()) {
        ::unsetenv(n.c_str());
      } else {
        ::setenv(n.c_str(), v.c_str(), 1);
      }
    }
    inChild();
    ::_exit(0);
  }
#ifdef SYS_pidfd_open
  exitNotice_ = static_cast<int>(::syscall(SYS_pidfd_open, pid_, 0));
#endif
  ::fcntl(master_, F_SETFL, ::fcntl(master_, F_GETFL) | O_NONBLOCK);
}

PtySession::~PtySession() {
  if (pid_ > 0 && status_ < 0) {
    ::kill(pid_, SIGKILL);
    ::waitpid(pid_, nullptr, 0);
  }
  if (exitNotice_ >= 0) ::close(exitNotice_);
  ::close(master_);
  ::close(slave_);
}

void PtySession::type(const std::string& bytes) {
  ssize_t ignored = ::write(master_, bytes.data(), bytes.size());
  (void)ignored;
}

void PtySession::drain() {
  char buffer[4096];
  for (;;) {
    ssize_t n = ::read(master_, buffer, sizeof buffer);
    if (n <= 0) return;
    screen_.feed(std::string_view(buffer, static_cast<std::size_t>(n)));
  }
}

bool PtySession::waitUntil(const std::function<bool(const Screen&)>& done, std::chrono::milliseconds limit) {
  auto end = std::chrono::steady_clock::now() + limit;
  for (;;) {
    drain();
    if (done(screen_)) return true;
    int left = millisecondsUntil(end);
    if (left == 0) return false;
    struct pollfd fd = {master_, POLLIN, 0};
    ::poll(&fd, 1, left);
  }
}

bool PtySession::waitUntilReadingKeys() {
  // The tool waits for a key in poll(2) on its terminal and on the pipe its
  // signal handlers wake it through.
  bool waiting = waitUntilSleepingIn(pid_, waitingForInput(2));
  drain();
  return waiting;
}

int PtySession::waitForExit(std::chrono::milliseconds limit) {
  auto end = std::chrono::steady_clock::now() + limit;
  while (status_ < 0) {
    int raw = 0;
    if (::waitpid(pid_, &raw, WNOHANG) == pid_) {
      status_ = exitStatusOf(raw);
      break;
    }
    int left = millisecondsUntil(end);
    if (left == 0) return -1;
    // Output keeps the screen current; the pidfd tells of the end. Without
    // a pidfd (a kernel before 5.3) the end is looked for again soon.
    struct pollfd fds[2] = {{master_, POLLIN, 0}, {exitNotice_, POLLIN, 0}};
    ::poll(fds, 2, exitNotice_ >= 0 ? left : std::min(left, 10));
    drain();
  }
  drain();
  return status_;
}

void PtySession::signal(int number) { ::kill(pid_, number); }

void PtySession::resize(int columns) {
  drain();
  screen_.resize(columns);
  struct winsize size {};
  size.ws_row = static_cast<unsigned short>(screen_.rows());
  size.ws_col = static_cast<unsigned short>(columns);
  ::ioctl(master_, TIOCSWINSZ, &size);
}

struct termios PtySession::modes() const {
  struct termios now {};
  ::tcgetattr(slave_, &now);
  return now;
}

bool pressKeyAtTheKeyPrompt(PtySession& tool, const std::string& key) {
  if (!tool.waitForText(KEY_PROMPT_SHOWN) || !tool.waitUntilReadingKeys()) return false;
  tool.type(key);
  return true;
}

bool sameModes(const struct termios& a, const struct termios& b) {
  return a.c_iflag == b.c_iflag && a.c_oflag == b.c_oflag && a.c_cflag == b.c_cflag && a.c_lflag == b.c_lflag &&
         std::memcmp(a.c_cc, b.c_cc, sizeof a.c_cc) == 0;
}

}  // namespace tilekml::testing
