// Puts a package in place as its kind's container: one file, a zip archive
// of its entries, or a directory of them, always through a temporary that
// gets the final name only once it is whole and only while the name is free.
#pragma once

#include <functional>
#include <string>

#include "layers/output_package.h"

namespace tilekml::layers {

// The error number of a refusal that is the writer's stop, not a failure.
inline constexpr int STOPPED = ECANCELED;

struct WriteControl {
  // Asked between pieces of the writing; true stops it, leaving nothing
  // behind (the refusal's error is STOPPED).
  std::function<bool()> stopRequested;
};

// `path` is in the file system's encoding. A refusal names the path and
// carries the errno value; a package that writes nothing refuses too.
Result<> writePackage(const std::string& path, const OutputPackage& package, const WriteControl& control = {});

}  // namespace tilekml::layers
