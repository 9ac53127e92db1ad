// tilekml: lists the 15-arc-second map tiles around a centre point and
// writes a KML document of ground overlays for them.
#include <cstdio>
#include <cstring>
#include <string>

#include "console/terminal.h"
#include "overlay/overlay_run.h"
#include "overlay/tile_server.h"
#include "run/run_frame.h"

namespace {

constexpr const char* USAGE =
    "usage: tilekml [--help | --version]\n"
    "\n"
    "Asks for a centre latitude and longitude (decimal degrees such as 35.675,\n"
    "or degrees_minutes_seconds such as 35_40_30) and a file name, lists every\n"
    "15-arc-second tile around the centre and writes FileName.kml.\n"
    "\n"
    "Settings (environment variables):\n"
    "  TILEKML_TILE_SERVER       scheme and host[:port] of the tile server\n"
    "                            (default https://cyberjapandata.gsi.go.jp)\n"
    "  TILEKML_CONSOLE_ENCODING  console encoding, any iconv name; CP932 passes\n"
    "                            the raw bytes (default: the locale's codeset)\n"
    "  XDG_CONFIG_HOME           per-user store of the error log and settings\n"
    "  XDG_CONFIG_DIRS           machine-wide store of settings\n"
    "\n"
    "Exit status: 0 after a complete run, 1 after an error or an interruption,\n"
    "2 for a bad argument or setting.\n";

}  // namespace

int main(int argc, char** argv) {
  using namespace tilekml;
  if (argc > 1) {
    if (argc == 2 && std::strcmp(argv[1], "--help") == 0) {
      std::fputs(USAGE, stdout);
      return 0;
    }
    if (argc == 2 && std::strcmp(argv[1], "--version") == 0) {
      std::printf("tilekml %s\n", TILEKML_VERSION);
      return 0;
    }
    std::fprintf(stderr, "tilekml: unexpected argument '%s' (try --help)\n", argv[1]);
    return EXIT_BAD_ARGUMENTS;
  }

  std::string error;
  auto tileServerBase = tileServerBaseFromEnvironment(error);
  if (!tileServerBase) {
    std::fprintf(stderr, "tilekml: %s\n", error.c_str());
    return EXIT_BAD_ARGUMENTS;
  }

  Runtime rt;
  rt.store = storeRootsFromEnvironment();
  auto terminal = openProcessTerminal(rt.run.interruptPending, error);
  if (!terminal) {
    std::fprintf(stderr, "tilekml: %s\n", error.c_str());
    return EXIT_AFTER_FAILURE;
  }
  return startRun(rt, *terminal, argv[0], [&](Runtime& run) { runOverlayGenerator(run, *tileServerBase); });
}
