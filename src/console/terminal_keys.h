// Decoding of the bytes a terminal in raw mode sends for its keys: editing
// keys and control keys become the tool's key codes, everything else is
// text in the terminal's encoding (converted elsewhere).
//
// Input sequences understood (xterm, VT220, linux console, rxvt):
//   0x7F, 0x08                      Backspace          -> 8
//   CR, LF                          Enter              -> 13
//   0x01..0x1A otherwise            Ctrl+A..Ctrl+Z     -> 1..26 (Tab is 9)
//   ESC alone (nothing follows in time), or ESC before
//   anything that starts no sequence  Esc              -> 27
//   ESC [ A / B / C / D, ESC O A..D  Up/Down/Right/Left -> 30/31/28/29
//   ESC [ H, ESC [ 1 ~, ESC [ 7 ~, ESC O H   Home      -> 11
//   ESC [ F, ESC [ 4 ~, ESC [ 8 ~, ESC O F   End       -> 21
//   ESC [ 1 ; 2 H                   Shift+Home         -> 12
//   ESC [ 2 ~                       Insert             -> 18
//   ESC [ 3 ~                       Delete             -> 4
//   ESC [ 5 ~, ESC [ 6 ~            Page Up, Page Down -> 19, 20
//   ESC O M                         keypad Enter       -> 13
//   other ESC [ ... final, ESC O x, ESC [ [ x (function keys and the
//   like), NUL and 0x1C..0x1F       nothing
//
// The decoder assumes an encoding in which these bytes mean what they
// mean in ASCII (UTF-8, EUC-JP, code page 932 and the like).
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace tilekml {

struct DecodedInput {
  enum class Kind : std::uint8_t { Key, Text };
  Kind kind;
  std::uint8_t byte;  // a key code, or one byte of text
};

class KeyDecoder {
 public:
  void feed(std::uint8_t byte, std::vector<DecodedInput>& out);

  // Bytes of an escape sequence are held: more may follow.
  bool pending() const { return state_ != State::Ground; }

  // Nothing followed in time: a lone ESC is the Esc key, a sequence cut
  // short is dropped.
  void expire(std::vector<DecodedInput>& out);

 private:
  enum class State : std::uint8_t { Ground, Escape, Csi, Ss3, LinuxFunction };
  void ground(std::uint8_t byte, std::vector<DecodedInput>& out);
  void finishCsi(std::uint8_t final, std::vector<DecodedInput>& out);

  State state_ = State::Ground;
  std::string parameters_;
};

}  // namespace tilekml
