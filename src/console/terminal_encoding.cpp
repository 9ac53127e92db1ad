#include "console/terminal_encoding.h"

#include <langinfo.h>

#include <strings.h>
#include <cerrno>
#include <clocale>
#include <cstdlib>

#include "values/code_page_932.h"

namespace tilekml {
namespace {

const iconv_t NO_CONVERSION = reinterpret_cast<iconv_t>(-1);

bool sameName(std::string_view a, std::string_view b) {
  return a.size() == b.size() && ::strncasecmp(a.data(), b.data(), a.size()) == 0;
}

bool isUtf8(std::string_view encoding) { return sameName(encoding, "UTF-8") || sameName(encoding, "UTF8"); }

bool isAsciiOnly(std::string_view codeset) {
  return codeset.empty() || sameName(codeset, "ANSI_X3.4-1968") || sameName(codeset, "ASCII") ||
         sameName(codeset, "US-ASCII");
}

// Bytes of the first character of a refused sequence, so that one refused
// character is skipped (and counted) as one.
std::size_t refusedLength(const char* in, std::size_t left, bool fromUtf8, bool fromCodePage932) {
  auto first = static_cast<std::uint8_t>(in[0]);
  if (fromCodePage932) return isLeadByte(first) && left >= 2 ? 2 : 1;
  if (!fromUtf8) return 1;
  std::size_t size = first >= 0xF0 ? 4 : first >= 0xE0 ? 3 : first >= 0xC0 ? 2 : 1;
  std::size_t n = 1;
  while (n < size && n < left && (static_cast<std::uint8_t>(in[n]) & 0xC0) == 0x80) ++n;
  return n;
}

}  // namespace

std::string localeEncodingName() {
  // The locale is consulted for its codeset only; the run itself keeps the
  // "C" locale, so nothing else (number text above all) depends on it.
  const char* current = std::setlocale(LC_ALL, nullptr);
  std::string previous = current != nullptr ? current : "C";
  std::string codeset;
  if (std::setlocale(LC_ALL, "") != nullptr) codeset = ::nl_langinfo(CODESET);
  std::setlocale(LC_ALL, previous.c_str());
  return isAsciiOnly(codeset) ? "UTF-8" : codeset;
}

std::string consoleEncodingName() {
  const char* chosen = std::getenv(CONSOLE_ENCODING_VARIABLE);
  if (chosen != nullptr && *chosen != '\0') return chosen;
  return localeEncodingName();
}

bool isCodePage932(std::string_view encoding) { return sameName(encoding, CODE_PAGE_932); }

Result<> checkConsoleEncoding(const std::string& encoding) {
  TextConverter out;
  TextConverter in;
  std::string error;
  if (!out.open(std::string(CODE_PAGE_932), encoding, error) || !in.open(encoding, std::string(CODE_PAGE_932), error)) {
    return Refusal{error};
  }
  return DONE;
}

TextConverter::~TextConverter() {
  if (cd_ != NO_CONVERSION) ::iconv_close(cd_);
}

bool TextConverter::open(const std::string& from, const std::string& to, std::string& error) {
  if (isCodePage932(from) && isCodePage932(to)) return true;
  cd_ = ::iconv_open(to.c_str(), from.c_str());
  if (cd_ == NO_CONVERSION) {
    error = "no conversion from " + from + " to " + to;
    return false;
  }
  fromUtf8_ = isUtf8(from);
  fromCodePage932_ = isCodePage932(from);
  return true;
}

TextConverter::Result TextConverter::convert(std::string_view bytes, bool replaceRefused) {
  Result result;
  if (cd_ == NO_CONVERSION) {
    result.bytes = bytes;
    return result;
  }
  pending_.append(bytes);
  char* in = pending_.data();
  std::size_t inLeft = pending_.size();
  char buffer[512];
  while (inLeft > 0) {
    char* out = buffer;
    std::size_t outLeft = sizeof buffer;
    std::size_t rc = ::iconv(cd_, &in, &inLeft, &out, &outLeft);
    // Taken before anything else can change it (the append may allocate).
    const int error = rc == static_cast<std::size_t>(-1) ? errno : 0;
    result.bytes.append(buffer, static_cast<std::size_t>(out - buffer));
    if (error == 0 || error == E2BIG) continue;
    if (error == EINVAL) break;  // a character begun: the rest comes later
    std::size_t skip = refusedLength(in, inLeft, fromUtf8_, fromCodePage932_);
    if (replaceRefused) result.bytes.append(skip, '?');
    ++result.refused;
    in += skip;
    inLeft -= skip;
  }
  pending_.erase(0, static_cast<std::size_t>(in - pending_.data()));
  return result;
}

std::string TextConverter::shiftToInitialState() {
  std::string bytes;
  if (cd_ == NO_CONVERSION) return bytes;
  char buffer[16];
  char* out = buffer;
  std::size_t outLeft = sizeof buffer;
  if (::iconv(cd_, nullptr, nullptr, &out, &outLeft) != static_cast<std::size_t>(-1)) {
    bytes.assign(buffer, static_cast<std::size_t>(out - buffer));
  }
  return bytes;
}

int TextConverter::reset() {
  int dropped = pending_.empty() ? 0 : 1;
  pending_.clear();
  if (cd_ != NO_CONVERSION) ::iconv(cd_, nullptr, nullptr, nullptr, nullptr);
  return dropped;
}

}  // namespace tilekml
