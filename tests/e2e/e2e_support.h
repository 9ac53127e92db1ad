// Shared pieces of the end-to-end tests: whole runs of the binary with
// piped answers in a fresh directory.
#pragma once

#include <string>

#include "support/binary_run.h"
#include "support/report_texts.h"

namespace tilekml::testing {

// Answers the three questions, then one key for a report.
inline BinaryResult answer(const TempDir& dir, const std::string& latitude, const std::string& longitude,
                           const std::string& fileName, std::map<std::string, std::string> extraEnv = {}) {
  auto env = isolatedEnvironment(dir);
  for (auto& [name, value] : extraEnv) env[name] = value;
  return runBinary(BinaryRun{latitude + "\n" + longitude + "\n" + fileName + "\nk\n", dir.path(), env, {}});
}

inline int countLines(const std::string& text) {
  int lines = 0;
  for (std::size_t at = text.find("\r\n"); at != std::string::npos; at = text.find("\r\n", at + 2)) {
    ++lines;
  }
  return lines;
}

}  // namespace tilekml::testing
