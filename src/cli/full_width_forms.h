// The full-width characters a Japanese input method types in a number:
// the command line reads them as the ASCII characters they stand for.
#pragma once

#include <string>
#include <string_view>

namespace tilekml {

// `text` (code page 932) with full-width digits, point, plus, minus (also
// the minus sign U+2212, which code page 932 stores as the same character)
// and low line replaced by their ASCII forms; every other character as it
// is.
std::string withAsciiForms(std::string_view text);

}  // namespace tilekml
