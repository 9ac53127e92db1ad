#include "errors/message_catalogue.h"

#include <dlfcn.h>
#include <climits>
#include <new>
#include <optional>
#include <string>
#include <type_traits>
#include <vector>

#include "errors/catalogue_entry.h"

namespace tilekml {
namespace {

static_assert(std::is_same_v<decltype(&tilekmlCatalogueMessage), CatalogueEntry>);

constexpr std::string_view CONFIGURATION_KEY = "Software\\Tarnwell\\Q-RUN V6.3\\ENV";
constexpr std::string_view CATALOGUE_DIRECTORY_VALUE = "QRUN";

// The directory's length plus this allowance (the file name, its NUL and
// one spare) may not pass PATH_LIMIT.
constexpr std::size_t FILE_NAME_ALLOWANCE = 14;
constexpr std::size_t PATH_LIMIT = 261;

// The catalogue setting of the first store that holds one: the machine-wide
// store decides before the user's.
std::optional<StoredValue> catalogueSetting(const StoreRoots& roots) {
  for (const std::string* root : {&roots.machineRoot, &roots.userRoot}) {
    if (root->empty()) continue;
    std::vector<StoredValue> values = readValues(*root, CONFIGURATION_KEY);
    if (const StoredValue* value = findValue(values, CATALOGUE_DIRECTORY_VALUE)) return *value;
  }
  return std::nullopt;
}

// The library's file, or empty when the setting does not name one. The
// directory must end with "/": the file name is appended as it is, and a
// bare name would send dlopen searching the library path.
std::string cataloguePath(const StoredValue& setting) {
  const std::string& directory = setting.text;
  if (setting.type != ValueType::TEXT || directory.empty() || directory.back() != '/' ||
      directory.find('\0') != std::string::npos || directory.size() + FILE_NAME_ALLOWANCE > PATH_LIMIT) {
    return {};
  }
  return directory + CATALOGUE_FILE_NAME;
}

}  // namespace

bool lookupMessage(const StoreRoots& roots, ErrorCode code, char* buffer, std::size_t size) {
  if (buffer == nullptr || size == 0) return false;
  std::string path;
  try {
    std::optional<StoredValue> setting = catalogueSetting(roots);
    if (setting) path = cataloguePath(*setting);
  } catch (const std::bad_alloc&) {
    return false;
  }
  if (path.empty()) return false;

  // Loaded for this one lookup and released right after it.
  void* library = ::dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
  if (library == nullptr) return false;
  bool found = false;
  if (void* symbol = ::dlsym(library, CATALOGUE_ENTRY_NAME); symbol != nullptr) {
    auto entry = reinterpret_cast<CatalogueEntry>(symbol);
    auto room = static_cast<unsigned>(size > UINT_MAX ? UINT_MAX : size);
    found = entry(library, code, buffer, room) != 0;
    // Whatever the plug-in wrote, the text ends inside the buffer.
    buffer[room - 1] = '\0';
  }
  ::dlclose(library);
  return found;
}

}  // namespace tilekml
