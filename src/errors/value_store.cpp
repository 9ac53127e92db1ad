#include "errors/value_store.h"

#include <cstdlib>

#include "errors/store_file.h"
#include "errors/store_lock.h"

namespace tilekml {
namespace {

std::string decodeField(std::string_view escaped) {
  // Decoding never lengthens a field.
  std::string bytes(escaped.size(), '\0');
  bytes.resize(unescapeField(escaped, bytes.data(), bytes.size()));
  return bytes;
}

StoredValue decodeLine(const StoreLine& fields) {
  StoredValue value;
  value.name = decodeField(fields.name);
  if (fields.type == TEXT_TYPE) {
    value.type = ValueType::TEXT;
    value.text = decodeField(fields.value);
    if (!value.text.empty() && value.text.back() == '\0') value.text.pop_back();
  } else {
    value.type = ValueType::U32;
    parseU32(fields.value, value.number);
  }
  return value;
}

void setValue(std::vector<StoredValue>& values, const StoredValue& value) {
  for (StoredValue& held : values) {
    if (held.name == value.name) {
      held = value;
      return;
    }
  }
  values.push_back(value);
}

}  // namespace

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

StoredValue textValue(std::string_view name, std::string_view text) {
  StoredValue value;
  value.name = std::string(name);
  value.type = ValueType::TEXT;
  value.text = std::string(text);
  return value;
}

StoredValue numberValue(std::string_view name, std::uint32_t number) {
  StoredValue value;
  value.name = std::string(name);
  value.type = ValueType::U32;
  value.number = number;
  return value;
}

std::string keyDirectory(std::string_view root, std::string_view keyPath) {
  while (root.size() > 1 && root.back() == '/') root.remove_suffix(1);
  if (root.empty()) return {};
  std::string directory(root);
  for (;;) {
    std::size_t end = keyPath.find('\\');
    std::string_view part = keyPath.substr(0, end);
    if (part.empty() || part.front() == '.' || part.find('/') != std::string_view::npos ||
        part.find('\0') != std::string_view::npos) {
      return {};
    }
    if (directory.back() != '/') directory += '/';
    directory += part;
    if (end == std::string_view::npos) break;
    keyPath.remove_prefix(end + 1);
  }
  if (directory.size() + STORE_NAME_ROOM > STORE_PATH_MAX) return {};
  return directory;
}

std::vector<StoredValue> readValues(std::string_view root, std::string_view keyPath) {
  std::string directory = keyDirectory(root, keyPath);
  if (directory.empty()) return {};
  std::string path = directory + "/" + std::string(STORE_FILE_NAME);
  std::string file(STORE_FILE_MAX, '\0');
  long length = readStoreFile(path.c_str(), file.data(), file.size());
  if (length < 0) return {};
  file.resize(static_cast<std::size_t>(length));
  std::vector<StoredValue> values;
  bool intact = forEachStoreLine(
      file, [&values](std::string_view, const StoreLine& fields) { setValue(values, decodeLine(fields)); });
  if (!intact) return {};
  return values;
}

const StoredValue* findValue(const std::vector<StoredValue>& values, std::string_view name) {
  for (const StoredValue& value : values) {
    if (value.name == name) return &value;
  }
  return nullptr;
}

bool writeValues(std::string_view root, std::string_view keyPath, const std::vector<StoredValue>& values) {
  std::string directory = keyDirectory(root, keyPath);
  if (directory.empty()) return false;
  std::string levels = directory;
  if (!makeDirectories(levels.data())) return false;
  // From the read to the rename, no other writer of the key comes between.
  StoreKeyLock lock(directory.c_str(), WRITER_LOCK_WAIT_MS);
  std::vector<StoredValue> merged = readValues(root, keyPath);
  for (const StoredValue& value : values) setValue(merged, value);

  std::string file;
  StringSink sink{file};
  putHeader(sink);
  for (const StoredValue& value : merged) {
    if (value.type == ValueType::TEXT) {
      putTextLine(sink, value.name, value.text);
    } else {
      putNumberLine(sink, value.name, value.number);
    }
  }
  // A file this long would read back as damaged.
  if (file.size() > STORE_FILE_MAX) return false;
  return replaceStoreFile(directory.c_str(), file.data(), file.size());
}

}  // namespace tilekml
