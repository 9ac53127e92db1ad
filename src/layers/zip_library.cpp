#include "layers/zip_library.h"

#include <dlfcn.h>

namespace tilekml::layers {
namespace {

struct Loaded {
  ZipLibrary functions;
  std::string error;
  bool ok = false;
};

Loaded load() {
  Loaded loaded;
  // The library's own name (its soname), found when the tool was built.
  void* handle = ::dlopen(TILEKML_LIBZIP_FILE, RTLD_NOW | RTLD_LOCAL);
  if (handle == nullptr) {
    loaded.error = "cannot load " + std::string(TILEKML_LIBZIP_FILE) + ": " + ::dlerror();
    return loaded;
  }
#define TILEKML_ZIP_RESOLVE(name)                                                      \
  loaded.functions.name = reinterpret_cast<decltype(&::name)>(::dlsym(handle, #name)); \
  if (loaded.functions.name == nullptr) {                                              \
    loaded.error = std::string(TILEKML_LIBZIP_FILE) + " has no " #name;                \
    return loaded;                                                                     \
  }
  TILEKML_ZIP_FUNCTIONS(TILEKML_ZIP_RESOLVE)
#undef TILEKML_ZIP_RESOLVE
  loaded.ok = true;
  return loaded;
}

}  // namespace

const ZipLibrary* zipLibrary(std::string& error) {
  static const Loaded loaded = load();
  if (!loaded.ok) {
    error = loaded.error;
    return nullptr;
  }
  return &loaded.functions;
}

}  // namespace tilekml::layers
