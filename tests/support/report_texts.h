// The console bytes of the reports, in code page 932, as tests expect them.
#pragma once

#include <string>

namespace tilekml::testing {

// "\r\n任意のキーを押してください"
inline const std::string KEY_PROMPT =
    "\r\n\x94\x43\x88\xd3\x82\xcc\x83\x4c\x81\x5b\x82\xf0\x89\x9f\x82\xb5\x82\xc4\x82\xad"
    "\x82\xbe\x82\xb3\x82\xa2";

// An error report, the key and its line end included:
// "\r\nTILEKML [%u行]:エラー[%d]", the key prompt, "\r\n".
inline std::string errorReport(int line, int code) {
  return "\r\nTILEKML [" + std::to_string(line) + "\x8d\x73\x5d\x3a\x83\x47\x83\x89\x81\x5b\x5b" +
         std::to_string(code) + "]" + KEY_PROMPT + "\r\n";
}

}  // namespace tilekml::testing
