// A KMZ read back through libzip, a reader independent of the tool's
// writer: its entries in the archive's order, each with its bytes.
#pragma once

#include <string>
#include <vector>

namespace tilekml::testing {

struct KmzEntry {
  std::string name;
  bool stored = false;  // kept as it is, not deflated
  std::string bytes;
};

// The entries, or none with `error` filled when the archive does not open
// or fails libzip's consistency check.
std::vector<KmzEntry> readKmz(const std::string& path, std::string& error);

}  // namespace tilekml::testing
