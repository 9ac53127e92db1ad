// The value store: small files of named, typed values below a per-user and
// a machine-wide root, standing in for a registry.
#pragma once

#include <string>

namespace tilekml {

struct StoreRoots {
  std::string userRoot;     // $XDG_CONFIG_HOME, default ~/.config
  std::string machineRoot;  // first entry of $XDG_CONFIG_DIRS, default /etc/xdg
};

// The roots as the environment names them.
StoreRoots storeRootsFromEnvironment();

}  // namespace tilekml
