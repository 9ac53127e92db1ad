#include "support/process_state.h"

#include <sys/syscall.h>

#include <algorithm>
#include <fstream>
#include <stdexcept>
#include <string>
#include <thread>

namespace tilekml::testing {
namespace {

// The state letter of /proc/PID/stat: the field after the command name,
// which is in parentheses and may itself hold blanks or parentheses.
char stateOf(pid_t pid) {
  std::ifstream in("/proc/" + std::to_string(pid) + "/stat");
  std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  std::size_t close = text.rfind(')');
  return close == std::string::npos || close + 2 >= text.size() ? 'X' : text[close + 2];
}

bool ended(pid_t pid) {
  char state = stateOf(pid);
  return state == 'Z' || state == 'X';
}

}  // namespace

std::optional<SystemCall> sleepingCall(pid_t pid) {
  // "NR arg1 ... arg6 sp pc" while blocked in a call; "running", or "-1 sp
  // pc" outside of one, otherwise.
  std::ifstream in("/proc/" + std::to_string(pid) + "/syscall");
  std::string first;
  if (!(in >> first) || first == "running" || first == "-1") return std::nullopt;
  SystemCall call;
  try {
    call.number = std::stol(first);
    for (unsigned long& argument : call.arguments) {
      std::string text;
      if (!(in >> text)) return std::nullopt;
      argument = std::stoul(text, nullptr, 16);
    }
  } catch (const std::exception&) {
    return std::nullopt;
  }
  return call;
}

bool waitUntilSleepingIn(pid_t pid, const CallMatch& matches, std::chrono::milliseconds limit) {
  auto end = std::chrono::steady_clock::now() + limit;
  // No notification exists for "entered a system call": look again after a
  // short pause that grows a little, so a busy machine is not kept busier.
  auto pause = std::chrono::microseconds(200);
  for (;;) {
    std::optional<SystemCall> call = sleepingCall(pid);
    if (call && matches(*call)) return true;
    if (ended(pid) || std::chrono::steady_clock::now() >= end) return false;
    std::this_thread::sleep_for(pause);
    pause = std::min(pause * 2, std::chrono::microseconds(20000));
  }
}

CallMatch waitingForInput(unsigned descriptors) {
  return [descriptors](const SystemCall& call) {
    bool withoutLimit = false;
#ifdef SYS_poll
    // The time limit is an int: -1 waits for ever.
    if (call.number == SYS_poll) withoutLimit = static_cast<int>(call.arguments[2]) < 0;
#endif
    // A null time limit waits for ever.
    if (call.number == SYS_ppoll) withoutLimit = call.arguments[2] == 0;
    return withoutLimit && call.arguments[1] == descriptors;
  };
}

CallMatch writingTo(int fd) {
  return [fd](const SystemCall& call) {
    return call.number == SYS_write && call.arguments[0] == static_cast<unsigned long>(fd);
  };
}

}  // namespace tilekml::testing
