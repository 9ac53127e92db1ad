// The whole dialogue on arbitrary piped input, in-process, in a temporary
// directory: every run must end through the end of the run, never crash.
#include <stdlib.h>
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <string>

#include "overlay/overlay_run.h"
#include "run/run_frame.h"

namespace {

using namespace tilekml;

// Piped input: one key at a time, a line end as Enter, the end of the
// bytes as the console going away.
class PipedBytes final : public Terminal {
 public:
  explicit PipedBytes(std::string bytes) : bytes_(std::move(bytes)) {}
  void write(std::string_view) override {}
  void beep() override {}
  bool poll(KeyBuffer&) override { return next_ <= bytes_.size(); }
  bool waitForKey(KeyBuffer& keys) override {
    if (next_ >= bytes_.size()) return false;
    unsigned char byte = static_cast<unsigned char>(bytes_[next_++]);
    keys.push(byte == '\n' ? 13 : byte);
    return true;
  }
  bool interactive() const override { return false; }
  void restore() override {}

 private:
  std::string bytes_;
  std::size_t next_ = 0;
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
  PipedBytes terminal(input);
  Runtime rt;
  rt.store.userRoot = (workDirectory / "store").string();
  RunRequest request;
  request.tileServer = "https://tiles.test";
  int status = startRun(rt, terminal, "tilekml", [&](Runtime& run) { runOverlayGenerator(run, request); });
  // The end of the run closed the console and stopped further raises.
  if (rt.console.open || !rt.errors.inProgress || (status != 0 && status != 1)) abort();
  return 0;
}
