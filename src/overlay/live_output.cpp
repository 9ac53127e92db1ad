#include "overlay/live_output.h"

#include <ctime>
#include <string>

#include "console/console_output.h"
#include "console/terminal_encoding.h"
#include "errors/error_log.h"
#include "errors/error_signal.h"
#include "layers/kmz_archive.h"
#include "layers/level_plan.h"
#include "layers/live_document.h"
#include "layers/new_file.h"
#include "overlay/output_check.h"
#include "overlay/statement_lines.h"
#include "run/run_frame.h"

namespace tilekml {
namespace {

// "ズーム", "枚", "書き出し: "
constexpr std::string_view ZOOM = "\x83\x59\x81\x5b\x83\x80";
constexpr std::string_view TILES = "\x96\x87";
constexpr std::string_view WRITTEN = "\x8f\x91\x82\xab\x8f\x6f\x82\xb5: ";

// The layer table and the plan's messages are UTF-8; the console takes
// code page 932. Every title of the table has its code page 932 form.
std::string codePage932(std::string_view utf8) {
  TextConverter converter;
  std::string error;
  if (!converter.open("UTF-8", std::string(CODE_PAGE_932), error)) return std::string(utf8);
  return converter.convert(utf8, true).bytes;
}

void printConsoleLine(Runtime& rt, std::string_view line) {
  selectConsole(rt.console, 0);
  printString(rt.console, line, Separator::NewLine);
}

// "標準地図 std ズーム 16: 651枚"
std::string levelLine(const layers::TileLayer& layer, const layers::TileRange& level) {
  std::string line = codePage932(layer.title);
  line += " ";
  line += layer.id;
  line += " ";
  line += ZOOM;
  line += " " + std::to_string(level.zoom) + ": " + std::to_string(level.count());
  line += TILES;
  return line;
}

std::string documentBytes(const layers::LivePlan& plan, const layers::LiveRequest& request, std::string_view server,
                          const CentrePoint& centre) {
  std::string kml = layers::liveDocument(plan, server, {centre.latitude, centre.longitude});
  if (!request.kmz) return kml;
  Result<std::string> archive = layers::kmzArchive(kml, std::time(nullptr));
  if (!archive.ok()) signalError(ERR_INTERNAL, LOC_LIVE_ARCHIVE);
  return std::move(archive.value());
}

}  // namespace

std::string_view liveFileExtension(const layers::LiveRequest& request) { return request.kmz ? ".kmz" : ".kml"; }

void writeLiveOutput(Runtime& rt, const layers::LiveRequest& request, std::string_view server,
                     const CentrePoint& centre, const TileWindow& window, const StringValue& fileName) {
  beginStatement(rt, lines::PLAN_LIVE_LAYERS);
  layers::ArcSecondArea area = layers::areaOfClassicWindow(window.south, window.west, window.north, window.east);
  Result<layers::LivePlan> plan = layers::planLayers(area, request.layers, request.zoom);
  if (!plan.ok()) refuseRun(rt, codePage932(plan.refusal().message));

  for (const layers::LayerPlan& layer : plan.value().layers) {
    for (const layers::TileRange& level : layer.levels) {
      beginStatement(rt, lines::LIST_LIVE_LEVEL);
      printConsoleLine(rt, levelLine(*layer.layer, level));
    }
  }

  beginStatement(rt, lines::WRITE_LIVE_DOCUMENT);
  std::string name = fileName + std::string(liveFileExtension(request));
  // The same names as the classic output's channels take.
  std::string onDisk;
  if (refusedFileName(rt.channels, name) || !fileSystemName(rt.channels, name, onDisk)) {
    signalError(ERR_BAD_FILE_NAME, LOC_LIVE_OUTPUT);
  }
  std::string bytes = documentBytes(plan.value(), request, server, centre);
  if (std::optional<layers::OutputError> failed = layers::writeNewFile(onDisk, bytes)) {
    signalError(recordSystemError(rt.store, failed->error), LOC_LIVE_OUTPUT);
  }

  beginStatement(rt, lines::NAME_LIVE_FILE);
  printConsoleLine(rt, std::string(WRITTEN) + name);
  beginStatement(rt, lines::END_PROGRAM);
  endRun(rt, EXIT_AFTER_END);
}

}  // namespace tilekml
