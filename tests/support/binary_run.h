// Runs the built tilekml binary in a directory with piped input and a
// controlled environment, and collects what it left behind.
#pragma once

#include <chrono>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "support/process_state.h"

namespace tilekml::testing {

struct BinaryResult {
  std::string out;           // standard output bytes
  std::string err;           // standard error bytes
  int status = -1;           // exit status, or 128 + signal number
  long peakResidentKiB = 0;  // the tool's peak resident memory
};

struct BinaryRun {
  std::string input;                                // fed to standard input
  std::string directory;                            // working directory
  std::map<std::string, std::string> env;           // added to a minimal environment
  std::vector<std::string> arguments;               // after the program name
  bool asNobody = false;                            // drop root rights before the tool starts (see nobodyCannotRunIn)
  bool inputClosed = false;                         // start the tool with no standard input at all
  bool errorsToOutput = false;                      // a ChildProcess's standard error joins its output
  bool outputNonBlocking = false;                   // standard output a non-blocking pipe (ChildProcess only)
  bool withoutSpaceReservation = false;             // no file system reserves space (see RESERVATION_UNAVAILABLE)
  std::string outputFile = {};                      // standard output opened on this file instead (runBinary only)
  std::string errorFile = {};                       // a ChildProcess's standard error goes to this file
  std::chrono::milliseconds limit = EVENT_TIMEOUT;  // runBinary kills a run that takes longer
};

// The status of a run `withoutSpaceReservation` that could not be started
// so: that takes a system call filter, which some machines do not allow.
inline constexpr int RESERVATION_UNAVAILABLE = 123;

// Why a run `asNobody` cannot be made with `directory` as its working
// directory, or empty when it can. Such a run starts a copy of the tool in a
// directory of its own below the system's temporary directory (the build
// may lie in a directory only its owner can enter); the user must reach
// that copy and `directory` through every directory above them.
std::string nobodyCannotRunIn(const std::string& directory);

// A run that has not ended after EVENT_TIMEOUT is killed (status 137).
BinaryResult runBinary(const BinaryRun& run);

// The tool started and left running, for tests that stop, signal or starve
// it: standard input is written by the test, standard output read when the
// test wants (a small `pipeSize` makes the tool block on its console).
class ChildProcess {
 public:
  explicit ChildProcess(const BinaryRun& run, int pipeSize = 0);
  ~ChildProcess();
  ChildProcess(const ChildProcess&) = delete;
  ChildProcess& operator=(const ChildProcess&) = delete;

  void send(const std::string& bytes);
  void closeInput();
  // The reader of standard output goes away.
  void closeOutput();
  // Standard output up to its end; after EVENT_TIMEOUT the tool is killed.
  std::string readAll();
  // The read end of standard output, for tests that watch it beside other
  // events.
  int output() const { return output_; }
  void signal(int number);
  int wait();  // exit status, or 128 + signal number
  // The same, or -1 when the tool has not ended within `limit` (it is then
  // killed).
  int waitWithin(std::chrono::milliseconds limit = EVENT_TIMEOUT);
  int pid() const { return pid_; }

 private:
  int pid_ = -1;
  int input_ = -1;
  int output_ = -1;
  int status_ = -1;
};

// A fresh directory below the system's temporary directory, removed with
// its contents when the object goes.
class TempDir {
 public:
  TempDir();
  ~TempDir();
  TempDir(const TempDir&) = delete;
  TempDir& operator=(const TempDir&) = delete;
  const std::string& path() const { return path_; }
  std::string file(const std::string& name) const { return path_ + "/" + name; }

 private:
  std::string path_;
};

std::string readFile(const std::string& path);
void writeFile(const std::string& path, const std::string& bytes);
bool fileExists(const std::string& path);

// Whether a run's peak resident memory means what it says: not in a
// sanitized build, whose shadow memory counts as the tool's.
constexpr bool peakMemoryIsMeasured() {
#if defined(__SANITIZE_ADDRESS__)
  return false;
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
  return false;
#endif
#endif
  return true;
}

// A run's environment with its own store roots below `dir` and the raw
// code page 932 console.
std::map<std::string, std::string> isolatedEnvironment(const TempDir& dir);

// A run of the tool in `dir`, with its own stores there, a UTF-8 console
// for readable lines, and its standard input closed.
BinaryRun utf8RunIn(const TempDir& dir, std::vector<std::string> arguments);

// What a run left in `dir` beside the stores and the cache an isolated
// environment keeps there.
std::set<std::string> leftBesideStores(const TempDir& dir);

}  // namespace tilekml::testing
