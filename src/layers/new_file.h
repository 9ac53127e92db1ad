// A new file put in place whole or not at all: the bytes go to a temporary
// file in the target directory, are synced, and only then get the final
// name, and only if that name is still free. An existing file is never
// replaced and a killed run never leaves a partial file under the name.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace tilekml::layers {

struct OutputError {
  int error = 0;        // the errno value
  std::string message;  // names the file and what went wrong
};

// How the temporary file is made. An unnamed one (O_TMPFILE) vanishes with
// the process; a hidden named one is the fallback for file systems without
// unnamed files and may be left behind by a killed run.
enum class TemporaryFile {
  UNNAMED_IF_POSSIBLE,
  HIDDEN_NAME,
};

// Whether `path` (in the file system's encoding) could be created now: a
// name the directory's file system takes, the directory writable, the name
// free.
std::optional<OutputError> checkNewFile(const std::string& path);

// Writes `bytes` as the new file `path` with the mode of an ordinary
// create (0666 less the umask); refuses with EEXIST when the name is taken,
// both before anything is written and at the moment it is put in place.
std::optional<OutputError> writeNewFile(const std::string& path, std::string_view bytes,
                                        TemporaryFile temporary = TemporaryFile::UNNAMED_IF_POSSIBLE);

}  // namespace tilekml::layers
