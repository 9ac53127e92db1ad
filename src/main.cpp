// tilekml: lists the 15-arc-second map tiles around a centre point and
// writes a KML document of ground overlays for them, or a document of GSI's
// live tiles of the same area; asked in a dialogue or given on the command
// line.
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "cli/cache_actions.h"
#include "cli/command_line.h"
#include "cli/quoted_argument.h"
#include "cli/run_preparation.h"
#include "cli/usage.h"
#include "console/terminal.h"
#include "console/terminal_encoding.h"
#include "errors/write_all.h"
#include "layers/layer_list_text.h"
#include "overlay/output_check.h"
#include "overlay/overlay_run.h"
#include "overlay/tile_server.h"
#include "run/run_frame.h"

namespace {

using namespace tilekml;

// One line on standard error, whatever bytes the message quotes.
void printLine(const std::string& program, const std::string& message, std::string_view after = "") {
  std::string line = program + ": " + escapeUnprintable(message) + std::string(after) + "\n";
  writeAll(STDERR_FILENO, line);
}

int refuseArguments(const std::string& program, const Refusal& refusal) {
  printLine(program, refusal.message, " (try --help)");
  return EXIT_BAD_ARGUMENTS;
}

int refuseSetting(const std::string& program, const std::string& message) {
  printLine(program, message);
  return EXIT_BAD_ARGUMENTS;
}

std::string standardOutputFailure(int error) { return std::string("standard output: ") + std::strerror(error); }

// The help or the version text; a standard output that cannot take it ends
// as a failed run does (a reader gone ends it as any tool's output does).
int printText(const std::string& program, std::string_view text) {
  if (writeAll(STDOUT_FILENO, text)) return EXIT_AFTER_END;
  printLine(program, standardOutputFailure(errno != 0 ? errno : EIO));
  return EXIT_AFTER_FAILURE;
}

// UTF-8 text as the console shows it; what the console's encoding cannot
// hold shows as '?'.
std::string inConsoleEncoding(const std::string& utf8, const std::string& encoding) {
  TextConverter converter;
  std::string error;
  if (!converter.open("UTF-8", encoding, error)) return utf8;
  return converter.convert(utf8, true).bytes + converter.shiftToInitialState();
}

ConsoleUse consoleUseOf(const CommandLine& line) {
  if (line.action != Action::Answers) return ConsoleUse::Dialogue;
  return line.quiet ? ConsoleUse::Silent : ConsoleUse::OutputOnly;
}

}  // namespace

int main(int argc, char** argv) {
  reserveStandardStreams();
  const std::string program = programNameFrom(argc > 0 ? argv[0] : "tilekml");
  Result<CommandLine> parsed = parseCommandLine(std::vector<std::string>(argv + (argc > 0 ? 1 : 0), argv + argc));
  if (!parsed.ok()) return refuseArguments(program, parsed.refusal());
  const CommandLine& line = parsed.value();
  if (line.action == Action::Help) return printText(program, usageText());
  if (line.action == Action::Version) return printText(program, "tilekml " TILEKML_VERSION "\n");

  Result<std::string> tileServer = tileServerFromEnvironment();
  if (!tileServer.ok()) return refuseSetting(program, tileServer.refusal().message);
  const std::string encoding = consoleEncodingName();
  if (Result<> usable = checkConsoleEncoding(encoding); !usable.ok()) {
    return refuseSetting(program, "unknown console encoding '" + encoding + "' (" + CONSOLE_ENCODING_VARIABLE +
                                      " or the locale): " + usable.refusal().message);
  }
  if (line.action == Action::ListLayers)
    return printText(program, inConsoleEncoding(layers::layerListText(), encoding));
  if (line.action == Action::CacheInfo || line.action == Action::CacheClear) {
    Result<std::string> done = line.action == Action::CacheInfo ? cacheInfoText() : clearCache();
    if (!done.ok()) {
      printLine(program, done.refusal().message);
      return EXIT_AFTER_FAILURE;
    }
    return printText(program, inConsoleEncoding(done.value(), encoding));
  }
  Result<RunRequest> prepared = prepareRunRequest(line, encoding, tileServer.value(), TILEKML_VERSION);
  if (!prepared.ok()) return refuseArguments(program, prepared.refusal());
  const RunRequest& request = prepared.value();

  Runtime rt;
  rt.store = storeRootsFromEnvironment();
  if (request.answers) rt.run.frontend = Frontend::CommandLine;
  std::string error;
  std::unique_ptr<Terminal> terminal = openProcessTerminal(rt.run.interruptPending, error, consoleUseOf(line));
  if (!terminal) {
    printLine(program, error);
    return EXIT_AFTER_FAILURE;
  }
  // A run given its answers makes nothing when it could not write its output.
  prepareFileNames(rt);
  if (Result<> checked = checkOutputBeforeRun(request, rt.channels); !checked.ok()) {
    terminal->writeDiagnostic(program + ": " + checked.refusal().message);
    return EXIT_AFTER_FAILURE;
  }
  int status =
      startRun(rt, *terminal, argc > 0 ? argv[0] : "tilekml", [&](Runtime& run) { runOverlayGenerator(run, request); });
  // Text the console lost is a run that did not do what it said.
  if (int failed = terminal->outputFailure()) {
    terminal->writeDiagnostic(program + ": " + standardOutputFailure(failed));
    if (status == EXIT_AFTER_END) status = EXIT_AFTER_FAILURE;
  }
  return status;
}
