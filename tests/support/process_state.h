// What a child process is doing, for the events that have no notification
// of their own: the system call it sleeps in (from /proc/PID/syscall).
// Tests wait for the tool to block where they need it, instead of guessing
// how long it takes to get there.
#pragma once

#include <sys/types.h>

#include <array>
#include <chrono>
#include <functional>
#include <optional>

namespace tilekml::testing {

// How long a test waits for one event of the tool before it gives up:
// generous for a loaded two-core machine under the sanitizers, yet short
// enough that a hang fails one test instead of stalling the suite.
inline constexpr std::chrono::milliseconds EVENT_TIMEOUT = std::chrono::seconds(60);

struct SystemCall {
  long number = -1;
  std::array<unsigned long, 6> arguments{};
};
using CallMatch = std::function<bool(const SystemCall&)>;

// The system call `pid` sleeps in; nothing while it runs, once it is gone,
// or where the kernel does not show it.
std::optional<SystemCall> sleepingCall(pid_t pid);

// Checks until `pid` sleeps in a call that `matches` accepts. False when the
// time is up or the process has ended first.
bool waitUntilSleepingIn(pid_t pid, const CallMatch& matches, std::chrono::milliseconds limit = EVENT_TIMEOUT);

// poll(2) on `descriptors` descriptors with no time limit: the tool's wait
// for input.
CallMatch waitingForInput(unsigned descriptors);
// write(2) on descriptor `fd`, blocked because nobody reads.
CallMatch writingTo(int fd);

}  // namespace tilekml::testing
