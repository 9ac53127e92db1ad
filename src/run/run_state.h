// The run state: one instance for the whole run.
#pragma once

#include <atomic>
#include <cstdint>
#include <functional>
#include <string>

namespace tilekml {

// Statements between two console polls, plus one.
inline constexpr std::uint32_t POLL_RELOAD = 10;

inline constexpr int EXIT_AFTER_END = 0;
inline constexpr int EXIT_AFTER_FAILURE = 1;
inline constexpr int EXIT_BAD_ARGUMENTS = 2;

// Who the run answers to. The dialogue shows its reports on the console and
// waits for a key; a run given its answers on the command line writes one
// line to standard error instead and never waits.
enum class Frontend : std::uint8_t { Dialogue, CommandLine };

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
  Frontend frontend = Frontend::Dialogue;
  // What the statement of a line is doing, in code page 932 ("while writing
  // tokyo.kml"), for the one-line report; set by the program.
  std::function<std::string(std::uint16_t line)> describeStatement;
};

}  // namespace tilekml
