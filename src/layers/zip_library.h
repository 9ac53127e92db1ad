// libzip, loaded the first time a KMZ archive is made. Linked in, it would be
// loaded into every run together with the libraries it needs itself
// (compression and cryptography), about 1.9 MiB of resident memory more for
// a run that makes no archive.
#pragma once

#include <zip.h>

#include <string>

namespace tilekml::layers {

// The functions the archive uses, one a line (the list keeps its own layout).
// clang-format off
#define TILEKML_ZIP_FUNCTIONS(F) \
  F(zip_close) \
  F(zip_discard) \
  F(zip_error_fini) \
  F(zip_error_init) \
  F(zip_error_strerror) \
  F(zip_file_add) \
  F(zip_file_set_mtime) \
  F(zip_get_error) \
  F(zip_open_from_source) \
  F(zip_set_file_compression) \
  F(zip_source_buffer) \
  F(zip_source_buffer_create) \
  F(zip_source_close) \
  F(zip_source_error) \
  F(zip_source_free) \
  F(zip_source_keep) \
  F(zip_source_open) \
  F(zip_source_read) \
  F(zip_source_stat) \
  F(zip_stat_init)
// clang-format on

struct ZipLibrary {
#define TILEKML_ZIP_POINTER(name) decltype(&::name) name = nullptr;
  TILEKML_ZIP_FUNCTIONS(TILEKML_ZIP_POINTER)
#undef TILEKML_ZIP_POINTER
};

// The loaded library, or null with `error` saying why it cannot be loaded.
// It stays loaded for the rest of the process.
const ZipLibrary* zipLibrary(std::string& error);

}  // namespace tilekml::layers
