// The console of the process: standard output for text, standard input for
// keys.
//
// Standard input a terminal: raw mode for the whole run (the tool's line
// editor does all editing and echo), key sequences decoded to key codes
// (terminal_keys.h), typed text converted to code page 932. Standard input a
// pipe or a file: keys are handed out one at a time, only when a key is
// awaited, so lines waiting behind an Enter stay for the next question; each
// line's bytes, then 13 for its end.
//
// The editor echoes key by key (interactive) only when both standard input
// and standard output are terminals; otherwise it writes the accepted line
// once, so the transcript is the same as if it had been typed.
//
// Signals: SIGINT sets the interrupt-pending flag (in raw mode the terminal
// sends Ctrl+C as a byte, so the signal only comes from kill or, with piped
// input, from the controlling terminal) and is seen by the line editor as
// code 3. SIGHUP, and SIGTERM likewise, is the console being closed: the
// next poll or key wait ends the run quietly, with the terminal restored.
// The handlers only set flags and wake a waiting poll(2) through a pipe.
// SIGWINCH only marks the screen's width to be learnt again.
//
// Output: a non-blocking standard output that takes nothing now is waited
// for until it takes the rest, and a write broken off by a signal goes on.
// SIGPIPE is ignored; a write that fails closes the console as SIGHUP does,
// and nothing more is written. The reader gone (EPIPE) or the terminal hung
// up (EIO on a terminal) is the quiet end; any other failure (a full disk,
// an I/O error) is kept for the front end to report, so that the run does
// not pass for complete. Every write ends in the encoding's initial state.
//
// Raw mode is undone on every way out of the process: the exit hook,
// std::terminate and SIGABRT here, the processor faults in the fault
// report.
#include "console/terminal.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/ioctl.h>
#include <termios.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdlib>
#include <exception>
#include <vector>

#include "console/key_codes.h"
#include "console/terminal_encoding.h"
#include "console/terminal_keys.h"
#include "errors/write_all.h"

namespace tilekml {
namespace {

using Clock = std::chrono::steady_clock;

// How long an ESC waits for the rest of a key sequence before it counts as
// the Esc key; sequences of one key arrive together well within this.
constexpr auto ESCAPE_TIMEOUT = std::chrono::milliseconds(100);

// BEL: the terminal's audible signal, the only byte the terminal layer
// writes of its own (the echo's cursor sequences are listed in
// terminal_echo.cpp).
constexpr std::string_view BELL = "\a";

// State the signal handlers and the exit safety net reach. There is one
// process console, so these exist once.
volatile std::sig_atomic_t interruptSignalled = 0;
volatile std::sig_atomic_t hangupSignalled = 0;
volatile std::sig_atomic_t resizeSignalled = 0;
std::atomic<bool>* interruptFlag = nullptr;
int wakeRead = -1;
int wakeWrite = -1;
struct termios savedModes;
volatile std::sig_atomic_t rawModeActive = 0;
bool exitSafetyNetInstalled = false;
struct sigaction previousAbortAction;
std::terminate_handler previousTerminate = nullptr;

void wakeWaiter() {
  if (wakeWrite >= 0) {
    char byte = 0;
    ssize_t ignored = ::write(wakeWrite, &byte, 1);
    (void)ignored;
  }
}

void onInterrupt(int) {
  int saved = errno;
  interruptSignalled = 1;
  if (interruptFlag != nullptr) interruptFlag->store(true);
  wakeWaiter();
  errno = saved;
}

void onHangup(int) {
  int saved = errno;
  hangupSignalled = 1;
  wakeWaiter();
  errno = saved;
}

void onResize(int) { resizeSignalled = 1; }

// The writes of the console stop waiting once the console has been closed.
bool hangupArrived() noexcept { return hangupSignalled != 0; }

// Async-signal-safe, so that a fault report may call it too.
void restoreTerminalModes() {
  if (rawModeActive) {
    ::tcsetattr(STDIN_FILENO, TCSANOW, &savedModes);
    rawModeActive = 0;
  }
}

// An abort (std::abort, a failed check of the C library, a SIGABRT sent)
// runs no exit hook. The terminal is restored, then the signal goes on to
// the action it had before: raised again here, it stays blocked until this
// handler returns.
void restoreOnAbort(int) {
  restoreTerminalModes();
  ::sigaction(SIGABRT, &previousAbortAction, nullptr);
  ::raise(SIGABRT);
}

// An exception nobody caught, or one thrown where none may pass.
[[noreturn]] void restoreOnTerminate() {
  restoreTerminalModes();
  if (previousTerminate != nullptr) previousTerminate();
  std::abort();
}

// Set up once, with raw mode first entered; each does nothing while raw
// mode is off.
void installSafetyNets() {
  std::atexit(restoreTerminalModes);
  previousTerminate = std::set_terminate(restoreOnTerminate);
  struct sigaction action {};
  action.sa_handler = restoreOnAbort;
  sigemptyset(&action.sa_mask);
  ::sigaction(SIGABRT, &action, &previousAbortAction);
  exitSafetyNetInstalled = true;
}

// The pipe that wakes a waiting poll(2): both ends close-on-exec and
// non-blocking, so a handler's write never blocks and a drain stops when
// the pipe is empty.
bool openWakePipe(int fds[2]) {
  if (::pipe(fds) != 0) return false;
  for (int i = 0; i < 2; ++i) {
    const int descriptorFlags = ::fcntl(fds[i], F_GETFD);
    const int statusFlags = ::fcntl(fds[i], F_GETFL);
    if (descriptorFlags < 0 || statusFlags < 0 || ::fcntl(fds[i], F_SETFD, descriptorFlags | FD_CLOEXEC) != 0 ||
        ::fcntl(fds[i], F_SETFL, statusFlags | O_NONBLOCK) != 0) {
      ::close(fds[0]);
      ::close(fds[1]);
      return false;
    }
  }
  return true;
}

bool enterRawMode() {
  if (::tcgetattr(STDIN_FILENO, &savedModes) != 0) return false;
  struct termios raw = savedModes;
  raw.c_iflag &= ~static_cast<tcflag_t>(BRKINT | ICRNL | INLCR | IGNCR | INPCK | ISTRIP | IXON);
  raw.c_cflag |= CS8;
  raw.c_lflag &= ~static_cast<tcflag_t>(ECHO | ICANON | IEXTEN | ISIG);
  raw.c_cc[VMIN] = 1;
  raw.c_cc[VTIME] = 0;
  // Output processing stays on: the tool writes CR LF itself, and anything
  // else written to the terminal still starts its lines at column 0.
  if (::tcsetattr(STDIN_FILENO, TCSANOW, &raw) != 0) return false;
  rawModeActive = 1;
  if (!exitSafetyNetInstalled) installSafetyNets();
  return true;
}

class ProcessTerminal final : public Terminal {
 public:
  ProcessTerminal(std::atomic<bool>& interruptPending, ConsoleUse use) : use_(use) {
    interruptFlag = &interruptPending;
  }

