// File names in the locale's encoding. The file system is a platform
// boundary like the console: a name typed on a console that is not code
// page 932 reaches the disk as it was typed, not as the tool's Shift-JIS
// bytes.
#pragma once

#include <memory>
#include <string>
#include <string_view>

#include "console/terminal_encoding.h"
#include "files/file_name_encoding.h"

namespace tilekml {

class LocaleFileNames : public FileNameEncoding {
 public:
  // Where iconv knows no conversion between code page 932 and `encoding`,
  // only ASCII names pass.
  explicit LocaleFileNames(const std::string& encoding);

  // An ASCII name is the same bytes in every locale's encoding and passes
  // untouched; any other is converted whole or refused.
  bool toFileSystem(std::string_view toolBytes, std::string& out) override;
  std::string toToolBytes(std::string_view fileSystemBytes) override;

 private:
  TextConverter toLocale_;
  TextConverter fromLocale_;
  bool converts_ = false;
};

// None (names stay the tool's raw bytes) for a code page 932 console;
// otherwise the names of the locale's encoding, which is looked up only
// then.
std::unique_ptr<FileNameEncoding> fileNameEncodingFor(std::string_view consoleEncoding);

}  // namespace tilekml
