#include <gtest/gtest.h>

#include <fcntl.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <csignal>
#include <cstdint>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "console/terminal.h"
#include "errors/store_fixture.h"
#include "errors/store_lock.h"
#include "files/file_channels.h"
#include "run/fault_report.h"
#include "run/run_state.h"
#include "support/process_state.h"

namespace tilekml {
namespace {

constexpr std::string_view RESTORED = "<terminal restored>";
// "続行不可能なエラーが発生しました "
constexpr std::string_view FAULT_TEXT =
    "\x91\xb1\x8d\x73\x95\x73\x89\xc2\x94\x5c\x82\xc8\x83\x47\x83\x89\x81\x5b\x82\xaa\x94\xad"
    "\x90\xb6\x82\xb5\x82\xdc\x82\xb5\x82\xbd ";
// "(モジュール名不明)"
constexpr std::string_view UNKNOWN_MODULE = "\x28\x83\x82\x83\x57\x83\x85\x81\x5b\x83\x8b\x96\xbc\x95\x73\x96\xbe\x29";
// "行]"
constexpr std::string_view LINE_CLOSE = "\x8d\x73\x5d";
constexpr std::uint32_t NO_ADDRESS = 0xFFFFFFFF;

// Marks its restore on standard error, where the alert follows it.
class MarkingTerminal final : public Terminal {
 public:
  void write(std::string_view) override {}
  void beep() override {}
  bool poll(KeyBuffer&) override { return true; }
  bool waitForKey(KeyBuffer&) override { return false; }
  bool interactive() const override { return false; }
  void restore() override {
    ssize_t ignored = ::write(STDERR_FILENO, RESTORED.data(), RESTORED.size());
    (void)ignored;
  }
};

// The undefined-behaviour sanitizer would stop the write before it faults.
__attribute__((no_sanitize("undefined"))) void writeThroughNull() {
  volatile int* volatile pointer = nullptr;
  *pointer = 1;
}

void signalFromProcess() { ::raise(SIGBUS); }

// Never reached: only keeps the compiler from seeing an endless recursion.
volatile bool deepEnough = false;
void overflowStack() {
  volatile char frame[1024];
  frame[0] = 1;
  if (!deepEnough) overflowStack();
  frame[1] = frame[0];
}

class FaultReport : public StoreFixture {};

TEST_F(FaultReport, FaultEndsTheProcessWithAlertAndRecord) {
  struct Case {
    const char* name;
    const char* module;
    void (*fault)();
    int signal;
    std::optional<std::uint32_t> address;  // none: any faulting address
  };
  const Case cases[] = {
      {"null pointer", "TILEKML", writeThroughNull, SIGSEGV, 0},
      {"sent by a process", "", signalFromProcess, SIGBUS, NO_ADDRESS},
      {"stack overflow", "TILEKML", overflowStack, SIGSEGV, std::nullopt},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::filesystem::remove_all(roots.userRoot);
    // An earlier error record and an earlier fault.
    ASSERT_TRUE(writeValues(roots.userRoot, ERROR_KEY,
                            {textValue("MODL", "TILEKML"), numberValue("LINE", 99), numberValue("XLINE", 5)}));
    std::string errorPath = base + "/stderr";

    pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
      rlimit noCore{0, 0};
      ::setrlimit(RLIMIT_CORE, &noCore);
      int fd = ::open(errorPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
      ::dup2(fd, STDERR_FILENO);
      RunState run;
      run.moduleName = c.module;
      run.line = 123;
      MarkingTerminal terminal;
      installFaultReport(&run, &roots, &terminal);
      c.fault();
      ::_exit(0);
    }
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFSIGNALED(status)) << status;
    EXPECT_EQ(WTERMSIG(status), c.signal);

    std::string module = *c.module == '\0' ? std::string(UNKNOWN_MODULE) : c.module;
    EXPECT_EQ(readFile(errorPath),
              std::string(RESTORED) + std::string(FAULT_TEXT) + module + " [123" + std::string(LINE_CLOSE) + "\r\n");

    std::vector<StoredValue> values = readValues(roots.userRoot, ERROR_KEY);
    auto expectValue = [&values](const StoredValue& expected) {
      const StoredValue* held = findValue(values, expected.name);
      ASSERT_NE(held, nullptr) << expected.name;
      EXPECT_EQ(*held, expected);
    };
    expectValue(textValue("MODL", "TILEKML"));
    expectValue(numberValue("LINE", 99));
    expectValue(textValue("XMODL", module));
    expectValue(numberValue("XLINE", 123));
    expectValue(textValue("XMODE", MODE_TEXT));
    expectValue(textValue("XRTL", RTL_TEXT));
    expectValue(numberValue("XCODE", static_cast<std::uint32_t>(c.signal)));
    const StoredValue* address = findValue(values, "XADDR");
    ASSERT_NE(address, nullptr);
    if (c.address) {
      EXPECT_EQ(address->number, *c.address);
    } else {
      EXPECT_NE(address->number, NO_ADDRESS);
    }
    EXPECT_EQ(values.size(), 8u);  // the earlier XLINE was replaced, not repeated
  }
}

// A fault inside the tool's own write of the key, while that write holds the
// key's lock: the report cannot have the lock, since its holder is stopped
// for good, and writes its record without it instead of waiting for ever.
TEST_F(FaultReport, FaultWhileItsOwnWriteHoldsTheLockStillRecords) {
  ASSERT_TRUE(writeValues(roots.userRoot, ERROR_KEY, {numberValue("LINE", 99)}));
  pid_t child = ::fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    rlimit noCore{0, 0};
    ::setrlimit(RLIMIT_CORE, &noCore);
    int quiet = ::open("/dev/null", O_WRONLY);
    ::dup2(quiet, STDERR_FILENO);  // the alert
    RunState run;
    run.moduleName = "TILEKML";
    run.line = 123;
    installFaultReport(&run, &roots, nullptr);
    StoreKeyLock lock(keyDirectory(roots.userRoot, ERROR_KEY).c_str(), 0);
    if (!lock.held()) ::_exit(1);
    writeThroughNull();
    ::_exit(0);
  }
  // The child's end is the event; a report stuck on the lock never ends.
  int status = 0;
  auto pause = std::chrono::milliseconds(1);
  const auto deadline = std::chrono::steady_clock::now() + testing::EVENT_TIMEOUT;
  while (::waitpid(child, &status, WNOHANG) == 0) {
    if (std::chrono::steady_clock::now() >= deadline) {
      ::kill(child, SIGKILL);
      ::waitpid(child, &status, 0);
      FAIL() << "the fault report waited for its own lock";
    }
    std::this_thread::sleep_for(pause);
    pause = std::min(pause * 2, std::chrono::milliseconds(50));
  }
  ASSERT_TRUE(WIFSIGNALED(status)) << status;
  EXPECT_EQ(WTERMSIG(status), SIGSEGV);
  std::vector<StoredValue> values = readValues(roots.userRoot, ERROR_KEY);
  ASSERT_NE(findValue(values, "XLINE"), nullptr);
  EXPECT_EQ(findValue(values, "XLINE")->number, 123u);
  ASSERT_NE(findValue(values, "LINE"), nullptr);
  EXPECT_EQ(findValue(values, "LINE")->number, 99u);
}

