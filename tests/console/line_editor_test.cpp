#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "console/line_editor.h"

namespace tilekml {
namespace {

// Code page 932 two-byte characters: "あ", "い", "う", and "＝", whose
// trail byte 0x81 is also a lead byte.
const std::string A = "\x82\xa0";
const std::string I = "\x82\xa2";
const std::string U = "\x82\xa4";
const std::string EQ = "\x81\x81";

// A script of key codes: text stands for its bytes, keys for their codes.
struct Script {
  std::vector<std::uint8_t> codes;
  Script& text(const std::string& bytes) {
    for (char b : bytes) codes.push_back(static_cast<std::uint8_t>(b));
    return *this;
  }
  Script& key(std::uint8_t code, int times = 1) {
    for (int i = 0; i < times; ++i) codes.push_back(code);
    return *this;
  }
};

Script typed(const std::string& bytes) { return Script{}.text(bytes); }

struct Edited {
  LineEditState state;
  std::vector<KeyEffect> effects;
};

Edited run(const Script& script) {
  Edited r;
  for (std::uint8_t code : script.codes) r.effects.push_back(applyKey(r.state, code));
  return r;
}

TEST(LineEditor, EditsByTheKeyTable) {
  struct Case {
    const char* name;
    Script script;
    std::string line;
    int cursor;
  };
  const Case cases[] = {
      {"typing appends", typed("35.1"), "35.1", 4},
      {"insert in the middle", typed("ad").key(KEY_LEFT).text("bc"), "abcd", 3},
      {"backspace removes a two-byte character whole", typed("a" + A).key(KEY_BACKSPACE), "a", 1},
      {"backspace at the start does nothing", typed("ab").key(KEY_HOME).key(KEY_BACKSPACE), "ab", 0},
      {"backspace over a trail byte that looks like a lead", typed(EQ + "a").key(KEY_BACKSPACE, 2), "", 0},
      {"delete removes the two-byte character at the cursor",
       typed("a" + A + "b").key(KEY_HOME).key(KEY_RIGHT).key(KEY_DELETE), "ab", 1},
      {"delete at the end does nothing", typed("ab").key(KEY_DELETE), "ab", 2},
      {"left steps over both bytes", typed(A + "b").key(KEY_LEFT, 2), A + "b", 0},
      {"left over a trail byte that looks like a lead", typed("a" + EQ).key(KEY_LEFT), "a" + EQ, 1},
      {"left at the start stays", typed("a").key(KEY_LEFT, 3), "a", 0},
      {"right steps over both bytes", typed(A + "b").key(KEY_HOME).key(KEY_RIGHT), A + "b", 2},
      {"right at the end stays", typed("ab").key(KEY_RIGHT), "ab", 2},
      {"home and end", typed("abcd").key(KEY_HOME), "abcd", 0},
      {"end after home", typed("abcd").key(KEY_HOME).key(KEY_END), "abcd", 4},
      {"ctrl+e deletes to the end", typed("ab" + A + "d").key(KEY_LEFT, 2).key(KEY_DELETE_TO_END), "ab", 2},
      {"shift+home clears the line", typed("abcd").key(KEY_LEFT).key(KEY_CLEAR_LINE), "", 0},
      {"up, down, tab and esc do nothing", typed("ab").key(30).key(31).key(9).key(27).key(0), "ab", 2},
      {"a lead byte waits for its trail across other keys", typed("ab").text("\x82").key(KEY_LEFT).text("\xa0"),
       "a" + A + "b", 3},
      // Overwrite mode.
      {"overwrite one byte over one byte", typed("abc").key(KEY_HOME).key(KEY_INSERT).text("X"), "Xbc", 1},
      {"overwrite one byte over two bytes leaves a blank", typed(A + "b").key(KEY_HOME).key(KEY_INSERT).text("X"),
       "X b", 1},
      {"overwrite two bytes over one byte takes the next byte", typed("abc").key(KEY_HOME).key(KEY_INSERT).text(A),
       A + "c", 2},
      {"overwrite two bytes over one byte blanks an orphaned half",
       typed("a" + I + "b").key(KEY_HOME).key(KEY_INSERT).text(A), A + " b", 2},
      {"overwrite two bytes over two bytes", typed(I + "b").key(KEY_HOME).key(KEY_INSERT).text(U), U + "b", 2},
      {"overwrite two bytes over the last one-byte character grows the line",
       typed("ab").key(KEY_LEFT).key(KEY_INSERT).text(A), "a" + A, 3},
      {"overwrite at the end inserts", typed("ab").key(KEY_INSERT).text("c"), "abc", 3},
      {"insert toggles back", typed("abc").key(KEY_HOME).key(KEY_INSERT, 2).text("X"), "Xabc", 1},
  };
  for (const Case& c : cases) {
    Edited r = run(c.script);
    EXPECT_EQ(std::string(r.state.text()), c.line) << c.name;
    EXPECT_EQ(r.state.cursor, c.cursor) << c.name;
  }
}

TEST(LineEditor, RefusesWhatPassesTheLimit) {
  struct Case {
    const char* name;
    Script script;
    int length;
    KeyEffect last;
  };
  const std::string full254(254, 'x');
  const Case cases[] = {
      {"the 255th byte is accepted", typed(full254 + "y"), 255, KeyEffect::Changed},
      {"the 256th byte is refused", typed(full254 + "yz"), 255, KeyEffect::Refused},
      {"a two-byte character on 254 bytes is refused", typed(full254 + A), 254, KeyEffect::Refused},
      {"inserting in the middle of a full line is refused", typed(full254 + "y").key(KEY_HOME).text("z"), 255,
       KeyEffect::Refused},
      {"overwriting inside a full line is accepted", typed(full254 + "y").key(KEY_HOME).key(KEY_INSERT).text("z"), 255,
       KeyEffect::Changed},
      {"overwrite at the end of a full line is refused", typed(full254 + "y").key(KEY_INSERT).text("z"), 255,
       KeyEffect::Refused},
      {"a two-byte character over the last byte of a full line is refused",
       typed(full254 + "y").key(KEY_LEFT).key(KEY_INSERT).text(A), 255, KeyEffect::Refused},
  };
  for (const Case& c : cases) {
    Edited r = run(c.script);
    EXPECT_EQ(r.state.length, c.length) << c.name;
    EXPECT_EQ(r.effects.back(), c.last) << c.name;
  }
  // A refused key leaves the line as it was.
  Edited refused = run(typed(full254 + "y").key(KEY_LEFT, 3).text("z"));
  EXPECT_EQ(std::string(refused.state.text()), full254 + "y");
  EXPECT_EQ(refused.state.cursor, 252);
}

TEST(LineEditor, EndsAndInterruptsOnItsKeys) {
  LineEditState state;
  EXPECT_EQ(applyKey(state, KEY_ENTER), KeyEffect::Accept);
  EXPECT_EQ(applyKey(state, KEY_INTERRUPT), KeyEffect::Interrupt);
  EXPECT_EQ(applyKey(state, KEY_BREAK), KeyEffect::Break);
  EXPECT_EQ(applyKey(state, 0x82), KeyEffect::Nothing);  // a lead byte alone
  EXPECT_EQ(state.length, 0);
}

}  // namespace
}  // namespace tilekml
