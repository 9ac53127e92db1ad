// The report of a fatal signal. The handler runs on an alternate stack, so
// it works after a stack overflow too, and keeps to async-signal-safe calls:
// no stdio, no malloc, no std::string. It formats by hand into fixed
// buffers and writes the fault record with open/read/write/fsync/rename,
// under the key's lock when that comes within a brief wait.
// Whatever needs memory or a conversion (the store paths, the alternate
// stack, the alert text in the console's encoding) is prepared beforehand.
#include "run/fault_report.h"

#include <signal.h>
#include <unistd.h>
#include <cerrno>
#include <csignal>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <iterator>
#include <string>

#include "errors/error_log_values.h"
#include "errors/store_file.h"
#include "errors/store_lock.h"
#include "errors/write_all.h"

namespace tilekml {
namespace {

constexpr int FAULT_SIGNALS[] = {SIGSEGV, SIGBUS, SIGILL, SIGFPE};
constexpr std::size_t FAULT_SIGNAL_COUNT = std::size(FAULT_SIGNALS);

// The handler's frames hold two paths of STORE_PATH_MAX and the alert
// text; the store file buffers are static.
constexpr std::size_t ALTERNATE_STACK_SIZE = 64 * 1024;
constexpr std::size_t MODULE_NAME_MAX = 255;
// The alert's text around the line number, converted: room for the module
// name at four bytes a character.
constexpr std::size_t ALERT_PART_MAX = 2048;
constexpr std::uint32_t NO_FAULT_ADDRESS = 0xFFFFFFFF;

// "続行不可能なエラーが発生しました "
constexpr std::string_view FAULT_TEXT =
    "\x91\xb1\x8d\x73\x95\x73\x89\xc2\x94\x5c\x82\xc8\x83\x47\x83\x89\x81\x5b\x82\xaa\x94\xad"
    "\x90\xb6\x82\xb5\x82\xdc\x82\xb5\x82\xbd ";
// "(モジュール名不明)"
constexpr std::string_view UNKNOWN_MODULE = "\x28\x83\x82\x83\x57\x83\x85\x81\x5b\x83\x8b\x96\xbc\x95\x73\x96\xbe\x29";
// "行]\r\n"
constexpr std::string_view LINE_CLOSE = "\x8d\x73\x5d\r\n";

constexpr std::string_view FAULT_VALUE_NAMES[] = {"XMODL", "XLINE", "XMODE", "XRTL", "XADDR", "XCODE"};

// A piece of the alert as the console's standard error shows it.
struct AlertPart {
  char bytes[ALERT_PART_MAX];
  std::size_t length;
};

// What the handler needs. A signal handler reaches state only through a
// global, so this is the one the fault report keeps for the run.
struct FaultReportState {
  bool installed = false;
  const RunState* run = nullptr;
  Terminal* terminal = nullptr;
  ChannelTable* channels = nullptr;
  char keyDirectory[STORE_PATH_MAX] = {};  // empty: no store to write
  char storePath[STORE_PATH_MAX] = {};
  AlertPart alertHead{};  // up to the line number
  AlertPart alertTail{};  // after it
  void* alternateStack = nullptr;
  stack_t previousStack{};
  struct sigaction previousActions[FAULT_SIGNAL_COUNT] = {};
};

FaultReportState state;
volatile std::sig_atomic_t reporting = 0;
// The error key's file as found and as rewritten: too large for the
// alternate stack.
char existingFile[STORE_FILE_MAX];
char rewrittenFile[STORE_FILE_MAX];
char alertText[2 * ALERT_PART_MAX + 8];

std::string_view moduleOf(const RunState* run) {
  std::string_view module;
  if (run != nullptr) module = std::string_view(run->moduleName).substr(0, MODULE_NAME_MAX);
  return module.empty() ? UNKNOWN_MODULE : module;
}

// Converted by the console, or the tool's own bytes without one (or when
// the conversion does not fit).
void prepareAlertPart(AlertPart& part, std::string_view text) {
  std::string shown = state.terminal != nullptr ? state.terminal->diagnosticBytes(text) : std::string(text);
  if (shown.size() > sizeof part.bytes) shown = text.substr(0, sizeof part.bytes);
  std::memcpy(part.bytes, shown.data(), shown.size());
  part.length = shown.size();
}

void prepareAlert() {
  std::string head(FAULT_TEXT);
  head += moduleOf(state.run);
  head += " [";
  prepareAlertPart(state.alertHead, head);
  prepareAlertPart(state.alertTail, LINE_CLOSE);
}

// "続行不可能なエラーが発生しました %s [%u行]\r\n". The line number's
// digits are the same bytes in every encoding the console takes (those
// that keep ASCII, as its key decoding assumes).
void writeAlert(std::uint16_t line) {
  FixedSink sink{alertText, sizeof alertText};
  sink.put(std::string_view(state.alertHead.bytes, state.alertHead.length));
  putDecimal(sink, line);
  sink.put(std::string_view(state.alertTail.bytes, state.alertTail.length));
  writeAll(STDERR_FILENO, alertText, sink.length);
}

bool isFaultValue(std::string_view escapedName) {
  char name[16];
  std::size_t length = unescapeField(escapedName, name, sizeof name);
  if (length == SIZE_MAX) return false;
  for (std::string_view faultName : FAULT_VALUE_NAMES) {
    if (faultName == std::string_view(name, length)) return true;
  }
  return false;
}

// The fault values replace those of an earlier fault; every other value of
// the key (the error record, "APIERR") stays. A damaged file counts as empty,
// as it does for every reader.
void writeFaultRecord(std::string_view module, std::uint16_t line, std::uint32_t address, std::uint32_t code) {
  if (state.keyDirectory[0] == '\0' || !makeDirectories(state.keyDirectory)) return;
  // A brief wait only: the holder may be this process, stopped by the fault
  // inside its own write, which will never let go.
  StoreKeyLock lock(state.keyDirectory, FAULT_LOCK_WAIT_MS);
  FixedSink sink{rewrittenFile, sizeof rewrittenFile};
  putHeader(sink);
  long length = readStoreFile(state.storePath, existingFile, sizeof existingFile);
  if (length > 0) {
    std::size_t headerLength = sink.length;
    bool intact = forEachStoreLine(std::string_view(existingFile, static_cast<std::size_t>(length)),
                                   [&sink](std::string_view text, const StoreLine& fields) {
                                     if (isFaultValue(fields.name)) return;
                                     sink.put(text);
                                     sink.put('\n');
                                   });
    if (!intact) sink.length = headerLength;
  }
  putTextLine(sink, "XMODL", module);
  putNumberLine(sink, "XLINE", line);
  putTextLine(sink, "XMODE", RUNTIME_MODE);
  putTextLine(sink, "XRTL", RUNTIME_VERSION);
  putNumberLine(sink, "XADDR", address);
  putNumberLine(sink, "XCODE", code);
  if (sink.overflow) return;
  replaceStoreFile(state.keyDirectory, rewrittenFile, sink.length);
}

void reportFault(int signal, siginfo_t* info, void*) {
  if (reporting == 0) {
    reporting = 1;
    int savedErrno = errno;
    // Terminal::restore is called from here, so it keeps to what is safe in
    // a signal handler: tcsetattr of the saved mode and write(2).
    if (state.terminal != nullptr) state.terminal->restore();
    // A fault leaves the files as a run that wrote each item at once would.
    if (state.channels != nullptr) settleAllChannels(*state.channels);

    std::string_view module = moduleOf(state.run);
    std::uint16_t line = state.run != nullptr ? state.run->line : 0;
    writeAlert(line);

    // A signal sent by a process (kill, raise) has no faulting address.
    std::uint32_t address = NO_FAULT_ADDRESS;
    if (info != nullptr && info->si_code > 0) {
      address = static_cast<std::uint32_t>(reinterpret_cast<std::uintptr_t>(info->si_addr));
    }
    writeFaultRecord(module, line, address, static_cast<std::uint32_t>(signal));
    errno = savedErrno;
  }
  // The action went back to the default on entry (SA_RESETHAND); the signal
  // stays blocked until the handler returns, and then ends the process.
  ::raise(signal);
}

}  // namespace

void installFaultReport(const RunState* run, const StoreRoots* roots, Terminal* terminal, ChannelTable* channels) {
  if (state.installed) removeFaultReport();
  state.run = run;
  state.terminal = terminal;
  state.channels = channels;
  state.keyDirectory[0] = '\0';
  state.storePath[0] = '\0';
  if (roots != nullptr) {
    std::string directory = keyDirectory(roots->userRoot, ERROR_LOG_KEY);
    if (!directory.empty() && directory.size() < sizeof state.keyDirectory &&
        joinStorePath(state.storePath, sizeof state.storePath, directory.c_str(), STORE_FILE_NAME)) {
      std::memcpy(state.keyDirectory, directory.c_str(), directory.size() + 1);
    }
  }
  prepareAlert();

  state.alternateStack = std::malloc(ALTERNATE_STACK_SIZE);
  if (state.alternateStack != nullptr) {
    stack_t stack{};
    stack.ss_sp = state.alternateStack;
    stack.ss_size = ALTERNATE_STACK_SIZE;
    if (::sigaltstack(&stack, &state.previousStack) != 0) {
      std::free(state.alternateStack);
      state.alternateStack = nullptr;
    }
  }

  struct sigaction action {};
  action.sa_sigaction = reportFault;
  action.sa_flags = static_cast<int>(SA_SIGINFO | SA_ONSTACK | SA_RESETHAND);
  // A second fault while the report runs takes the default action at once.
  sigemptyset(&action.sa_mask);
  for (int signal : FAULT_SIGNALS) sigaddset(&action.sa_mask, signal);
  for (std::size_t i = 0; i < FAULT_SIGNAL_COUNT; ++i) {
    ::sigaction(FAULT_SIGNALS[i], &action, &state.previousActions[i]);
  }
  reporting = 0;
  state.installed = true;
}

void refreshFaultAlert() {
  if (state.installed) prepareAlert();
}

void removeFaultReport() {
  if (!state.installed) return;
  for (std::size_t i = 0; i < FAULT_SIGNAL_COUNT; ++i) {
    ::sigaction(FAULT_SIGNALS[i], &state.previousActions[i], nullptr);
  }
  if (state.alternateStack != nullptr) {
    stack_t previous = state.previousStack;
    previous.ss_flags &= SS_DISABLE;  // only "disabled" may be handed back
    ::sigaltstack(&previous, nullptr);
    std::free(state.alternateStack);
    state.alternateStack = nullptr;
  }
  state.run = nullptr;
  state.terminal = nullptr;
  state.channels = nullptr;
  state.installed = false;
}

}  // namespace tilekml
