#include "console/terminal_keys.h"

#include "console/key_codes.h"

namespace tilekml {
namespace {

constexpr std::uint8_t ESC = 0x1B;
constexpr std::uint8_t DEL = 0x7F;
constexpr std::uint8_t LAST_CONTROL_LETTER = 0x1A;  // Ctrl+Z

// Longer parameter strings belong to nothing this decoder knows.
constexpr std::size_t PARAMETER_LIMIT = 16;

void key(std::vector<DecodedInput>& out, std::uint8_t code) { out.push_back({DecodedInput::Kind::Key, code}); }

// Final byte of ESC [ or ESC O for the cursor keys and Home/End, 0 for none.
std::uint8_t cursorKey(std::uint8_t final) {
  switch (final) {
    case 'A':
      return KEY_UP;
    case 'B':
      return KEY_DOWN;
    case 'C':
      return KEY_RIGHT;
    case 'D':
      return KEY_LEFT;
    case 'H':
      return KEY_HOME;
    case 'F':
      return KEY_END;
    default:
      return 0;
  }
}

// ESC [ n ~
std::uint8_t tildeKey(const std::string& n) {
  if (n == "1" || n == "7") return KEY_HOME;
  if (n == "2") return KEY_INSERT;
  if (n == "3") return KEY_DELETE;
  if (n == "4" || n == "8") return KEY_END;
  if (n == "5") return KEY_PAGE_UP;
  if (n == "6") return KEY_PAGE_DOWN;
  return 0;
}

}  // namespace

void KeyDecoder::ground(std::uint8_t byte, std::vector<DecodedInput>& out) {
  if (byte == ESC) {
    state_ = State::Escape;
  } else if (byte == DEL || byte == KEY_BACKSPACE) {
    key(out, KEY_BACKSPACE);
  } else if (byte == '\r' || byte == '\n') {
    key(out, KEY_ENTER);
  } else if (byte >= 1 && byte <= LAST_CONTROL_LETTER) {
    key(out, byte);
  } else if (byte >= 0x20) {
    out.push_back({DecodedInput::Kind::Text, byte});
  }
  // NUL and 0x1C..0x1F would read as cursor keys: they are dropped.
}

void KeyDecoder::finishCsi(std::uint8_t final, std::vector<DecodedInput>& out) {
  std::uint8_t code = 0;
  if (final == '~') {
    code = tildeKey(parameters_);
  } else if (final == 'H' && parameters_ == "1;2") {
    code = KEY_CLEAR_LINE;
  } else if (parameters_.empty() || parameters_ == "1") {
    code = cursorKey(final);
  }
  if (code != 0) key(out, code);
}

void KeyDecoder::feed(std::uint8_t byte, std::vector<DecodedInput>& out) {
  switch (state_) {
    case State::Ground:
      ground(byte, out);
      return;
    case State::Escape:
      if (byte == '[') {
        state_ = State::Csi;
        parameters_.clear();
      } else if (byte == 'O') {
        state_ = State::Ss3;
      } else {
        // ESC before a byte that starts no sequence (Alt+key, ESC ESC).
        key(out, KEY_ESC);
        state_ = State::Ground;
        ground(byte, out);
      }
      return;
    case State::Csi:
      if (byte == '[' && parameters_.empty()) {
        state_ = State::LinuxFunction;
      } else if (byte >= 0x20 && byte <= 0x3F) {
        parameters_ += static_cast<char>(byte);
        if (parameters_.size() > PARAMETER_LIMIT) parameters_ = "?";
      } else if (byte >= 0x40 && byte <= 0x7E) {
        finishCsi(byte, out);
        state_ = State::Ground;
      } else {
        // Not part of a sequence: the sequence is dropped, the byte is not.
        state_ = State::Ground;
        ground(byte, out);
      }
      return;
    case State::Ss3:
      state_ = State::Ground;
      if (byte == 'M') {
        key(out, KEY_ENTER);
      } else if (std::uint8_t code = cursorKey(byte); code != 0) {
        key(out, code);
      }
      return;
    case State::LinuxFunction:
      state_ = State::Ground;
      return;
  }
}

void KeyDecoder::expire(std::vector<DecodedInput>& out) {
  if (state_ == State::Escape) key(out, KEY_ESC);
  state_ = State::Ground;
}

}  // namespace tilekml
