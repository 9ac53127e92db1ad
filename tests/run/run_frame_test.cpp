#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <new>
#include <stdexcept>
#include <string>
#include <vector>

#include "errors/error_signal.h"
#include "overlay/statement_lines.h"
#include "run/run_frame.h"
#include "run/runtime_error.h"
#include "support/fake_terminal.h"
#include "support/report_texts.h"

namespace tilekml {
namespace {

using testing::KEY_PROMPT;

class RunFrame : public ::testing::Test {
 protected:
  int run(const Program& program) {
    rt.store = StoreRoots{};  // no store: nothing may touch the real home
    return startRun(rt, terminal, "/somewhere/TILEKML.EXE", program);
  }

  testing::FakeTerminal terminal;
  Runtime rt;
};

TEST_F(RunFrame, PollsBeforeStatementOneThenEveryEleventh) {
  std::vector<int> polledBefore;
  run([&](Runtime& r) {
    registerModule(r, "TILEKML");
    for (int statement = 1; statement <= 40; ++statement) {
      int before = terminal.polls;
      beginStatement(r, lines::TEST_LATITUDE);
      if (terminal.polls != before) polledBefore.push_back(statement);
    }
    endRun(r, EXIT_AFTER_END);
  });
  EXPECT_EQ(polledBefore, (std::vector<int>{1, 12, 23, 34}));
}

TEST_F(RunFrame, EndGivesStatusZeroAndClosesTheConsole) {
  int status = run([](Runtime& r) { endRun(r, EXIT_AFTER_END); });
  EXPECT_EQ(status, 0);
  EXPECT_FALSE(rt.console.open);
  EXPECT_EQ(terminal.restores, 1);
  EXPECT_EQ(rt.run.programName, "TILEKML");
}

TEST_F(RunFrame, ConsoleClosedWhileStatementsRunEndsQuietlyAsAFailure) {
  terminal.closed = true;
  bool reachedStatement = false;
  int status = run([&](Runtime& r) {
    beginStatement(r, lines::DECLARE_TILE_URLS);
    reachedStatement = true;
  });
  EXPECT_FALSE(reachedStatement);
  EXPECT_EQ(status, EXIT_AFTER_FAILURE);
  EXPECT_EQ(terminal.output, "");
}

TEST_F(RunFrame, RuntimeErrorShowsTheReportWaitsForAKeyAndFails) {
  terminal.keys = {'k'};
  int status = run([](Runtime& r) {
    registerModule(r, "TILEKML");
    beginStatement(r, lines::OPEN_OUTPUT_FILE);
    signalError(ERR_FILE_EXISTS, LOC_OPEN_FILE);
  });
  EXPECT_EQ(terminal.output, testing::errorReport(lines::OPEN_OUTPUT_FILE, 64));
  EXPECT_EQ(status, EXIT_AFTER_FAILURE);
  EXPECT_EQ(rt.errors.last.code, ERR_FILE_EXISTS);
  EXPECT_EQ(rt.errors.last.location, LOC_OPEN_FILE);
  EXPECT_EQ(rt.errors.last.line, lines::OPEN_OUTPUT_FILE);
  EXPECT_TRUE(rt.errors.terminating);
}

TEST_F(RunFrame, KeyTypedBeforeTheKeyPromptDoesNotEndTheWait) {
  // The first key is already waiting when the report starts; only the
  // second one, typed after the prompt, ends the wait.
  int status = run([&](Runtime& r) {
    registerModule(r, "TILEKML");
    beginStatement(r, lines::SPLIT_SOUTH_CORNER);
    terminal.typedAhead = {'a'};
    terminal.keys = {'z'};
    r.console.keys.push('b');
    signalError(ERR_OVERFLOW, LOC_ROUND_INT16);
  });
  EXPECT_EQ(status, EXIT_AFTER_FAILURE);
  // 'a' and 'b' were dropped with the buffer; the wait took 'z'.
  EXPECT_TRUE(terminal.keys.empty());
  EXPECT_TRUE(terminal.output.ends_with(KEY_PROMPT + "\r\n"));
}

TEST_F(RunFrame, InterruptPendingEndsTheRunAtTheNextStatement) {
  terminal.keys = {};
  std::vector<int> ran;
  int status = run([&](Runtime& r) {
    registerModule(r, "TILEKML");
    beginStatement(r, lines::START_LONGITUDE);
    ran.push_back(lines::START_LONGITUDE);
    r.run.interruptPending = true;
    terminal.keys = {'k'};
    beginStatement(r, lines::TEST_LONGITUDE);
    ran.push_back(lines::TEST_LONGITUDE);
  });
  EXPECT_EQ(ran, std::vector<int>{lines::START_LONGITUDE});
  // "\r\n中断しました TILEKML[142行] " and the key prompt: the line of the
  // statement before the service.
  EXPECT_EQ(terminal.output,
            "\r\n\x92\x86\x92\x66\x82\xb5\x82\xdc\x82\xb5\x82\xbd TILEKML[142\x8d\x73\x5d " + KEY_PROMPT + "\r\n");
  EXPECT_EQ(status, EXIT_AFTER_FAILURE);
}

TEST_F(RunFrame, CtrlXCodeRunsTheInterruption) {
  terminal.keys = {'k'};
  run([](Runtime& r) {
    registerModule(r, "TILEKML");
    beginStatement(r, lines::ASK_LATITUDE);
    signalError(ERR_INTERRUPTED, LOC_NONE);
  });
  EXPECT_TRUE(terminal.output.starts_with("\r\n\x92\x86\x92\x66\x82\xb5\x82\xdc\x82\xb5\x82\xbd TILEKML[18"));
}

TEST_F(RunFrame, ExceptionTheProgramLetsOutIsReported) {
  struct Case {
    const char* name;
    std::function<void()> fail;
    ErrorCode code;
    LocationCode location;
  };
  const Case cases[] = {
      {"memory ran out", [] { throw std::bad_alloc(); }, ERR_OUT_OF_MEMORY, LOC_RUN_MEMORY},
      {"a size beyond the host's", [] { throw std::length_error("too long"); }, ERR_OUT_OF_MEMORY, LOC_RUN_MEMORY},
      {"a standard exception", [] { throw std::runtime_error("unexpected"); }, ERR_INTERNAL, LOC_RUN_EXCEPTION},
      {"anything else", [] { throw 42; }, ERR_INTERNAL, LOC_RUN_EXCEPTION},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    rt.errors = ErrorState{};
    terminal.output.clear();
    terminal.keys = {'k'};
    int status = run([&](Runtime& r) {
      registerModule(r, "TILEKML");
      beginStatement(r, lines::LIST_TILE_NAME);
      c.fail();
    });
    EXPECT_EQ(status, EXIT_AFTER_FAILURE);
    EXPECT_EQ(terminal.output, testing::errorReport(lines::LIST_TILE_NAME, c.code));
    EXPECT_EQ(rt.errors.last.code, c.code);
    EXPECT_EQ(rt.errors.last.location, c.location);
  }
}

// Memory runs out again while the report is written: the run still ends,
// with the console restored, and nothing escapes it.
TEST_F(RunFrame, FailureOfTheReportItselfStillEndsTheRun) {
  class FailingTerminal final : public Terminal {
   public:
    void write(std::string_view) override { throw std::bad_alloc(); }
    void beep() override {}
    bool poll(KeyBuffer&) override { return true; }
    bool waitForKey(KeyBuffer&) override { return false; }
    bool interactive() const override { return false; }
    void restore() override { ++restores; }
    int restores = 0;
  } failing;
  auto program = [](Runtime& r) {
    registerModule(r, "TILEKML");
    beginStatement(r, lines::LIST_TILE_NAME);
    throw std::bad_alloc();
  };
  rt.store = StoreRoots{};
  int status = -1;
  EXPECT_NO_THROW(status = startRun(rt, failing, "TILEKML", program));
  EXPECT_EQ(status, EXIT_AFTER_FAILURE);
  EXPECT_GE(failing.restores, 1);
  EXPECT_FALSE(rt.console.open);
}

TEST_F(RunFrame, RaiseDuringAReportIsIgnored) {
  rt.errors.inProgress = true;
  EXPECT_NO_THROW(raiseError(rt, ERR_OVERFLOW, LOC_ROUND_INT16));
  rt.errors.inProgress = false;
  EXPECT_NO_THROW(raiseError(rt, ERR_NONE, LOC_NONE));
}

}  // namespace
}  // namespace tilekml
