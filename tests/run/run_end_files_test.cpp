// Every way a run stops puts the bytes waiting in the channels' buffers
// into their files: while a report waits for its key, the file holds every
// byte written so far, and after the run its end-of-file byte too.
#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <new>
#include <string>
#include <vector>

#include "errors/error_signal.h"
#include "files/file_channels.h"
#include "overlay/statement_lines.h"
#include "run/run_frame.h"
#include "run/runtime_error.h"
#include "support/binary_run.h"

namespace tilekml {
namespace {

// A console whose key waits note what the document held at that moment.
class WatchingTerminal final : public Terminal {
 public:
  explicit WatchingTerminal(std::string document) : document_(std::move(document)) {}

  void write(std::string_view) override {}
  void beep() override {}
  bool poll(KeyBuffer&) override { return !closed; }
  bool waitForKey(KeyBuffer& keys) override {
    seenAtKeyWait.push_back(testing::readFile(document_));
    keys.push('k');
    return true;
  }
  bool interactive() const override { return false; }
  void restore() override {}

  bool closed = false;
  std::vector<std::string> seenAtKeyWait;

 private:
  std::string document_;
};

TEST(RunEnd, EveryEndLeavesTheFilesWithEveryByteWritten) {
  struct End {
    const char* what;
    std::function<void(Runtime&, WatchingTerminal&)> stop;
    std::vector<std::string> seenAtKeyWait;
  };
  const End ends[] = {
      {"the END statement", [](Runtime& rt, WatchingTerminal&) { endRun(rt, EXIT_AFTER_END); }, {}},
      {"a runtime error", [](Runtime&, WatchingTerminal&) { signalError(ERR_OVERFLOW, LOC_ROUND_INT16); }, {"abc"}},
      {"an exception let out", [](Runtime&, WatchingTerminal&) { throw std::bad_alloc(); }, {"abc"}},
      {"an interruption",
       [](Runtime& rt, WatchingTerminal&) {
         rt.run.interruptPending = true;
         beginStatement(rt, lines::TEST_LONGITUDE);
       },
       {"abc"}},
      {"a refused run", [](Runtime& rt, WatchingTerminal&) { refuseRun(rt, "no"); }, {"abc"}},
      {"the console closed",
       [](Runtime& rt, WatchingTerminal& terminal) {
         terminal.closed = true;
         for (std::uint32_t statement = 0; statement <= POLL_RELOAD; ++statement)
           beginStatement(rt, lines::TEST_LONGITUDE);
       },
       {}},
  };
  for (const End& end : ends) {
    SCOPED_TRACE(end.what);
    testing::TempDir dir;
    const std::string document = dir.file("doc");
    WatchingTerminal terminal(document);
    Runtime rt;
    rt.store = StoreRoots{};  // no store: nothing may touch the real home
    startRun(rt, terminal, "TILEKML", [&](Runtime& r) {
      registerModule(r, "TILEKML");
      beginStatement(r, lines::OPEN_WATCH_FILE);
      openChannel(r.channels, document, 2, 1, 2);
      selectPrintChannel(r.channels, 2);
      printItem(r.channels, "abc", Separator::Adjoin);
      end.stop(r, terminal);
    });
    EXPECT_EQ(terminal.seenAtKeyWait, end.seenAtKeyWait);
    EXPECT_EQ(testing::readFile(document), "abc\x1A");
  }
}

}  // namespace
}  // namespace tilekml
