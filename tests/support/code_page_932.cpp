#include "support/code_page_932.h"

#include <iconv.h>

#include <stdexcept>

namespace tilekml::testing {

namespace {

const iconv_t NO_CONVERSION = reinterpret_cast<iconv_t>(-1);

bool converts(const char* to, const char* from) {
  const iconv_t cd = ::iconv_open(to, from);
  if (cd == NO_CONVERSION) return false;
  ::iconv_close(cd);
  return true;
}

}  // namespace

bool iconvHasCp932() {
  static const bool has = converts("CP932", "UTF-8") && converts("UTF-8", "CP932");
  return has;
}

std::string cp932(const std::string& utf8) {
  iconv_t cd = ::iconv_open("CP932", "UTF-8");
  if (cd == NO_CONVERSION) throw std::runtime_error("no CP932 in iconv");
  std::string in = utf8;
  std::string out(in.size() * 2 + 1, '\0');
  char* inAt = in.data();
  char* outAt = out.data();
  std::size_t inLeft = in.size();
  std::size_t outLeft = out.size();
  std::size_t rc = ::iconv(cd, &inAt, &inLeft, &outAt, &outLeft);
  ::iconv_close(cd);
  if (rc == static_cast<std::size_t>(-1)) throw std::runtime_error("not in CP932: " + utf8);
  out.resize(out.size() - outLeft);
  return out;
}

}  // namespace tilekml::testing