  ~ProcessTerminal() override {
    restore();
    if (signalsInstalled_) {
      for (int i = 0; i < SIGNAL_COUNT; ++i) ::sigaction(SIGNALS[i], &previous_[i], nullptr);
    }
    interruptFlag = nullptr;
    if (wakeRead >= 0) ::close(wakeRead);
    if (wakeWrite >= 0) ::close(wakeWrite);
    wakeRead = wakeWrite = -1;
  }

  bool open(const std::string& encoding, std::string& error) {
    std::string why;
    if (!output_.open(std::string(CODE_PAGE_932), encoding, why) ||
        !diagnostic_.open(std::string(CODE_PAGE_932), encoding, why) ||
        !input_.open(encoding, std::string(CODE_PAGE_932), why)) {
      error = "unknown console encoding '" + encoding + "'" +
              (std::getenv(CONSOLE_ENCODING_VARIABLE) != nullptr ? std::string(" (") + CONSOLE_ENCODING_VARIABLE + ")"
                                                                 : std::string(" (from the locale)")) +
              ": " + why;
      return false;
    }
    int fds[2];
    if (!openWakePipe(fds)) {
      error = "cannot prepare the console";
      return false;
    }
    wakeRead = fds[0];
    wakeWrite = fds[1];
    interruptSignalled = 0;
    hangupSignalled = 0;
    resizeSignalled = 0;
    installSignals();
    outputTerminal_ = ::isatty(STDOUT_FILENO) == 1;
    progressTerminal_ = ::isatty(STDERR_FILENO) == 1;
    if (use_ == ConsoleUse::Dialogue) {
      inputTerminal_ = ::isatty(STDIN_FILENO) == 1 && enterRawMode();
    } else {
      // Standard input is never read: a key wait finds the input at its end.
      streamEnded_ = true;
    }
    return true;
  }

  void write(std::string_view bytes) override {
    if (use_ == ConsoleUse::Silent) return;
    std::string text = output_.convert(bytes, true).bytes;
    text += output_.shiftToInitialState();
    writeOutput(text);
  }

  void writeDiagnostic(std::string_view line) override {
    std::string text = diagnosticBytes(line);
    text += '\n';
    writeAll(STDERR_FILENO, text);
  }

  // The progress line, drawn over itself: CR goes back to the line's start,
  // ESC [ K (erase in line) clears what a longer line left to the right.
  void showProgress(std::string_view line) override {
    if (use_ == ConsoleUse::Silent || !progressTerminal_) return;
    std::string text = "\r";
    if (!line.empty()) text += diagnosticBytes(line);
    text += "\x1b[K";
    writeAll(STDERR_FILENO, text);
  }

