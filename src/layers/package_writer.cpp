#include "layers/package_writer.h"

#include <unistd.h>

#include <cerrno>
#include <memory>
#include <system_error>

#include "errors/write_all.h"
#include "layers/new_file.h"
#include "layers/zip_writer.h"

namespace tilekml::layers {
namespace {

Refusal writeFailure(const std::string& shown) {
  int error = errno != 0 ? errno : ENOSPC;
  return Refusal{shown + ": cannot write the file: " + std::error_code(error, std::generic_category()).message(),
                 error};
}

// Passes every call on to the container's sink, after asking whether the
// writing is to stop, and counts the entries.
class ControlledSink final : public EntrySink {
 public:
  ControlledSink(EntrySink& inner, const WriteControl& control, std::string shown)
      : inner_(inner), control_(control), shown_(std::move(shown)) {}

  Result<> begin(const EntryHeader& header) override {
    if (Result<> go = check(); !go.ok()) return go;
    ++entries_;
    return inner_.begin(header);
  }
  Result<> write(std::string_view bytes) override {
    if (Result<> go = check(); !go.ok()) return go;
    return inner_.write(bytes);
  }
  Result<> end() override { return inner_.end(); }

  std::int64_t entries() const { return entries_; }
  Result<> check() {
    if (control_.stopRequested && control_.stopRequested()) return Refusal{shown_ + ": stopped", STOPPED};
    return DONE;
  }

 private:
  EntrySink& inner_;
  const WriteControl& control_;
  std::string shown_;
  std::int64_t entries_ = 0;
};

// The single entry of a one-file package, straight into the file.
class FileSink final : public EntrySink {
 public:
  FileSink(int fd, std::string shown) : fd_(fd), shown_(std::move(shown)) {}
  Result<> begin(const EntryHeader&) override {
    if (begun_) return Refusal{shown_ + ": a single document cannot hold a second entry", EINVAL};
    begun_ = true;
    return DONE;
  }
  Result<> write(std::string_view bytes) override {
    errno = 0;
    if (!writeAll(fd_, bytes)) return writeFailure(shown_);
    return DONE;
  }
  Result<> end() override { return DONE; }

 private:
  int fd_;
  std::string shown_;
  bool begun_ = false;
};

// Each entry a file of the directory.
class DirectorySink final : public EntrySink {
 public:
  explicit DirectorySink(NewDirectory& directory) : directory_(directory) {}
  Result<> begin(const EntryHeader& header) override {
    Result<Descriptor> file = directory_.createFile(header.name);
    if (!file.ok()) return file.refusal();
    file_ = std::move(file.value());
    shown_ = header.name;
    return DONE;
  }
  Result<> write(std::string_view bytes) override {
    errno = 0;
    if (!writeAll(file_.get(), bytes)) return writeFailure(shown_);
    return DONE;
  }
  Result<> end() override {
    if (file_.close() != 0) return writeFailure(shown_);
    return DONE;
  }

 private:
  NewDirectory& directory_;
  Descriptor file_;
  std::string shown_;
};

Result<> writeEntries(const OutputPackage& package, ControlledSink& sink, const std::string& path) {
  if (Result<> written = package.write(sink); !written.ok()) return written;
  if (sink.entries() == 0) return Refusal{path + ": the output holds nothing", EINVAL};
  return sink.check();
}

Result<> writeFile(const std::string& path, const OutputPackage& package, const WriteControl& control) {
  Result<NewFile> file = NewFile::create(path);
  if (!file.ok()) return file.refusal();
  FileSink inner(file.value().descriptor(), path);
  ControlledSink sink(inner, control, path);
  if (Result<> written = writeEntries(package, sink, path); !written.ok()) return written;
  return file.value().place();
}

Result<> writeArchive(const std::string& path, const OutputPackage& package, const WriteControl& control) {
  Result<NewFile> file = NewFile::create(path);
  if (!file.ok()) return file.refusal();
  Result<std::unique_ptr<ZipWriter>> archive = ZipWriter::open(file.value().descriptor(), path);
  if (!archive.ok()) return archive.refusal();
  ControlledSink sink(*archive.value(), control, path);
  if (Result<> written = writeEntries(package, sink, path); !written.ok()) return written;
  if (Result<> finished = archive.value()->finish(); !finished.ok()) return finished;
  return file.value().place();
}

Result<> writeDirectory(const std::string& path, const OutputPackage& package, const WriteControl& control) {
  Result<NewDirectory> directory = NewDirectory::create(path);
  if (!directory.ok()) return directory.refusal();
  DirectorySink inner(directory.value());
  ControlledSink sink(inner, control, path);
  if (Result<> written = writeEntries(package, sink, path); !written.ok()) return written;
  return directory.value().place();
}

}  // namespace

Result<> writePackage(const std::string& path, const OutputPackage& package, const WriteControl& control) {
  switch (package.kind->container) {
    case Container::SINGLE_FILE:
      return writeFile(path, package, control);
    case Container::ZIP_ARCHIVE:
      return writeArchive(path, package, control);
    case Container::DIRECTORY:
      return writeDirectory(path, package, control);
  }
  return Refusal{path + ": unknown container", EINVAL};
}

}  // namespace tilekml::layers
