// The console device under the tool: where code page 932 bytes go out and
// key codes come in. The real terminal and piped standard input live in
// terminal.cpp; tests use a fake.
#pragma once

#include <atomic>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

#include "console/key_buffer.h"

namespace tilekml {

class Terminal {
 public:
  virtual ~Terminal() = default;

  // Writes code page 932 bytes, converted to the device's encoding. A lead
  // byte that ends one call and its trail byte that starts the next still
  // form one character.
  virtual void write(std::string_view bytes) = 0;

  // The audible signal for a refused key.
  virtual void beep() = 0;

  // Takes in every pending console event without waiting: key codes go into
  // the buffer (a full buffer drops the key with a beep). Returns false once
  // the console has been closed.
  virtual bool poll(KeyBuffer& keys) = 0;

  // Waits until at least one key code is in the buffer. Returns false when
  // the console is closed meanwhile.
  virtual bool waitForKey(KeyBuffer& keys) = 0;

  // True for a real terminal, where the line editor echoes every change as
  // it happens; false for piped input, where the accepted line is echoed
  // once, so the transcript reads as if it had been typed.
  virtual bool interactive() const = 0;

  // Puts the device back as it was found. Safe to call more than once.
  virtual void restore() = 0;

  // Writes one diagnostic line (code page 932, without its line end) to
  // standard error, converted like the console's output.
  virtual void writeDiagnostic(std::string_view line);
  // Draws the one line of a long step's progress (code page 932) anew on
  // standard error, where that is a terminal and the run is not quiet; an
  // empty line takes it away, so that what follows starts on a clean line.
  virtual void showProgress(std::string_view line) { (void)line; }

  // Code page 932 text as the bytes that show it on standard error, ending
  // in the encoding's initial state; for text prepared ahead of a moment
  // when nothing may be converted (a signal handler).
  virtual std::string diagnosticBytes(std::string_view text);

  // Why standard output stopped taking the console's text (an errno), when
  // it failed for a reason other than its reader having gone or the
  // terminal having hung up, which end a run quietly; 0 while it takes
  // everything. Either way the console is closed from then on.
  virtual int outputFailure() const { return 0; }

  // The width of the screen in cells as last learnt (it is learnt again
  // after the terminal says it changed); 0 when it is not known.
  virtual int columns() { return 0; }
};

// What the process console is used for: the dialogue reads keys from
// standard input; a run with its answers on the command line only writes,
// never reading standard input, and a quiet one writes nothing to standard
// output either.
enum class ConsoleUse : std::uint8_t { Dialogue, OutputOnly, Silent };

// The console of the process: standard input and output. `interruptPending`
// is set (only set) by the interrupt key. Returns null with `error` filled
// when the console cannot be set up.
std::unique_ptr<Terminal> openProcessTerminal(std::atomic<bool>& interruptPending, std::string& error,
                                              ConsoleUse use = ConsoleUse::Dialogue);

// Opens /dev/null on standard input, output and error where the process was
// started without them, so that no file the tool opens later takes their
// place and receives console output. Call it before opening anything.
void reserveStandardStreams();

}  // namespace tilekml
