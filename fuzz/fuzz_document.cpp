// The document and the final file for a few arbitrary tiles: any edges
// (NaN, infinities and denormals included) and any addresses, written to
// the work file and copied to the output in a temporary directory. A run
// either fails with a runtime error or leaves exactly the document.
#include <stdlib.h>
#include <unistd.h>

#include <cstdint>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

#include "overlay/final_output.h"
#include "overlay/kml_document.h"
#include "overlay/overlay_run.h"
#include "overlay/tile_table.h"
#include "piped_bytes.h"
#include "run/run_frame.h"
#include "values/string_ops.h"

namespace {

using namespace tilekml;

constexpr std::size_t MAX_TILES = 4;
constexpr std::size_t URL_BYTES = 24;
constexpr std::size_t TILE_BYTES = 2 * sizeof(double) + URL_BYTES;

std::filesystem::path workDirectory;

double doubleAt(const std::uint8_t* bytes) {
  double value;
  std::memcpy(&value, bytes, sizeof value);
  return value;
}

std::string fileBytes(const char* name) {
  std::ifstream in(name, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  char pattern[] = "/tmp/tilekml-fuzz-document-XXXXXX";
  if (mkdtemp(pattern) == nullptr || chdir(pattern) != 0) abort();
  workDirectory = pattern;
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::size_t tiles = std::min(MAX_TILES, size / TILE_BYTES);
  if (tiles == 0) return 0;
  for (const auto& entry : std::filesystem::directory_iterator(workDirectory)) {
    std::filesystem::remove_all(entry.path());
  }
  fuzzing::PipedBytes terminal("");
  Runtime rt;
  rt.store.userRoot = (workDirectory / "store").string();
  int status = startRun(rt, terminal, "tilekml", [&](Runtime& run) {
    registerModule(run, MODULE_NAME);
    TileTable table;
    declareArray(table.urls, {TILE_SLOTS});
    declareArray(table.edges, {TILE_SLOTS, 1});
    for (std::size_t i = 0; i < tiles; ++i) {
      const std::uint8_t* tile = data + i * TILE_BYTES;
      auto slot = static_cast<std::int32_t>(i + 1);
      elementAt(table.edges, {slot, WEST_EDGE}) = doubleAt(tile);
      elementAt(table.edges, {slot, SOUTH_EDGE}) = doubleAt(tile + sizeof(double));
      // Addresses hold their "new/" marker, as every address of the table does.
      std::string url(reinterpret_cast<const char*>(tile + 2 * sizeof(double)), URL_BYTES);
      assignString(elementAt(table.urls, {slot}), "https://tiles.test/new/" + url);
    }
    writeKmlDocument(run, table, static_cast<std::int16_t>(tiles));
    finaliseOutput(run, "out");
  });
  if (rt.console.open || !rt.errors.inProgress || (status != 0 && status != 1)) abort();
  if (status == 0) {
    // The whole document, without the work file's end-of-file byte.
    std::string document = fileBytes("out.kml");
    std::size_t lineEnds = 0;
    for (std::size_t at = document.find("\r\n"); at != std::string::npos; at = document.find("\r\n", at + 2)) {
      ++lineEnds;
    }
    if (std::filesystem::exists(WORK_FILE_NAME) || !document.ends_with("</kml>\r\n") || lineEnds < 4 + 12 * tiles + 2) {
      abort();
    }
  }
  return 0;
}
