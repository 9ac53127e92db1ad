// Runs the built tilekml binary in a directory with piped input and a
// controlled environment, and collects what it left behind.
#pragma once

#include <map>
#include <string>

namespace tilekml::testing {

struct BinaryResult {
  std::string out;  // standard output bytes
  std::string err;  // standard error bytes
  int status = -1;  // exit status, or 128 + signal number
};

struct BinaryRun {
  std::string input;                         // fed to standard input
  std::string directory;                     // working directory
  std::map<std::string, std::string> env;    // added to a minimal environment
  std::string arguments;                     // one argument, when not empty
};

BinaryResult runBinary(const BinaryRun& run);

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

// A run's environment with its own store roots below `dir` and the raw
// code page 932 console.
std::map<std::string, std::string> isolatedEnvironment(const TempDir& dir);

}  // namespace tilekml::testing
