// The run state: one instance for the whole run.
#pragma once

#include <atomic>
#include <cstdint>
#include <string>

namespace tilekml {

// Statements between two console polls, plus one.
inline constexpr std::uint32_t POLL_RELOAD = 10;

inline constexpr int EXIT_AFTER_END = 0;
inline constexpr int EXIT_AFTER_FAILURE = 1;
inline constexpr int EXIT_BAD_ARGUMENTS = 2;

struct RunState {
  std::uint16_t line = 0;
  std::string moduleName;   // registered by the program before its first statement
  std::string programName;  // the executable's name without directory and extension
  std::uint32_t pollCountdown = 0;
  bool interruptEnabled = false;
  std::atomic<bool> interruptPending{false};
  // Only END reports success: every other way out of a run is a failure to
  // the calling script.
  int exitStatus = EXIT_AFTER_FAILURE;
};

}  // namespace tilekml