  std::string diagnosticBytes(std::string_view text) override {
    std::string bytes = diagnostic_.convert(text, true).bytes;
    bytes += diagnostic_.shiftToInitialState();
    // A character cut off at the end is not carried into the next text.
    diagnostic_.reset();
    return bytes;
  }

  // A bell in a transcript file would be noise: only a terminal rings.
  void beep() override {
    if (outputTerminal_) writeOutput(BELL);
  }

  int columns() override {
    if (!widthKnown_ || resizeSignalled) {
      // Cleared first: a change during the query marks it again.
      resizeSignalled = 0;
      struct winsize size {};
      width_ = ::ioctl(STDOUT_FILENO, TIOCGWINSZ, &size) == 0 ? size.ws_col : 0;
      widthKnown_ = true;
    }
    return width_;
  }

  bool poll(KeyBuffer& keys) override {
    takeSignals(keys);
    if (closed_) return false;
    if (inputTerminal_) readTerminal(keys);
    return !closed_;
  }

  bool waitForKey(KeyBuffer& keys) override {
    for (;;) {
      takeSignals(keys);
      if (closed_) return false;
      if (inputTerminal_) {
        readTerminal(keys);
        if (closed_) return false;
        if (!keys.empty()) return true;
      } else {
        if (!keys.empty() || deliverStreamKey(keys)) return true;
        if (streamEnded_) {
          closed_ = true;
          return false;
        }
      }
      if (waitForInput() && !inputTerminal_) readStream();
    }
  }

  bool interactive() const override { return inputTerminal_ && outputTerminal_; }

  int outputFailure() const override { return outputFailure_; }

  void restore() override { restoreTerminalModes(); }

 private:
  static constexpr int SIGNAL_COUNT = 5;
  static constexpr int SIGNALS[SIGNAL_COUNT] = {SIGINT, SIGHUP, SIGTERM, SIGPIPE, SIGWINCH};

  // The console's output, once it is closed no more.
  void writeOutput(std::string_view text) {
    if (outputClosed_ || text.empty() || writeAll(STDOUT_FILENO, text, hangupArrived)) return;
    const int error = errno;
    const bool quietEnd = error == EPIPE || hangupSignalled || (error == EIO && outputTerminal_);
    // A write that took nothing and named no error still lost the text.
    if (!quietEnd) outputFailure_ = error != 0 ? error : EIO;
    outputClosed_ = true;
    closed_ = true;
  }

  void installSignals() {
    for (int i = 0; i < SIGNAL_COUNT; ++i) {
      struct sigaction action {};
      sigemptyset(&action.sa_mask);
      action.sa_flags = SA_RESTART;
      if (SIGNALS[i] == SIGINT) {
        action.sa_handler = onInterrupt;
      } else if (SIGNALS[i] == SIGPIPE) {
        action.sa_handler = SIG_IGN;
      } else if (SIGNALS[i] == SIGWINCH) {
        action.sa_handler = onResize;
      } else {
        action.sa_handler = onHangup;
      }
      ::sigaction(SIGNALS[i], &action, &previous_[i]);
    }
    signalsInstalled_ = true;
  }

  void push(KeyBuffer& keys, std::uint8_t code) {
    if (!keys.push(code)) beep();
    if (code == KEY_INTERRUPT && interruptFlag != nullptr) interruptFlag->store(true);
  }

  void takeSignals(KeyBuffer& keys) {
    if (hangupSignalled) closed_ = true;
    if (interruptSignalled) {
      interruptSignalled = 0;
      push(keys, KEY_INTERRUPT);
    }
  }

  // Blocks until standard input has something, a signal came, or a held
  // ESC has waited long enough. True when standard input can be read
  // without blocking.
  bool waitForInput() {
    int timeout = -1;
    if (decoder_.pending()) {
      auto left = std::chrono::duration_cast<std::chrono::milliseconds>(escapeSince_ + ESCAPE_TIMEOUT - Clock::now());
      timeout = left.count() > 0 ? static_cast<int>(left.count()) : 0;
    }
    struct pollfd fds[2] = {{STDIN_FILENO, POLLIN, 0}, {wakeRead, POLLIN, 0}};
    int ready = ::poll(fds, 2, timeout);
    char drain[64];
    while (::read(wakeRead, drain, sizeof drain) > 0) {
    }
    return ready > 0 && (fds[0].revents & (POLLIN | POLLHUP | POLLERR | POLLNVAL)) != 0;
  }

  bool inputReady() {
    struct pollfd fd = {STDIN_FILENO, POLLIN, 0};
    return ::poll(&fd, 1, 0) > 0 && (fd.revents & (POLLIN | POLLHUP | POLLERR)) != 0;
  }

