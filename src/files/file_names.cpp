#include "files/file_names.h"

#include <array>
#include <cstdint>

#include "values/code_page_932.h"

namespace tilekml {
namespace {

constexpr std::array<std::string_view, 11> DEVICE_NAMES = {
    "KYBD:", "SCRN:", "LPT0:", "LPT1:", "LPT2:", "LPT3:", "COM0:", "COM1:", "COM2:", "COM3:", "COM4:"};

constexpr std::array<std::string_view, 8> OPTION_DEVICES = {
    "LPT1:", "LPT2:", "LPT3:", "COM0:", "COM1:", "COM2:", "COM3:", "COM4:"};

constexpr unsigned MAX_DRIVE_NUMBER = 25;  // "A" to "Z"

char foldAscii(char c) { return c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c; }

bool isDigit(char c) { return c >= '0' && c <= '9'; }

bool isLetter(char c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z'); }

}  // namespace

bool sameNameIgnoringCase(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i) {
    if (isLeadByte(static_cast<std::uint8_t>(a[i])) && i + 1 < a.size()) {
      if (a[i] != b[i] || a[i + 1] != b[i + 1]) return false;
      ++i;
      continue;
    }
    if (foldAscii(a[i]) != foldAscii(b[i])) return false;
  }
  return true;
}

bool isDeviceName(std::string_view name) {
  for (std::string_view device : DEVICE_NAMES) {
    if (sameNameIgnoringCase(name, device)) return true;
  }
  return false;
}

bool startsWithOptionDevice(std::string_view name) {
  for (std::string_view device : OPTION_DEVICES) {
    if (name.size() >= device.size() && sameNameIgnoringCase(name.substr(0, device.size()), device)) {
      return true;
    }
  }
  return false;
}

bool hasAcceptableDrivePrefix(std::string_view name) {
  std::size_t colon = name.find(':');
  if (colon == std::string_view::npos) return true;
  std::string_view prefix = name.substr(0, colon);
  if (prefix.empty()) return false;
  if (!isDigit(prefix[0])) return prefix.size() == 1 && isLetter(prefix[0]);
  // A digit followed by something else is no drive number and stays as it is.
  if (prefix.size() == 1 || !isDigit(prefix[1])) return true;
  unsigned number = static_cast<unsigned>(prefix[0] - '0') * 10 + static_cast<unsigned>(prefix[1] - '0');
  return number <= MAX_DRIVE_NUMBER;
}

bool hasWildcard(std::string_view name) { return name.find_first_of("?*") != std::string_view::npos; }

}  // namespace tilekml
