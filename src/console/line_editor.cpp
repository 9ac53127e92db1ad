#include "console/line_editor.h"

#include <algorithm>

namespace tilekml {
namespace {

constexpr std::uint8_t BLANK = ' ';

void eraseBytes(LineEditState& s, int at, int count) {
  std::copy(s.line.begin() + at + count, s.line.begin() + s.length, s.line.begin() + at);
  s.length -= count;
}

// Inserts at the cursor and moves the cursor behind; refused when the line
// would pass LINE_LIMIT.
KeyEffect insertCharacter(LineEditState& s, const std::uint8_t* bytes, int size) {
  if (s.length + size > LINE_LIMIT) return KeyEffect::Refused;
  std::copy_backward(s.line.begin() + s.cursor, s.line.begin() + s.length, s.line.begin() + s.length + size);
  std::copy(bytes, bytes + size, s.line.begin() + s.cursor);
  s.length += size;
  s.cursor += size;
  return KeyEffect::Changed;
}

// Replaces the character at the cursor (cursor < length); the length stays,
// so halves left over become blanks.
KeyEffect overwriteCharacter(LineEditState& s, const std::uint8_t* bytes, int size) {
  int old = characterLengthAt(s, s.cursor);
  if (size == 1) {
    s.at(s.cursor) = bytes[0];
    if (old == 2) s.at(s.cursor + 1) = BLANK;
    s.cursor += 1;
    return KeyEffect::Changed;
  }
  if (old == 1) {
    int next = s.cursor + 1;
    if (next == s.length) {
      // Over the last one-byte character there is no following byte to
      // take: the line grows by one byte, within the limit.
      if (s.length + 1 > LINE_LIMIT) return KeyEffect::Refused;
      s.length += 1;
    } else if (characterLengthAt(s, next) == 2) {
      s.at(next + 1) = BLANK;  // the orphaned second half
    }
  }
  s.at(s.cursor) = bytes[0];
  s.at(s.cursor + 1) = bytes[1];
  s.cursor += 2;
  return KeyEffect::Changed;
}

KeyEffect enterCharacterByte(LineEditState& s, std::uint8_t byte) {
  std::uint8_t bytes[2];
  int size = 1;
  if (s.leadHeld) {
    s.leadHeld = false;
    bytes[0] = s.heldLead;
    bytes[1] = byte;
    size = 2;
  } else if (isLeadByte(byte)) {
    s.leadHeld = true;
    s.heldLead = byte;
    return KeyEffect::Nothing;
  } else {
    bytes[0] = byte;
  }
  if (s.mode == EditMode::Overwrite && s.cursor < s.length) return overwriteCharacter(s, bytes, size);
  return insertCharacter(s, bytes, size);
}

}  // namespace

int previousCharacterStart(const LineEditState& state, int index) {
  int start = 0;
  for (int i = 0; i < index; i += characterLengthAt(state, i)) start = i;
  return start;
}

bool isCharacterStart(const LineEditState& state, int index) {
  int i = 0;
  while (i < index) i += characterLengthAt(state, i);
  return i == index;
}

KeyEffect applyKey(LineEditState& s, std::uint8_t code) {
  if (code >= FIRST_CHARACTER_CODE) return enterCharacterByte(s, code);
  switch (code) {
    case KEY_ENTER:
      return KeyEffect::Accept;
    case KEY_INTERRUPT:
      return KeyEffect::Interrupt;
    case KEY_BREAK:
      return KeyEffect::Break;
    case KEY_BACKSPACE: {
      if (s.cursor == 0) return KeyEffect::Nothing;
      int start = previousCharacterStart(s, s.cursor);
      eraseBytes(s, start, s.cursor - start);
      s.cursor = start;
      return KeyEffect::Changed;
    }
    case KEY_DELETE:
      if (s.cursor == s.length) return KeyEffect::Nothing;
      eraseBytes(s, s.cursor, characterLengthAt(s, s.cursor));
      return KeyEffect::Changed;
    case KEY_DELETE_TO_END:
      if (s.cursor == s.length) return KeyEffect::Nothing;
      s.length = s.cursor;
      return KeyEffect::Changed;
    case KEY_HOME:
      s.cursor = 0;
      return KeyEffect::Changed;
    case KEY_END:
      s.cursor = s.length;
      return KeyEffect::Changed;
    case KEY_CLEAR_LINE:
      s.length = 0;
      s.cursor = 0;
      return KeyEffect::Changed;
    case KEY_INSERT:
      s.mode = s.mode == EditMode::Insert ? EditMode::Overwrite : EditMode::Insert;
      return KeyEffect::Changed;
    case KEY_RIGHT:
      if (s.cursor == s.length) return KeyEffect::Nothing;
      s.cursor += characterLengthAt(s, s.cursor);
      return KeyEffect::Changed;
    case KEY_LEFT:
      if (s.cursor == 0) return KeyEffect::Nothing;
      s.cursor = previousCharacterStart(s, s.cursor);
      return KeyEffect::Changed;
    default:
      // Up, Down, Tab, Esc and the other control codes do nothing here.
      return KeyEffect::Nothing;
  }
}

}  // namespace tilekml
