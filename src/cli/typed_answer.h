// An answer given as a command-line argument, read exactly as the same text
// typed at the dialogue's prompt would be.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace tilekml {

class TextConverter;

// The answer's code page 932 bytes as the input statement would store them.
// `argument` is in the console's encoding and `toCodePage932` converts from
// it. Empty with `error` filled (one line) when the dialogue would not take
// the text as it stands: a character code page 932 cannot hold, a control
// character, more than 255 bytes, a malformed quoted answer, or a comma or
// colon outside double quotes (the dialogue would ask again).
std::optional<std::string> readArgumentAnswer(std::string_view argument, TextConverter& toCodePage932,
                                              std::string& error);

}  // namespace tilekml