TEST_F(FaultReport, FaultPutsTheWaitingBytesIntoTheirFiles) {
  const std::string document = base + "/doc";
  pid_t child = ::fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    rlimit noCore{0, 0};
    ::setrlimit(RLIMIT_CORE, &noCore);
    int quiet = ::open("/dev/null", O_WRONLY);
    ::dup2(quiet, STDERR_FILENO);  // the alert
    ChannelTable channels;
    channels.writeBehind = true;
    openChannel(channels, document, 2, 1, 2);
    selectPrintChannel(channels, 2);
    printItem(channels, "<kml>", Separator::NewLine);
    RunState run;
    installFaultReport(&run, &roots, nullptr, &channels);
    writeThroughNull();
    ::_exit(0);
  }
  int status = 0;
  ASSERT_EQ(::waitpid(child, &status, 0), child);
  ASSERT_TRUE(WIFSIGNALED(status)) << status;
  // What was written, as a run that wrote each item at once leaves it: no
  // end-of-file byte, since the channel was never closed.
  EXPECT_EQ(readFile(document), "<kml>\r\n");
  struct stat st {};
  ASSERT_EQ(::stat(document.c_str(), &st), 0);
  EXPECT_LT(st.st_blocks * 512, CHANNEL_BUFFER_SIZE) << "the space reserved past the end is given back";
}

void otherHandler(int) {}

TEST_F(FaultReport, RemoveRestoresWhatWasThere) {
  struct sigaction other {};
  other.sa_handler = otherHandler;
  struct sigaction saved {};
  ASSERT_EQ(::sigaction(SIGSEGV, &other, &saved), 0);
  stack_t stackBefore{};
  ASSERT_EQ(::sigaltstack(nullptr, &stackBefore), 0);

  RunState run;
  installFaultReport(&run, &roots, nullptr);
  struct sigaction current {};
  ::sigaction(SIGSEGV, nullptr, &current);
  EXPECT_NE(current.sa_flags & SA_ONSTACK, 0);
  stack_t stackDuring{};
  ::sigaltstack(nullptr, &stackDuring);
  EXPECT_EQ(stackDuring.ss_flags & SS_DISABLE, 0);

  removeFaultReport();
  ::sigaction(SIGSEGV, nullptr, &current);
  EXPECT_EQ(current.sa_handler, otherHandler);
  stack_t stackAfter{};
  ::sigaltstack(nullptr, &stackAfter);
  EXPECT_EQ(stackAfter.ss_flags, stackBefore.ss_flags);
  EXPECT_EQ(stackAfter.ss_sp, stackBefore.ss_sp);
  ::sigaction(SIGSEGV, &saved, nullptr);
}

}  // namespace
}  // namespace tilekml
