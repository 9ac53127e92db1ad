// New outputs put in place whole or not at all: the bytes go to a temporary
// in the target directory, are synced, and only then get the final name,
// and only if that name is still free. An existing file is never replaced
// and a killed run never leaves a partial output under the name.
#pragma once

#include <string>
#include <string_view>

#include "layers/descriptor.h"
#include "values/result.h"

namespace tilekml::layers {

// How a temporary file is made. An unnamed one (O_TMPFILE) vanishes with
// the process; a hidden named one is the fallback for file systems without
// unnamed files (see left_temporaries.h for how one left by a killed run is
// cleaned up).
enum class TemporaryFile {
  UNNAMED_IF_POSSIBLE,
  HIDDEN_NAME,
};

// Whether `path` (in the file system's encoding) could be created now: a
// name the directory's file system takes, the directory writable, the name
// free. A refusal names the path and carries the errno value.
Result<> checkNewFile(const std::string& path);

// A file being written that has no name yet. Dropped before it is placed,
// it leaves nothing behind.
class NewFile {
 public:
  // Opens the temporary in the directory of `path`, after the checks of
  // checkNewFile; removes what earlier killed runs left there.
  static Result<NewFile> create(const std::string& path, TemporaryFile temporary = TemporaryFile::UNNAMED_IF_POSSIBLE);

  NewFile(NewFile&&) noexcept = default;
  NewFile& operator=(NewFile&&) = delete;
  NewFile(const NewFile&) = delete;
  ~NewFile();

  // Open for reading and writing, positioned at the start.
  int descriptor() const { return file_.get(); }

  // Syncs the file and gives it its name, refusing (EEXIST) when the name
  // has been taken meanwhile; the directory is synced after.
  Result<> place();

 private:
  NewFile(std::string path, std::string name, Descriptor directory, Descriptor file, std::string hidden);

  std::string path_;
  std::string name_;
  Descriptor directory_;
  Descriptor file_;
  std::string hidden_;  // the temporary's name; empty while it is unnamed
  bool placed_ = false;
};

// A directory being filled that has no name yet, for outputs of many files.
class NewDirectory {
 public:
  static Result<NewDirectory> create(const std::string& path);

  NewDirectory(NewDirectory&&) noexcept = default;
  NewDirectory& operator=(NewDirectory&&) = delete;
  NewDirectory(const NewDirectory&) = delete;
  ~NewDirectory();

  // Creates the file `relative` ("a/b/c.kml": its folders are made as
  // needed) inside the directory, open for writing.
  Result<Descriptor> createFile(std::string_view relative);

  // Syncs the directory and renames it to its final name, refusing
  // (EEXIST) when the name has been taken meanwhile.
  Result<> place();

 private:
  NewDirectory(std::string path, std::string name, Descriptor parent, Descriptor directory, Descriptor lock,
               std::string hidden);

  std::string path_;
  std::string name_;
  Descriptor parent_;
  Descriptor directory_;
  Descriptor lock_;
  std::string hidden_;
  bool placed_ = false;
};

// Writes `bytes` as the new file `path` with the mode of an ordinary create
// (0666 less the umask).
Result<> writeNewFile(const std::string& path, std::string_view bytes,
                      TemporaryFile temporary = TemporaryFile::UNNAMED_IF_POSSIBLE);

}  // namespace tilekml::layers
