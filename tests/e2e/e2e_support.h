// Shared pieces of the end-to-end tests: whole runs of the binary with
// piped answers in a fresh directory.
#pragma once

#include <string>

#include "support/binary_run.h"

namespace tilekml::testing {

// "\r\n任意のキーを押してください"
inline const std::string KEY_PROMPT =
    "\r\n\x94\x43\x88\xd3\x82\xcc\x83\x4c\x81\x5b\x82\xf0\x89\x9f\x82\xb5\x82\xc4\x82\xad"
    "\x82\xbe\x82\xb3\x82\xa2";

// The console bytes of an error report, the key and its line end included.
inline std::string errorReport(int line, int code) {
  return "\r\nTILEKML [" + std::to_string(line) + "\x8d\x73\x5d\x3a\x83\x47\x83\x89\x81\x5b\x5b" +
         std::to_string(code) + "]" + KEY_PROMPT + "\r\n";
}

struct ToolRun {
  BinaryResult result;
  std::string kml;  // the output file, when there is one
};

// Answers the three questions, then one key for a report.
inline BinaryResult answer(const TempDir& dir, const std::string& latitude,
                           const std::string& longitude, const std::string& fileName,
                           std::map<std::string, std::string> extraEnv = {}) {
  auto env = isolatedEnvironment(dir);
  for (auto& [name, value] : extraEnv) env[name] = value;
  return runBinary(BinaryRun{latitude + "\n" + longitude + "\n" + fileName + "\nk\n", dir.path(), env, ""});
}

inline int countLines(const std::string& text) {
  int lines = 0;
  for (std::size_t at = text.find("\r\n"); at != std::string::npos; at = text.find("\r\n", at + 2)) {
    ++lines;
  }
  return lines;
}

}  // namespace tilekml::testing
