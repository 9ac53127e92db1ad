// The encoding of names on the file system, where it is not the tool's own
// code page 932: a name is converted where it is handed to the operating
// system, and a full path back where the tool counts its bytes.
#pragma once

#include <string>
#include <string_view>

namespace tilekml {

class FileNameEncoding {
 public:
  virtual ~FileNameEncoding() = default;

  // The name in the file system's encoding; false when that encoding
  // cannot hold it, so that no other name is ever used in its place.
  virtual bool toFileSystem(std::string_view toolBytes, std::string& out) = 0;

  // A name from the file system as code page 932 bytes; what the code page
  // cannot hold becomes '?', one for each byte.
  virtual std::string toToolBytes(std::string_view fileSystemBytes) = 0;
};

}  // namespace tilekml
