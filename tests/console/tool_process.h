// Runs the built tool, or a piece of the runtime in a child process, in a
// fresh temporary directory with temporary XDG roots: once with piped
// standard input and output, once on a pseudo-terminal.
#pragma once

#include <sys/types.h>
#include <termios.h>

#include <chrono>
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "support/binary_run.h"
#include "support/code_page_932.h"
#include "support/process_state.h"
#include "support/screen.h"

namespace tilekml::testing {

using Environment = std::vector<std::pair<std::string, std::string>>;

// A UTF-8 console, and the key prompt as it shows there.
inline const Environment UTF8_CONSOLE = {{"TILEKML_CONSOLE_ENCODING", "UTF-8"}};
inline const std::string KEY_PROMPT_SHOWN = "任意のキーを押してください";

struct PipedResult {
  std::string output;
  std::string errors;
  int status = -1;
};

// The tool with `input` on standard input; `environment` is added to (and
// overrides) the test's own environment.
PipedResult runPiped(const std::string& input, const Environment& environment);

// A child on the slave side of a pseudo-terminal of 24 rows of `columns`
// cells. The test keeps a slave descriptor of its own, so that the
// terminal's modes can be read after the child has left.
class PtySession {
 public:
  // The built tool.
  PtySession(const Environment& environment, Screen::Encoding encoding, int columns = 80);
  // A function run in the child, whose result is its exit status.
  PtySession(const std::function<int()>& child, const Environment& environment, Screen::Encoding encoding,
             int columns = 80);
  ~PtySession();

  void type(const std::string& bytes);
  // Reads the child's output into the screen until `done` holds or the
  // time is up.
  bool waitUntil(const std::function<bool(const Screen&)>& done, std::chrono::milliseconds limit = EVENT_TIMEOUT);
  bool waitForText(const std::string& text) {
    return waitUntil([&](const Screen& s) { return s.shows(text); });
  }
  // Until the child sleeps in its wait for a key: everything before that
  // has been read, so a key typed now is the next key it takes.
  bool waitUntilReadingKeys();
  // The child's exit status (-1 when it does not end in time).
  int waitForExit(std::chrono::milliseconds limit = EVENT_TIMEOUT);
  void signal(int number);
  // The terminal becomes `columns` wide, which tells the child (SIGWINCH);
  // the screen takes what came before at the old width.
  void resize(int columns);

  struct termios modes() const;
  const struct termios& modesAtStart() const { return modesAtStart_; }
  const Screen& screen() const { return screen_; }
  // The directory the child runs in.
  const std::string& directory() const { return scratch_.path(); }

 private:
  void start(const std::function<void()>& inChild, const Environment& environment, int columns);
  void drain();

  testing::TempDir scratch_;
  int master_ = -1;
  int slave_ = -1;
  pid_t pid_ = -1;
  int exitNotice_ = -1;  // a pidfd: readable once the child has ended
  int status_ = -1;
  struct termios modesAtStart_ {};
  Screen screen_;
};

// Waits for the key prompt and then for the key wait itself, and types
// `key`. The key wait drops every key typed before it began, also one typed
// the instant its prompt appeared, so the prompt alone is not enough.
bool pressKeyAtTheKeyPrompt(PtySession& tool, const std::string& key);

// The terminal modes the tool must leave as it found them.
bool sameModes(const struct termios& a, const struct termios& b);

}  // namespace tilekml::testing
