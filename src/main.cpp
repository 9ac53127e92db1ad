// tilekml: lists the 15-arc-second map tiles around a centre point and
// writes a KML document of ground overlays for them, or a document of GSI's
// live tiles of the same area; asked in a dialogue or given on the command
// line.
#include <cstdio>
#include <string>
#include <vector>

#include "cli/command_line.h"
#include "cli/run_preparation.h"
#include "cli/usage.h"
#include "console/terminal.h"
#include "console/terminal_encoding.h"
#include "overlay/output_check.h"
#include "overlay/overlay_run.h"
#include "overlay/tile_server.h"
#include "run/run_frame.h"

namespace {

using namespace tilekml;

int refuseArguments(const std::string& program, const std::string& message) {
  std::fprintf(stderr, "%s: %s (try --help)\n", program.c_str(), message.c_str());
  return EXIT_BAD_ARGUMENTS;
}

int refuseSetting(const std::string& program, const std::string& message) {
  std::fprintf(stderr, "%s: %s\n", program.c_str(), message.c_str());
  return EXIT_BAD_ARGUMENTS;
}

ConsoleUse consoleUseOf(const CommandLine& line) {
  if (line.action != Action::Answers) return ConsoleUse::Dialogue;
  return line.quiet ? ConsoleUse::Silent : ConsoleUse::OutputOnly;
}

}  // namespace

int main(int argc, char** argv) {
  reserveStandardStreams();
  const std::string program = programNameFrom(argc > 0 ? argv[0] : "tilekml");
  UsageError usage;
  std::optional<CommandLine> line =
      parseCommandLine(std::vector<std::string>(argv + (argc > 0 ? 1 : 0), argv + argc), usage);
  if (!line) return refuseArguments(program, usage.message);
  if (line->action == Action::Help) {
    std::fwrite(USAGE_TEXT.data(), 1, USAGE_TEXT.size(), stdout);
    return EXIT_AFTER_END;
  }
  if (line->action == Action::Version) {
    std::printf("tilekml %s\n", TILEKML_VERSION);
    return EXIT_AFTER_END;
  }

  std::string error;
  std::optional<std::string> tileServer = tileServerFromEnvironment(error);
  if (!tileServer) return refuseSetting(program, error);
  const std::string encoding = consoleEncodingName();
  if (!isUsableConsoleEncoding(encoding, error)) {
    return refuseSetting(program, "unknown console encoding '" + encoding + "' (" + CONSOLE_ENCODING_VARIABLE +
                                      " or the locale): " + error);
  }
  std::optional<RunRequest> request = prepareRunRequest(*line, encoding, *tileServer, error);
  if (!request) return refuseArguments(program, error);

  Runtime rt;
  rt.store = storeRootsFromEnvironment();
  if (request->answers) rt.run.frontend = Frontend::CommandLine;
  std::unique_ptr<Terminal> terminal = openProcessTerminal(rt.run.interruptPending, error, consoleUseOf(*line));
  if (!terminal) {
    std::fprintf(stderr, "%s: %s\n", program.c_str(), error.c_str());
    return EXIT_AFTER_FAILURE;
  }
  // A run given its answers makes nothing when it could not write its output.
  prepareFileNames(rt);
  if (Result<> checked = checkOutputBeforeRun(*request, rt.channels); !checked.ok()) {
    terminal->writeDiagnostic(program + ": " + checked.refusal().message);
    return EXIT_AFTER_FAILURE;
  }
  return startRun(rt, *terminal, argc > 0 ? argv[0] : "tilekml",
                  [&](Runtime& run) { runOverlayGenerator(run, *request); });
}
