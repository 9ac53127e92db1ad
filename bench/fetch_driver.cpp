// Fetches a list of tiles through the fetcher into a fresh cache, as a run
// of the tool would, and removes the cache at the end: the fetch benchmark's
// stand-in for a whole run. Every body is decoded in full before it is kept.
// Usage: fetch_driver SERVER LIST [CONNECTIONS]
//   LIST holds one tile path a line: /xyz/LAYER/Z/X/Y.EXT
// Exits 1 when a tile could not be fetched or was missing.
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "fetch/tile_fetcher.h"
#include "support/tile_image_codec.h"

namespace {

bool parsePath(const std::string& line, tilekml::fetch::TileAddress& tile) {
  char layer[128];
  char extension[8];
  long long x = 0;
  long long y = 0;
  if (std::sscanf(line.c_str(), "/xyz/%127[^/]/%d/%lld/%lld.%7s", layer, &tile.z, &x, &y, extension) != 5) return false;
  tile.layer = layer;
  tile.x = x;
  tile.y = y;
  tile.extension = extension;
  return true;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 3 || argc > 4) {
    std::fprintf(stderr, "usage: %s SERVER LIST [CONNECTIONS]\n", argv[0]);
    return 2;
  }
  std::vector<tilekml::fetch::TileAddress> tiles;
  std::ifstream list(argv[2]);
  for (std::string line; std::getline(list, line);) {
    tilekml::fetch::TileAddress tile;
    if (!parsePath(line, tile)) {
      std::fprintf(stderr, "not a tile path: %s\n", line.c_str());
      return 2;
    }
    tiles.push_back(tile);
  }
  std::string directory = (std::filesystem::temp_directory_path() / "tilekml-fetch-XXXXXX").string();
  if (mkdtemp(directory.data()) == nullptr) return 2;
  int status = 1;
  {
    auto cache = tilekml::fetch::TileCache::open(directory);
    if (!cache.ok()) {
      std::fprintf(stderr, "%s\n", cache.refusal().message.c_str());
    } else {
      tilekml::fetch::FetchOptions options;
      options.server = argv[1];
      options.version = "bench";
      options.connections = argc == 4 ? std::atoi(argv[3]) : tilekml::fetch::DEFAULT_CONNECTIONS;
      options.check = [](std::string_view body, const tilekml::fetch::TileAddress& tile) {
        return tilekml::testing::decodesAs(body, tile.extension);
      };
      auto report = tilekml::fetch::fetchTiles(tiles, cache.value(), options);
      if (!report.ok()) {
        std::fprintf(stderr, "%s\n", report.refusal().message.c_str());
      } else {
        const auto& summary = report.value().summary;
        std::printf("%s\n", tilekml::fetch::formatSummaryLine(summary).c_str());
        if (!summary.firstFailure.empty()) std::fprintf(stderr, "%s\n", summary.firstFailure.c_str());
        status = summary.failed == 0 && summary.missing == 0 ? 0 : 1;
      }
    }
  }
  std::filesystem::remove_all(directory);
  return status;
}
