// A console device for in-process runs: records what is written (also on a
// code page 932 screen) and hands out scripted key codes.
#pragma once

#include <deque>
#include <string>

#include "console/terminal.h"
#include "support/screen.h"

namespace tilekml::testing {

class FakeTerminal final : public Terminal {
 public:
  explicit FakeTerminal(bool interactive = false) : interactive_(interactive) {}

  std::string output;  // every byte written, in order
  Screen screen{Screen::Encoding::Cp932};
  std::deque<unsigned char> typedAhead;  // already typed: taken in by a poll
  std::deque<unsigned char> keys;        // typed later: one per key wait, then closed
  bool closed = false;                   // the console has gone away
  int polls = 0;
  int beeps = 0;
  int restores = 0;

  void typeAhead(const std::string& codes) { typedAhead.insert(typedAhead.end(), codes.begin(), codes.end()); }
  void script(const std::string& codes) { keys.insert(keys.end(), codes.begin(), codes.end()); }

  void write(std::string_view bytes) override {
    output.append(bytes);
    screen.feed(bytes);
  }
  void beep() override { ++beeps; }
  bool poll(KeyBuffer& buffer) override {
    ++polls;
    while (!closed && !typedAhead.empty()) {
      if (!buffer.push(typedAhead.front())) ++beeps;
      typedAhead.pop_front();
    }
    return !closed;
  }
  bool waitForKey(KeyBuffer& buffer) override {
    if (closed || keys.empty()) return false;
    buffer.push(keys.front());
    keys.pop_front();
    return true;
  }
  bool interactive() const override { return interactive_; }
  void restore() override { ++restores; }

 private:
  bool interactive_;
};

}  // namespace tilekml::testing
