// An answer given as a command-line argument, read exactly as the same text
// typed at the dialogue's prompt would be.
#pragma once

#include <string>
#include <string_view>

#include "values/result.h"

namespace tilekml {

class TextConverter;

// The answer's code page 932 bytes as the input statement would store them.
// `argument` is in the console's encoding and `toCodePage932` converts from
// it. Refused when the dialogue would not take the text as it stands: a
// character code page 932 cannot hold, a control character, more than 255
// bytes, a malformed quoted answer, or a comma or colon outside double
// quotes (the dialogue would ask again). The refusal follows the answer's
// name ("holds a control character").
Result<std::string> readArgumentAnswer(std::string_view argument, TextConverter& toCodePage932);

}  // namespace tilekml
