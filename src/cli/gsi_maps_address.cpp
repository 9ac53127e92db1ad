#include "cli/gsi_maps_address.h"

#include <strings.h>

#include "cli/centre_answers.h"
#include "cli/quoted_argument.h"

namespace tilekml {
namespace {

bool isDigit(char c) { return c >= '0' && c <= '9'; }

bool sameLetters(std::string_view a, std::string_view b) {
  return a.size() == b.size() && ::strncasecmp(a.data(), b.data(), a.size()) == 0;
}

// An optional minus, digits, and optionally a point with more digits.
bool isPlainDecimal(std::string_view text) {
  std::size_t at = text.starts_with('-') ? 1 : 0;
  std::size_t digits = at;
  while (digits < text.size() && isDigit(text[digits])) ++digits;
  if (digits == at) return false;
  if (digits == text.size()) return true;
  if (text[digits] != '.' || digits + 1 == text.size()) return false;
  for (std::size_t i = digits + 1; i < text.size(); ++i) {
    if (!isDigit(text[i])) return false;
  }
  return true;
}

bool isZoom(std::string_view text) {
  return !text.empty() && text.size() <= 2 && isDigit(text[0]) && isDigit(text.back());
}

// The next "/"-terminated field from `at`; the last field may also end the
// text or meet the optional fields that start with "&".
std::string_view field(std::string_view text, std::size_t& at) {
  std::size_t end = text.find_first_of("/&", at);
  if (end == std::string_view::npos) end = text.size();
  std::string_view result = text.substr(at, end - at);
  at = end < text.size() && text[end] == '/' ? end + 1 : end;
  return result;
}

// The host of "scheme://host/...", when the scheme is http or https; empty
// otherwise.
std::string_view webHost(std::string_view address) {
  std::size_t separator = address.find("://");
  if (separator == std::string_view::npos) return {};
  std::string_view scheme = address.substr(0, separator);
  if (!sameLetters(scheme, "http") && !sameLetters(scheme, "https")) return {};
  std::string_view rest = address.substr(separator + 3);
  return rest.substr(0, rest.find_first_of("/?#"));
}

// Printable ASCII only: a browser gives anything else percent-encoded.
bool isAddressText(std::string_view address) {
  for (char c : address) {
    if (c <= ' ' || c > '~') return false;
  }
  return true;
}

Refusal refuse(std::string_view address, std::string_view why) {
  return Refusal{"the address " + quotedArgument(address) + " " + std::string(why) + "; expected " +
                 std::string(GSI_MAPS_ADDRESS_FORM)};
}

}  // namespace

Result<CentreTexts> centreFromGsiMapsAddress(std::string_view address) {
  if (!isAddressText(address)) {
    return refuse(address, "holds a character no address holds (a blank, a control character or beyond ASCII)");
  }
  std::string_view host = webHost(address);
  if (host.empty()) return refuse(address, "is not an http or https address");
  if (!sameLetters(host, GSI_MAPS_HOST)) {
    return refuse(address, "is not on GSI Maps (" + std::string(GSI_MAPS_HOST) + ")");
  }
  std::size_t hash = address.find('#');
  if (hash == std::string_view::npos) return refuse(address, "has no view (#ZOOM/LATITUDE/LONGITUDE/)");
  std::string_view fragment = address.substr(hash + 1);
  std::size_t at = 0;
  std::string_view zoom = field(fragment, at);
  std::string_view latitude = field(fragment, at);
  std::string_view longitude = field(fragment, at);
  if (!isZoom(zoom) || !isPlainDecimal(latitude) || !isPlainDecimal(longitude)) {
    return refuse(address, "has no view (#ZOOM/LATITUDE/LONGITUDE/) in decimal degrees");
  }
  Result<> onGlobe = checkCentreAnswers({latitude, "its latitude " + std::string(latitude)},
                                        {longitude, "its longitude " + std::string(longitude)});
  if (!onGlobe.ok()) return Refusal{"the address " + quotedArgument(address) + ": " + onGlobe.refusal().message};
  return CentreTexts{std::string(latitude), std::string(longitude)};
}

}  // namespace tilekml
