#include "layers/kmz_archive.h"

#include <memory>
#include <string>

#include "layers/zip_library.h"

namespace tilekml::layers {
namespace {

struct SourceFree {
  const ZipLibrary* zip;
  void operator()(zip_source_t* source) const { zip->zip_source_free(source); }
};
using Source = std::unique_ptr<zip_source_t, SourceFree>;

Refusal zipFailure(const ZipLibrary& zip, std::string_view step, zip_error_t* error) {
  return Refusal{"cannot build the KMZ archive (" + std::string(step) + "): " + zip.zip_error_strerror(error)};
}

// The bytes an archive left in its (kept) buffer source after zip_close.
Result<std::string> sourceBytes(const ZipLibrary& zip, zip_source_t* source) {
  zip_stat_t stat;
  zip.zip_stat_init(&stat);
  if (zip.zip_source_stat(source, &stat) < 0 || !(stat.valid & ZIP_STAT_SIZE)) {
    return zipFailure(zip, "size", zip.zip_source_error(source));
  }
  std::string bytes(stat.size, '\0');
  if (zip.zip_source_open(source) < 0) return zipFailure(zip, "reopen", zip.zip_source_error(source));
  zip_int64_t read = zip.zip_source_read(source, bytes.data(), stat.size);
  zip.zip_source_close(source);
  if (read < 0 || static_cast<zip_uint64_t>(read) != stat.size) {
    return zipFailure(zip, "read back", zip.zip_source_error(source));
  }
  return bytes;
}

}  // namespace

Result<std::string> kmzArchive(std::string_view kml, std::time_t modified) {
  std::string unavailable;
  const ZipLibrary* library = zipLibrary(unavailable);
  if (library == nullptr) return Refusal{"cannot build the KMZ archive: " + unavailable};
  const ZipLibrary& zip = *library;
  zip_error_t error;
  zip.zip_error_init(&error);
  // The archive is written into this buffer source. An opened archive owns
  // it, so it takes an extra reference to outlive zip_close.
  Source buffer(zip.zip_source_buffer_create(nullptr, 0, 0, &error), SourceFree{&zip});
  if (!buffer) {
    Refusal refusal = zipFailure(zip, "buffer", &error);
    zip.zip_error_fini(&error);
    return refusal;
  }
  zip_t* archive = zip.zip_open_from_source(buffer.get(), ZIP_TRUNCATE, &error);
  if (archive == nullptr) {
    Refusal refusal = zipFailure(zip, "open", &error);
    zip.zip_error_fini(&error);
    return refusal;
  }
  zip.zip_error_fini(&error);
  zip.zip_source_keep(buffer.get());

  // The document's bytes are read only during zip_close, while `kml` lives.
  zip_source_t* document = zip.zip_source_buffer(archive, kml.data(), kml.size(), 0);
  zip_int64_t index = document == nullptr ? -1
                                          : zip.zip_file_add(archive, std::string(KMZ_DOCUMENT_NAME).c_str(), document,
                                                             ZIP_FL_ENC_UTF_8);
  if (index < 0) {
    if (document != nullptr) zip.zip_source_free(document);
    Refusal refusal = zipFailure(zip, "add doc.kml", zip.zip_get_error(archive));
    zip.zip_discard(archive);
    return refusal;
  }
  // The fastest deflate level: the repetitive document still shrinks about
  // thirtyfold, in a third of the default level's time.
  if (zip.zip_set_file_compression(archive, static_cast<zip_uint64_t>(index), ZIP_CM_DEFLATE, 1) < 0 ||
      zip.zip_file_set_mtime(archive, static_cast<zip_uint64_t>(index), modified, 0) < 0) {
    Refusal refusal = zipFailure(zip, "deflate", zip.zip_get_error(archive));
    zip.zip_discard(archive);
    return refusal;
  }
  if (zip.zip_close(archive) < 0) {
    Refusal refusal = zipFailure(zip, "write", zip.zip_get_error(archive));
    zip.zip_discard(archive);
    return refusal;
  }
  return sourceBytes(zip, buffer.get());
}

std::optional<std::string> kmzUnavailable() {
  std::string unavailable;
  if (zipLibrary(unavailable) != nullptr) return std::nullopt;
  return unavailable;
}

}  // namespace tilekml::layers
