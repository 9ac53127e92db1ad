// Runs of the tool that fetch their tiles from a loopback tile server the
// test starts: the environment that points the tool at it, a private cache
// and shortened waits, and the tiles of the default area as worked out by
// hand.
#pragma once

#include <string>
#include <vector>

#include "layers/hand_derived_tiles.h"
#include "support/binary_run.h"
#include "support/loopback_tile_server.h"

namespace tilekml::testing {

// Every wait of the fetcher a hundredth as long: a stalled tile is given up
// within seconds.
inline constexpr const char* TEST_FETCH_TIME_SCALE = "0.01";

// The run's environment: the server, the cache below the run's directory
// (~/.cache there), a UTF-8 console for readable lines.
inline std::map<std::string, std::string> fetchingEnvironment(const TempDir& dir, const LoopbackTileServer& server) {
  auto env = isolatedEnvironment(dir);
  env["TILEKML_TILE_SERVER"] = server.origin();
  env["TILEKML_FETCH_TIME_SCALE"] = TEST_FETCH_TIME_SCALE;
  env["TILEKML_CONSOLE_ENCODING"] = "UTF-8";
  return env;
}

inline BinaryResult runFetching(const TempDir& dir, const LoopbackTileServer& server,
                                std::vector<std::string> arguments) {
  BinaryRun run{"", dir.path(), fetchingEnvironment(dir, server), std::move(arguments)};
  run.inputClosed = true;
  return runBinary(run);
}

// "/xyz/std/14/14548/6449.png"
inline std::string tilePathOf(const std::string& layer, int z, std::int64_t x, std::int64_t y,
                              const std::string& extension) {
  return "/xyz/" + layer + "/" + std::to_string(z) + "/" + std::to_string(x) + "/" + std::to_string(y) + "." +
         extension;
}

// The tiles of the default area (35_40_30, 139_45_0) at the given levels,
// from the hand-derived ranges, as server paths in the order x, then y.
inline std::vector<std::string> defaultAreaTiles(const std::string& layer, const std::string& extension, int firstZoom,
                                                 int lastZoom) {
  std::vector<std::string> paths;
  for (const layers::HandLevel& level : layers::HAND_DERIVED_TILES[0].levels) {
    if (level.zoom < firstZoom || level.zoom > lastZoom) continue;
    for (std::int64_t x = level.xFirst; x <= level.xLast; ++x) {
      for (std::int64_t y = level.yFirst; y <= level.yLast; ++y) {
        paths.push_back(tilePathOf(layer, level.zoom, x, y, extension));
      }
    }
  }
  return paths;
}

}  // namespace tilekml::testing
