// Arguments shown inside a one-line message: whatever bytes a user passed,
// the message stays one line and the terminal shows it as text.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace tilekml {

// A quoted argument shows at most this many characters, then "...".
inline constexpr std::size_t QUOTED_CHARACTERS = 60;

// Every byte a terminal would not show as text (controls, ESC, DEL) written
// as an escape: "\n", "\t", "\r", else "\x1b". Other bytes stay as they are,
// so a Japanese text shows as itself.
std::string escapeUnprintable(std::string_view text);

// `text` in single quotes, escaped, and cut after QUOTED_CHARACTERS
// characters with "..." (characters counted as UTF-8 sequences, so a cut
// never splits one).
std::string quotedArgument(std::string_view text);

}  // namespace tilekml
