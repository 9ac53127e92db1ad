// The value store: small files of named, typed values below a per-user and
// a machine-wide root, standing in for a registry.
//
// A key path such as "Software\Tarnwell\Q-RUN V6.3\RUNTIME\ERROR" names a
// directory below the root, one level per backslash-separated part
// ("<root>/Software/Tarnwell/Q-RUN V6.3/RUNTIME/ERROR"); the key's values
// live in the file ".values" inside it (format in store_file.h). A part may
// not be empty or start with ".", so no key climbs out of its root or meets
// a values file. Directories are created 0700 and files 0600 when missing.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace tilekml {

struct StoreRoots {
  std::string userRoot;     // $XDG_CONFIG_HOME, default ~/.config
  std::string machineRoot;  // first entry of $XDG_CONFIG_DIRS, default /etc/xdg
};

// The roots as the environment names them.
StoreRoots storeRootsFromEnvironment();

enum class ValueType : std::uint8_t { TEXT, U32 };

struct StoredValue {
  std::string name;
  ValueType type = ValueType::U32;
  std::string text;          // TEXT: the bytes, without the terminating NUL
  std::uint32_t number = 0;  // U32

  // The bytes the store keeps: a text with its terminating NUL, a number
  // as four bytes.
  std::size_t storedLength() const { return type == ValueType::TEXT ? text.size() + 1 : 4; }

  friend bool operator==(const StoredValue&, const StoredValue&) = default;
};

StoredValue textValue(std::string_view name, std::string_view text);
StoredValue numberValue(std::string_view name, std::uint32_t number);

// The directory of a key below `root`; empty when the root is empty or the
// key path is not one the store takes.
std::string keyDirectory(std::string_view root, std::string_view keyPath);

// Every value of the key, in file order; none when the key is missing or
// its file is damaged.
std::vector<StoredValue> readValues(std::string_view root, std::string_view keyPath);

// The value called `name`, or null.
const StoredValue* findValue(const std::vector<StoredValue>& values, std::string_view name);

// Sets `values` in the key, creating it when missing: a value of the same
// name is overwritten in place, a new one goes to the end, and the values
// not named keep what they held. The file is replaced atomically, under the
// key's lock (store_lock.h), so that writers in other processes never drop
// each other's values. False when nothing could be written.
bool writeValues(std::string_view root, std::string_view keyPath, const std::vector<StoredValue>& values);

}  // namespace tilekml
