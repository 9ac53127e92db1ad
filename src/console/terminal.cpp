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
// SIGPIPE is ignored, and failed writes are dropped, so output after a
// hang-up cannot kill the process.
#include "console/terminal.h"

#include <fcntl.h>
#include <poll.h>
#include <termios.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdlib>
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
std::atomic<bool>* interruptFlag = nullptr;
int wakeRead = -1;
int wakeWrite = -1;
struct termios savedModes;
volatile std::sig_atomic_t rawModeActive = 0;
bool exitSafetyNetInstalled = false;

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

// Async-signal-safe, so that a fault report may call it too.
void restoreTerminalModes() {
  if (rawModeActive) {
    ::tcsetattr(STDIN_FILENO, TCSANOW, &savedModes);
    rawModeActive = 0;
  }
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
  if (!exitSafetyNetInstalled) {
    std::atexit(restoreTerminalModes);
    exitSafetyNetInstalled = true;
  }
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
    installSignals();
    outputTerminal_ = ::isatty(STDOUT_FILENO) == 1;
    if (use_ == ConsoleUse::Dialogue) {
      inputTerminal_ = ::isatty(STDIN_FILENO) == 1 && enterRawMode();
    } else {
      // Standard input is never read: a key wait finds the input at its end.
      streamEnded_ = true;
    }
    return true;
  }

  // A failed write means the console is gone: the output is dropped.
  void write(std::string_view bytes) override {
    if (use_ != ConsoleUse::Silent) writeAll(STDOUT_FILENO, output_.convert(bytes, true).bytes);
  }

  void writeDiagnostic(std::string_view line) override {
    std::string text = diagnostic_.convert(line, true).bytes;
    diagnostic_.reset();
    text += '\n';
    writeAll(STDERR_FILENO, text);
  }

  // A bell in a transcript file would be noise: only a terminal rings.
  void beep() override {
    if (outputTerminal_) writeAll(STDOUT_FILENO, BELL);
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

  void restore() override { restoreTerminalModes(); }

 private:
  static constexpr int SIGNAL_COUNT = 4;
  static constexpr int SIGNALS[SIGNAL_COUNT] = {SIGINT, SIGHUP, SIGTERM, SIGPIPE};

  void installSignals() {
    for (int i = 0; i < SIGNAL_COUNT; ++i) {
      struct sigaction action {};
      sigemptyset(&action.sa_mask);
      action.sa_flags = SA_RESTART;
      if (SIGNALS[i] == SIGINT) {
        action.sa_handler = onInterrupt;
      } else if (SIGNALS[i] == SIGPIPE) {
        action.sa_handler = SIG_IGN;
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
  bool inputTerminal_ = false;
  bool closed_ = false;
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
  std::string text(line);
  text += '\n';
  writeAll(STDERR_FILENO, text);
}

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
