#include "overlay/tile_server.h"

#include <cstdlib>

namespace tilekml {
namespace {

bool isHostChar(char c) {
  return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '-' || c == '.';
}

bool isValidPort(std::string_view port) {
  if (port.empty() || port.size() > 5) return false;
  unsigned value = 0;
  for (char c : port) {
    if (c < '0' || c > '9') return false;
    value = value * 10 + static_cast<unsigned>(c - '0');
  }
  return value >= 1 && value <= 65535;
}

}  // namespace

bool isValidTileServer(std::string_view address) {
  std::string_view rest;
  if (address.starts_with("https://")) {
    rest = address.substr(8);
  } else if (address.starts_with("http://")) {
    rest = address.substr(7);
  } else {
    return false;
  }
  std::size_t colon = rest.find(':');
  std::string_view host = rest.substr(0, colon);
  if (host.empty() || host.front() == '.' || host.front() == '-') return false;
  for (char c : host) {
    if (!isHostChar(c)) return false;
  }
  return colon == std::string_view::npos || isValidPort(rest.substr(colon + 1));
}

Result<std::string> tileServerFromEnvironment() {
  const char* value = std::getenv(std::string(TILE_SERVER_VARIABLE).c_str());
  std::string_view address = value != nullptr ? std::string_view(value) : DEFAULT_TILE_SERVER;
  if (!isValidTileServer(address)) {
    return Refusal{std::string(TILE_SERVER_VARIABLE) + " must be http:// or https:// followed by a host name " +
                   "and an optional :port, nothing else; got \"" + std::string(address) + "\""};
  }
  return std::string(address);
}

}  // namespace tilekml
