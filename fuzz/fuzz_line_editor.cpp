// The line editor's buffer rules on arbitrary key codes: no crash, and the
// line stays a whole sequence of characters within its limit.
#include <cstddef>
#include <cstdint>
#include <cstdlib>

#include "console/line_editor.h"

using namespace tilekml;

namespace {

void check(bool condition) {
  if (!condition) std::abort();
}

void checkInvariants(const LineEditState& s) {
  check(s.length >= 0 && s.length <= LINE_LIMIT);
  check(s.cursor >= 0 && s.cursor <= s.length);
  // Walking the characters from the start meets the cursor and ends
  // exactly at the end: no character is cut in two.
  check(isCharacterStart(s, s.cursor));
  check(isCharacterStart(s, s.length));
  // Control codes never enter the line.
  for (int i = 0; i < s.length; i += characterLengthAt(s, i)) {
    check(s.at(i) >= FIRST_CHARACTER_CODE);
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  LineEditState state;
  for (std::size_t i = 0; i < size; ++i) {
    KeyEffect effect = applyKey(state, data[i]);
    checkInvariants(state);
    // Enter ends the line; the next one starts afresh.
    if (effect == KeyEffect::Accept) state = LineEditState{};
  }
  return 0;
}
