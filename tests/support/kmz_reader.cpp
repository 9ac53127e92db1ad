#include "support/kmz_reader.h"

#include <zip.h>

#include <memory>

namespace tilekml::testing {

std::vector<KmzEntry> readKmz(const std::string& path, std::string& error) {
  int code = 0;
  std::unique_ptr<zip_t, decltype(&zip_discard)> archive(zip_open(path.c_str(), ZIP_RDONLY | ZIP_CHECKCONS, &code),
                                                         zip_discard);
  if (!archive) {
    error = path + ": libzip cannot open it (error " + std::to_string(code) + ")";
    return {};
  }
  std::vector<KmzEntry> entries;
  const zip_int64_t count = zip_get_num_entries(archive.get(), 0);
  for (zip_int64_t i = 0; i < count; ++i) {
    zip_stat_t stat;
    const auto index = static_cast<zip_uint64_t>(i);
    if (zip_stat_index(archive.get(), index, 0, &stat) != 0) {
      error = path + ": entry " + std::to_string(i) + " has no header";
      return {};
    }
    KmzEntry entry{stat.name, stat.comp_method == ZIP_CM_STORE, std::string(stat.size, '\0')};
    std::unique_ptr<zip_file_t, decltype(&zip_fclose)> file(zip_fopen_index(archive.get(), index, 0), zip_fclose);
    if (!file || zip_fread(file.get(), entry.bytes.data(), stat.size) != static_cast<zip_int64_t>(stat.size)) {
      error = path + ": entry " + entry.name + " cannot be read";
      return {};
    }
    entries.push_back(std::move(entry));
  }
  return entries;
}

}  // namespace tilekml::testing
