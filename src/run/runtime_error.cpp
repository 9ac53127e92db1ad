#include "run/runtime_error.h"

#include <unistd.h>
#include <cstdio>
#include <string>

#include "console/console_output.h"
#include "errors/error_descriptions.h"
#include "errors/error_log.h"
#include "errors/message_catalogue.h"
#include "errors/write_all.h"
#include "files/channel_table.h"
#include "run/run_end.h"

namespace tilekml {
namespace {

// "行]:エラー["
constexpr std::string_view LINE_AND_ERROR = "\x8d\x73\x5d\x3a\x83\x47\x83\x89\x81\x5b\x5b";
// "\r\n任意のキーを押してください"
constexpr std::string_view KEY_PROMPT =
    "\r\n\x94\x43\x88\xd3\x82\xcc\x83\x4c\x81\x5b\x82\xf0\x89\x9f\x82\xb5\x82\xc4\x82\xad"
    "\x82\xbe\x82\xb3\x82\xa2";
// "\r\n中断しました"
constexpr std::string_view INTERRUPTED = "\r\n\x92\x86\x92\x66\x82\xb5\x82\xdc\x82\xb5\x82\xbd";
// "行]"
constexpr std::string_view LINE_CLOSE = "\x8d\x73\x5d";

// The console's buffer size for a catalogue message.
constexpr std::size_t MESSAGE_BUFFER_SIZE = 260;

// "\r\n%s [%u行]:エラー[%d]"
std::string reportText(const RuntimeError& error) {
  std::string text = "\r\n" + error.module + " [" + std::to_string(error.line);
  text += LINE_AND_ERROR;
  text += std::to_string(error.code) + "]";
  return text;
}

// "%s %s[%u行] %s"
std::string interruptionText(const Runtime& rt) {
  std::string text(INTERRUPTED);
  text += " " + rt.run.moduleName + "[" + std::to_string(rt.run.line);
  text += LINE_CLOSE;
  text += " ";
  text += KEY_PROMPT;
  return text;
}

// "tilekml: error 67 at line 231: the disk is full while writing tokyo.kml"
std::string oneLineReport(const Runtime& rt, const RuntimeError& error) {
  std::string text =
      rt.run.programName + ": error " + std::to_string(error.code) + " at line " + std::to_string(error.line) + ": ";
  text += describeErrorCode(error.code);
  if (rt.run.describeStatement) {
    std::string doing = rt.run.describeStatement(error.line);
    if (!doing.empty()) text += " " + doing;
  }
  return text;
}

// A diagnostic line on the console's device, or raw on standard error when
// the console is gone.
void writeDiagnostic(Runtime& rt, std::string_view line) {
  if (rt.console.terminal != nullptr) {
    rt.console.terminal->writeDiagnostic(line);
  } else {
    std::string text(line);
    text += '\n';
    writeAll(STDERR_FILENO, text);
  }
}

void reportError(Runtime& rt, const RuntimeError& error) {
  std::string text = reportText(error);
  writeErrorRecord(rt.store, error.module, error.line, error.code, error.location);
  if (rt.run.frontend == Frontend::CommandLine) {
    writeDiagnostic(rt, oneLineReport(rt, error));
    return;
  }
  char message[MESSAGE_BUFFER_SIZE] = {};
  bool haveMessage = lookupMessage(rt.store, error.code, message, sizeof message);
  if (rt.console.open) {
    writeConsole(rt.console, text);
    if (haveMessage) {
      std::string line = "\r\n";
      line.append(message);
      writeConsole(rt.console, line);
    }
    awaitKey(rt, KEY_PROMPT);
    return;
  }
  // No console to show the report: it goes to standard error instead, in
  // the console's encoding where the device is still there.
  if (haveMessage) {
    text += "\n";
    text.append(message);
  }
  text += "\n";
  if (rt.console.terminal != nullptr) text = rt.console.terminal->diagnosticBytes(text);
  writeAll(STDERR_FILENO, text);
}

}  // namespace

void raiseError(Runtime& rt, ErrorCode code, LocationCode location) {
  rt.arith = ArithmeticState{};
  rt.errors.last.location = location;
  if (rt.errors.inProgress || code == ERR_NONE) return;
  rt.errors.last.code = code;
  rt.errors.last.line = rt.run.line;
  rt.errors.last.module = rt.run.moduleName;
  rt.errors.inProgress = true;
  if (code == ERR_INTERRUPTED) interruptRun(rt);
  // While the report is shown, the files hold every byte written so far.
  writeWaitingBytes(rt.channels);
  reportError(rt, rt.errors.last);
  rt.errors.terminating = true;
  finishRun(rt);
}

void awaitKey(Runtime& rt, std::string_view prompt) {
  Console& console = rt.console;
  writeConsole(console, prompt);
  // Keys typed before the prompt do not count: take them in, then drop them.
  if (console.terminal != nullptr && !console.terminal->poll(console.keys)) finishRun(rt);
  console.keys.clear();
  while (console.keys.empty()) {
    if (console.terminal == nullptr || !console.terminal->waitForKey(console.keys)) finishRun(rt);
  }
  console.keys.clear();
  writeConsole(console, "\r\n");
}

void interruptRun(Runtime& rt) {
  writeWaitingBytes(rt.channels);
  if (rt.run.frontend == Frontend::CommandLine) {
    writeDiagnostic(rt, rt.run.programName + ": interrupted at line " + std::to_string(rt.run.line));
  } else {
    awaitKey(rt, interruptionText(rt));
  }
  rt.errors.terminating = true;
  finishRun(rt);
}

void refuseRun(Runtime& rt, std::string_view message) { endRunSaying(rt, message, EXIT_BAD_ARGUMENTS); }

void abandonRun(Runtime& rt, std::string_view message) { endRunSaying(rt, message, EXIT_AFTER_FAILURE); }

void endRunSaying(Runtime& rt, std::string_view message, int status) {
  rt.errors.inProgress = true;
  writeWaitingBytes(rt.channels);
  rt.run.exitStatus = status;
  if (rt.run.frontend == Frontend::CommandLine) {
    writeDiagnostic(rt, rt.run.programName + ": " + std::string(message));
  } else {
    std::string text = "\r\n";
    text += message;
    writeConsole(rt.console, text);
    awaitKey(rt, KEY_PROMPT);
  }
  rt.errors.terminating = true;
  finishRun(rt);
}

}  // namespace tilekml