  // Terminal input: everything pending, without waiting.
  void readTerminal(KeyBuffer& keys) {
    while (inputReady()) {
      std::uint8_t bytes[256];
      ssize_t n = ::read(STDIN_FILENO, bytes, sizeof bytes);
      if (n < 0 && (errno == EINTR || errno == EAGAIN)) break;
      if (n <= 0) {
        closed_ = true;  // hung up (a raw terminal sends no end of file)
        return;
      }
      std::vector<DecodedInput> decoded;
      for (ssize_t i = 0; i < n; ++i) decoder_.feed(bytes[i], decoded);
      takeDecoded(keys, decoded);
      escapeSince_ = Clock::now();
    }
    if (decoder_.pending() && Clock::now() - escapeSince_ >= ESCAPE_TIMEOUT) {
      std::vector<DecodedInput> decoded;
      decoder_.expire(decoded);
      takeDecoded(keys, decoded);
    }
  }

  void takeDecoded(KeyBuffer& keys, const std::vector<DecodedInput>& decoded) {
    for (const DecodedInput& item : decoded) {
      if (item.kind == DecodedInput::Kind::Key) {
        // A key in the middle of a character: the character is lost.
        if (input_.reset() > 0) beep();
        push(keys, item.byte);
        continue;
      }
      char byte = static_cast<char>(item.byte);
      TextConverter::Result text = input_.convert(std::string_view(&byte, 1), false);
      for (char b : text.bytes) push(keys, static_cast<std::uint8_t>(b));
      // Code page 932 cannot hold the character: refused.
      if (text.refused > 0) beep();
    }
  }

  // Piped input: reads what is there (after waitForInput) and converts it.
  void readStream() {
    char bytes[4096];
    ssize_t n = ::read(STDIN_FILENO, bytes, sizeof bytes);
    if (n < 0 && (errno == EINTR || errno == EAGAIN)) return;
    if (n <= 0) {
      streamEnded_ = true;
      if (input_.reset() > 0) beep();
      return;
    }
    TextConverter::Result text = input_.convert(std::string_view(bytes, static_cast<std::size_t>(n)), false);
    if (text.refused > 0) beep();
    stream_.append(text.bytes);
  }

  // The next key of the piped input: a byte of the current line, or 13 for
  // its end (LF, CR LF or CR). False when no complete key is there yet.
  bool deliverStreamKey(KeyBuffer& keys) {
    while (streamAt_ < stream_.size()) {
      auto byte = static_cast<std::uint8_t>(stream_[streamAt_++]);
      if (afterCarriageReturn_) {
        afterCarriageReturn_ = false;
        if (byte == '\n') continue;
      }
      if (byte == '\r' || byte == '\n') {
        afterCarriageReturn_ = byte == '\r';
        push(keys, KEY_ENTER);
      } else {
        push(keys, byte);
      }
      return true;
    }
    stream_.clear();
    streamAt_ = 0;
    return false;
  }

  ConsoleUse use_;
  TextConverter output_;
  TextConverter diagnostic_;
  TextConverter input_;
  bool outputTerminal_ = false;
  bool progressTerminal_ = false;  // standard error is a terminal
  bool inputTerminal_ = false;
  bool closed_ = false;
  bool outputClosed_ = false;
  int outputFailure_ = 0;
  bool widthKnown_ = false;
  int width_ = 0;
  KeyDecoder decoder_;
  Clock::time_point escapeSince_{};
  std::string stream_;
  std::size_t streamAt_ = 0;
  bool afterCarriageReturn_ = false;
  bool streamEnded_ = false;
  struct sigaction previous_[SIGNAL_COUNT] {};
  bool signalsInstalled_ = false;
};

}  // namespace

void Terminal::writeDiagnostic(std::string_view line) {
  std::string text = diagnosticBytes(line);
  text += '\n';
  writeAll(STDERR_FILENO, text);
}

std::string Terminal::diagnosticBytes(std::string_view text) { return std::string(text); }

std::unique_ptr<Terminal> openProcessTerminal(std::atomic<bool>& interruptPending, std::string& error, ConsoleUse use) {
  auto terminal = std::make_unique<ProcessTerminal>(interruptPending, use);
  if (!terminal->open(consoleEncodingName(), error)) return nullptr;
  return terminal;
}

void reserveStandardStreams() {
  for (int fd = STDIN_FILENO; fd <= STDERR_FILENO; ++fd) {
    if (::fcntl(fd, F_GETFD) != -1 || errno != EBADF) continue;
    // The lowest free descriptor is this one.
    int opened = ::open("/dev/null", fd == STDIN_FILENO ? O_RDONLY : O_WRONLY);
    if (opened >= 0 && opened != fd) ::close(opened);
  }
}

}  // namespace tilekml
