#include "files/channel_name.h"

#include "errors/error_codes.h"
#include "files/dcb.h"
#include "files/file_names.h"

namespace tilekml {
namespace {

Refusal refused(std::string_view name, std::string_view reason, ErrorCode code) {
  std::string message(name);
  message += ": ";
  message += reason;
  return Refusal{message, code};
}

}  // namespace

std::optional<std::uint16_t> readRecordOption(std::string_view option) {
  if (option.empty() || option.size() > 4) return std::nullopt;
  unsigned value = 0;
  for (char c : option) {
    if (c < '0' || c > '9') return std::nullopt;
    value = value * 10 + static_cast<unsigned>(c - '0');
  }
  if (value < 1 || value > MAX_RECORD_LENGTH) return std::nullopt;
  return static_cast<std::uint16_t>(value);
}

Result<std::string> checkChannelName(const ChannelTable& table, std::string_view name,
                                     std::optional<std::string_view> recordOption) {
  if (name.size() > MAX_NAME_LENGTH) {
    return refused(name, "the name is longer than " + std::to_string(MAX_NAME_LENGTH) + " bytes", ERR_BAD_FILE_NAME);
  }
  if (name.empty()) return refused(name, "the name is empty", ERR_BAD_FILE_NAME);
  // The tool opens no devices: the keyboard, screen, printers and serial
  // ports are refused as file names.
  if (isDeviceName(name)) return refused(name, "a device name is no file name", ERR_BAD_FILE_NAME);
  // There are no drive letters here: a name that passes is used as it is.
  if (!hasAcceptableDrivePrefix(name)) {
    return refused(name, "the text before the colon is no drive letter", ERR_INVALID_ARGUMENT);
  }
  if (recordOption && !readRecordOption(*recordOption)) {
    return refused(name,
                   "the record length in parentheses is not a number from 1 to " + std::to_string(MAX_RECORD_LENGTH),
                   ERR_INVALID_ARGUMENT);
  }
  if (hasWildcard(name)) return refused(name, "a file name may not hold \"?\" or \"*\"", ERR_BAD_FILE_NAME);
  // A NUL would cut the name short, so the file opened would be another.
  if (name.find('\0') != std::string_view::npos) {
    return refused(name, "a file name may not hold a NUL byte", ERR_BAD_FILE_NAME);
  }
  // Every rule above counts and looks at the tool's own bytes; the file
  // system gets the name in its own encoding, or no file at all.
  std::string systemName;
  if (!fileSystemName(table, name, systemName)) {
    return refused(name, "the file system's encoding cannot hold the name", ERR_BAD_FILE_NAME);
  }
  return systemName;
}

Result<> checkFullPath(const ChannelTable& table, const NamedEntry& where, std::string_view name) {
  if (toolBytesPath(table, where.fullPath).size() > MAX_FULL_PATH) {
    return refused(name, "its full path is longer than " + std::to_string(MAX_FULL_PATH) + " bytes", ERR_BAD_FILE_NAME);
  }
  return DONE;
}

}  // namespace tilekml
