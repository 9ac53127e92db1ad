// A console device for in-process runs: scripted keys in, every byte out
// kept, and shown on a code page 932 screen.
#pragma once

#include <deque>
#include <string>

#include "console/terminal.h"
#include "screen.h"

namespace tilekml::test {

class FakeTerminal final : public Terminal {
 public:
  explicit FakeTerminal(bool interactive = false) : interactive_(interactive) {}

  // Keys typed before they are asked for: the next poll takes them in.
  void typeAhead(const std::string& codes) { typedAhead_.append(codes); }
  // Keys handed out one per key wait; when none are left the console is
  // closed.
  void script(const std::string& codes) { keys_.append(codes); }

  void write(std::string_view bytes) override {
    output.append(bytes);
    screen.feed(bytes);
  }
  void beep() override { ++beeps; }
  bool poll(KeyBuffer& keys) override {
    for (char c : typedAhead_) keys.push(static_cast<std::uint8_t>(c));
    typedAhead_.clear();
    return true;
  }
  bool waitForKey(KeyBuffer& keys) override {
    if (keys_.empty()) return false;
    keys.push(static_cast<std::uint8_t>(keys_.front()));
    keys_.erase(0, 1);
    return true;
  }
  bool interactive() const override { return interactive_; }
  void restore() override { restored = true; }

  std::string output;
  Screen screen{Screen::Encoding::Cp932};
  int beeps = 0;
  bool restored = false;

 private:
  bool interactive_;
  std::string typedAhead_;
  std::string keys_;
};

}  // namespace tilekml::test
