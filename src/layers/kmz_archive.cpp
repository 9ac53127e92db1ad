#include "layers/kmz_archive.h"

#include <zip.h>

#include <memory>
#include <string>

namespace tilekml::layers {
namespace {

struct SourceFree {
  void operator()(zip_source_t* source) const { zip_source_free(source); }
};
using Source = std::unique_ptr<zip_source_t, SourceFree>;

Refusal zipFailure(std::string_view step, zip_error_t* error) {
  return Refusal{"cannot build the KMZ archive (" + std::string(step) + "): " + zip_error_strerror(error)};
}

// The bytes an archive left in its (kept) buffer source after zip_close.
Result<std::string> sourceBytes(zip_source_t* source) {
  zip_stat_t stat;
  zip_stat_init(&stat);
  if (zip_source_stat(source, &stat) < 0 || !(stat.valid & ZIP_STAT_SIZE)) {
    return zipFailure("size", zip_source_error(source));
  }
  std::string bytes(stat.size, '\0');
  if (zip_source_open(source) < 0) return zipFailure("reopen", zip_source_error(source));
  zip_int64_t read = zip_source_read(source, bytes.data(), stat.size);
  zip_source_close(source);
  if (read < 0 || static_cast<zip_uint64_t>(read) != stat.size) {
    return zipFailure("read back", zip_source_error(source));
  }
  return bytes;
}

}  // namespace

Result<std::string> kmzArchive(std::string_view kml, std::time_t modified) {
  zip_error_t error;
  zip_error_init(&error);
  // The archive is written into this buffer source. An opened archive owns
  // it, so it takes an extra reference to outlive zip_close.
  Source buffer(zip_source_buffer_create(nullptr, 0, 0, &error));
  if (!buffer) {
    Refusal refusal = zipFailure("buffer", &error);
    zip_error_fini(&error);
    return refusal;
  }
  zip_t* archive = zip_open_from_source(buffer.get(), ZIP_TRUNCATE, &error);
  if (archive == nullptr) {
    Refusal refusal = zipFailure("open", &error);
    zip_error_fini(&error);
    return refusal;
  }
  zip_error_fini(&error);
  zip_source_keep(buffer.get());

  // The document's bytes are read only during zip_close, while `kml` lives.
  zip_source_t* document = zip_source_buffer(archive, kml.data(), kml.size(), 0);
  zip_int64_t index = document == nullptr
                          ? -1
                          : zip_file_add(archive, std::string(KMZ_DOCUMENT_NAME).c_str(), document, ZIP_FL_ENC_UTF_8);
  if (index < 0) {
    if (document != nullptr) zip_source_free(document);
    Refusal refusal = zipFailure("add doc.kml", zip_get_error(archive));
    zip_discard(archive);
    return refusal;
  }
  // The fastest deflate level: the repetitive document still shrinks about
  // thirtyfold, in a third of the default level's time.
  if (zip_set_file_compression(archive, static_cast<zip_uint64_t>(index), ZIP_CM_DEFLATE, 1) < 0 ||
      zip_file_set_mtime(archive, static_cast<zip_uint64_t>(index), modified, 0) < 0) {
    Refusal refusal = zipFailure("deflate", zip_get_error(archive));
    zip_discard(archive);
    return refusal;
  }
  if (zip_close(archive) < 0) {
    Refusal refusal = zipFailure("write", zip_get_error(archive));
    zip_discard(archive);
    return refusal;
  }
  return sourceBytes(buffer.get());
}

}  // namespace tilekml::layers
