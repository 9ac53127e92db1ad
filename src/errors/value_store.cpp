#include "errors/value_store.h"

#include <cstdlib>

namespace tilekml {

StoreRoots storeRootsFromEnvironment() {
  StoreRoots roots;
  const char* configHome = std::getenv("XDG_CONFIG_HOME");
  if (configHome != nullptr && *configHome != '\0') {
    roots.userRoot = configHome;
  } else if (const char* home = std::getenv("HOME"); home != nullptr && *home != '\0') {
    roots.userRoot = std::string(home) + "/.config";
  }
  const char* configDirs = std::getenv("XDG_CONFIG_DIRS");
  std::string dirs = (configDirs != nullptr && *configDirs != '\0') ? configDirs : "/etc/xdg";
  roots.machineRoot = dirs.substr(0, dirs.find(':'));
  return roots;
}

}  // namespace tilekml
