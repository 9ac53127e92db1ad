// Placeholder: whole numbers only, until the full number text lands.
#include "numeric/number_text.h"

#include <cmath>

#include "errors/error_signal.h"

namespace tilekml {

std::string formatNumber(double x) {
  if (x == 0) return " 0";
  std::string digits = std::to_string(static_cast<long long>(std::fabs(x)));
  return (x < 0 ? "-" : " ") + digits;
}

std::string formatPrintNumber(double x) { return formatNumber(x) + " "; }

std::string formatPrintNumber(Extended x, ArithmeticState& state) {
  ArithmeticState local;
  double d = extendedToDouble(x, local);
  if (local.flags & FLAG_OVERFLOW) signalError(ERR_OVERFLOW, LOC_PRINT_EXPRESSION_RANGE);
  state.flags |= local.flags & ~FLAG_OVERFLOW;
  return formatPrintNumber(d);
}

StringValue longToText(std::int32_t n) { return formatNumber(static_cast<double>(n)); }

}  // namespace tilekml
