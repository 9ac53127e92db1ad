// A console device for in-process runs: records what is written and hands
// out scripted key codes.
#pragma once

#include <deque>
#include <string>

#include "console/terminal.h"

namespace tilekml::testing {

class FakeTerminal final : public Terminal {
 public:
  std::string output;       // every byte written, in order
  std::deque<unsigned char> typedAhead;  // already typed: taken in by a poll
  std::deque<unsigned char> keys;        // typed later: only a wait gets them
  bool closed = false;      // the console has gone away
  int polls = 0;
  int beeps = 0;
  int restores = 0;

  void write(std::string_view bytes) override { output.append(bytes); }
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
  bool interactive() const override { return false; }
  void restore() override { ++restores; }
};

}  // namespace tilekml::testing
