// The dialogue on arbitrary piped input, in-process, in a temporary
// directory: the banner, the questions, the reading of the centre and the
// window. Once the walk over the window's tiles begins the console goes
// away, so a run costs no more than its answers (the walk depends on the
// window alone; the document and the final file have a target of their
// own). Every run must end through the end of the run, never crash.
#include <stdlib.h>
#include <unistd.h>

#include <cstdint>
#include <filesystem>
#include <string>

#include "overlay/overlay_run.h"
#include "overlay/statement_lines.h"
#include "piped_bytes.h"
#include "run/run_frame.h"

namespace {

using namespace tilekml;

// Closes at the first poll once the tile walk has begun.
class DialogueConsole final : public fuzzing::PipedBytes {
 public:
  DialogueConsole(std::string bytes, const RunState& run) : PipedBytes(std::move(bytes)), run_(run) {}
  bool poll(KeyBuffer& keys) override { return run_.line < lines::START_LONGITUDE && PipedBytes::poll(keys); }

 private:
  const RunState& run_;
};

std::filesystem::path workDirectory;

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  char pattern[] = "/tmp/tilekml-fuzz-XXXXXX";
  if (mkdtemp(pattern) == nullptr || chdir(pattern) != 0) abort();
  workDirectory = pattern;
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  std::string input(reinterpret_cast<const char*>(data), size);
  // File names stay inside the work directory.
  for (char& byte : input) {
    if (byte == '/') byte = '_';
  }
  for (const auto& entry : std::filesystem::directory_iterator(workDirectory)) {
    std::filesystem::remove_all(entry.path());
  }
  Runtime rt;
  DialogueConsole terminal(input, rt.run);
  rt.store.userRoot = (workDirectory / "store").string();
  RunRequest request;
  request.tileServer = "https://tiles.test";
  int status = startRun(rt, terminal, "tilekml", [&](Runtime& run) { runOverlayGenerator(run, request); });
  // The end of the run closed the console and stopped further raises.
  if (rt.console.open || !rt.errors.inProgress || (status != 0 && status != 1)) abort();
  return 0;
}
