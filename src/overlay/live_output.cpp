#include "overlay/live_output.h"

#include <ctime>
#include <string>

#include "console/console_output.h"
#include "console/terminal_encoding.h"
#include "errors/error_log.h"
#include "errors/error_signal.h"
#include "layers/level_plan.h"
#include "layers/live_package.h"
#include "layers/package_writer.h"
#include "overlay/output_naming.h"
#include "overlay/statement_lines.h"
#include "run/run_frame.h"
#include "run/runtime_error.h"

namespace tilekml {
namespace {

// "ズーム", "枚", "書き出し: "
constexpr std::string_view ZOOM = "\x83\x59\x81\x5b\x83\x80";
constexpr std::string_view TILES = "\x96\x87";
constexpr std::string_view WRITTEN = "\x8f\x91\x82\xab\x8f\x6f\x82\xb5: ";

// The layer table and the plan's messages are UTF-8; the console takes
// code page 932, which holds every text of the table.
class ConsoleText {
 public:
  ConsoleText() {
    std::string error;
    if (!converter_.open("UTF-8", std::string(CODE_PAGE_932), error)) usable_ = false;
  }
  // The text in code page 932; a text it cannot hold is a fault of the tool.
  std::string operator()(std::string_view utf8) {
    if (!usable_) signalError(ERR_INTERNAL, LOC_LIVE_TEXT);
    TextConverter::Result converted = converter_.convert(utf8, false);
    if (converted.refused > 0 || converter_.holding()) signalError(ERR_INTERNAL, LOC_LIVE_TEXT);
    return std::move(converted.bytes);
  }

 private:
  TextConverter converter_;
  bool usable_ = true;
};

void printConsoleLine(Runtime& rt, std::string_view line) {
  selectConsole(rt.console, 0);
  printString(rt.console, line, Separator::NewLine);
}

// "標準地図 std ズーム 16: 651枚"
std::string levelLine(ConsoleText& text, const layers::TileLayer& layer, const layers::TileRange& level) {
  std::string line = text(layer.title);
  line += " ";
  line += layer.id;
  line += " ";
  line += ZOOM;
  line += " " + std::to_string(level.zoom) + ": " + std::to_string(level.count());
  line += TILES;
  return line;
}

// Asked while the output is written: an interruption, or the console
// closed by a hang-up, a termination or a reader that has gone.
bool runIsToStop(Runtime& rt) { return rt.run.interruptPending.load() || !pollConsole(rt); }

// The end of a run stopped while its output was written: nothing was put
// in place.
[[noreturn]] void endStoppedRun(Runtime& rt) {
  if (rt.run.interruptPending.exchange(false)) interruptRun(rt);
  finishRun(rt);
}

}  // namespace

void writeLiveOutput(Runtime& rt, const layers::LiveRequest& request, std::string_view server,
                     const CentrePoint& centre, const TileWindow& window, const StringValue& fileName) {
  ConsoleText text;
  beginStatement(rt, lines::PLAN_LIVE_LAYERS);
  layers::ArcSecondArea area = layers::areaOfClassicWindow(window.south, window.west, window.north, window.east);
  Result<layers::LivePlan> plan = layers::planLayers(area, request.layers, request.zoom);
  if (!plan.ok()) refuseRun(rt, text(plan.refusal().message));

  for (const layers::LayerPlan& layer : plan.value().layers) {
    for (const layers::TileRange& level : layer.levels) {
      beginStatement(rt, lines::LIST_LIVE_LEVEL);
      printConsoleLine(rt, levelLine(text, *layer.layer, level));
    }
  }

  beginStatement(rt, lines::WRITE_LIVE_DOCUMENT);
  // A reader that has gone ends the run here, as it ends the classic run:
  // before anything is written.
  if (!pollConsole(rt)) finishRun(rt);
  const std::string name = layers::outputFileName(fileName, layers::liveOutputKind(request));
  Result<std::string> onDisk = outputPathOf(rt, name);
  if (!onDisk.ok()) signalError(static_cast<ErrorCode>(onDisk.refusal().error), LOC_LIVE_OUTPUT);
  const layers::OutputPackage package =
      layers::livePackage(plan.value(), request, server, {centre.latitude, centre.longitude}, std::time(nullptr));
  Result<> written = layers::writePackage(onDisk.value(), package, {[&rt] { return runIsToStop(rt); }});
  if (!written.ok()) {
    if (written.refusal().error == layers::STOPPED) endStoppedRun(rt);
    signalError(recordSystemError(rt.store, written.refusal().error), LOC_LIVE_OUTPUT);
  }
  // The output has its name: the run has done what it was asked, and an
  // interruption from now on comes too late to matter.
  rt.run.interruptEnabled = false;
  rt.run.exitStatus = EXIT_AFTER_END;

  beginStatement(rt, lines::NAME_LIVE_FILE);
  printConsoleLine(rt, std::string(WRITTEN) + name);
}

}  // namespace tilekml
