#include "overlay/live_output.h"

#include <cstdlib>
#include <ctime>
#include <string>

#include "console/console_output.h"
#include "console/terminal_encoding.h"
#include "errors/error_log.h"
#include "errors/error_signal.h"
#include "fetch/fetch_progress.h"
#include "fetch/tile_cache.h"
#include "fetch/tile_fetcher.h"
#include "imagery/tile_check.h"
#include "layers/garmin_map.h"
#include "layers/garmin_package.h"
#include "layers/level_plan.h"
#include "layers/live_package.h"
#include "layers/package_writer.h"
#include "layers/plan_fetch.h"
#include "layers/superoverlay.h"
#include "overlay/output_naming.h"
#include "overlay/statement_lines.h"
#include "run/run_frame.h"
#include "run/runtime_error.h"

namespace tilekml {
namespace {

// The layer table, the plan's messages and the live lines are UTF-8; the
// console takes code page 932, which holds every one of them.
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

// "標準地図 std ズーム 16: 651枚", and after a fetch the tiles the server
// did not have: "標準地図 std ズーム 16: 647枚 (無し 4)".
std::string levelLine(const layers::TileLayer& layer, int zoom, std::int64_t tiles, std::int64_t missing = 0) {
  std::string line = std::string(layer.title) + " " + std::string(layer.id) + " ズーム " + std::to_string(zoom) + ": " +
                     std::to_string(tiles) + "枚";
  if (missing > 0) line += " (無し " + std::to_string(missing) + ")";
  return line;
}

// "English english: ズーム 12-16 のうち 11 (提供範囲 5-11)"
std::string clippedLine(const layers::LayerPlan& layer) {
  auto levels = [](layers::LevelRange range) {
    return range.first == range.last ? std::to_string(range.first)
                                     : std::to_string(range.first) + "-" + std::to_string(range.last);
  };
  return std::string(layer.layer->title) + " " + std::string(layer.layer->id) + ": ズーム " + levels(layer.asked) +
         " のうち " + levels(layer.kept) + " (提供範囲 " + levels(layers::nativeLevels(*layer.layer)) + ")";
}

void printPlan(Runtime& rt, ConsoleText& text, const layers::LivePlan& plan) {
  for (const layers::LayerPlan& layer : plan.layers) {
    if (layer.clipped()) {
      beginStatement(rt, lines::LIST_LIVE_LEVEL);
      printConsoleLine(rt, text(clippedLine(layer)));
    }
    for (const layers::TileSet& level : layer.levels) {
      beginStatement(rt, lines::LIST_LIVE_LEVEL);
      printConsoleLine(rt, text(levelLine(*layer.layer, level.zoom, level.count)));
    }
  }
}

// Asked while the output is written or its tiles fetched: an interruption,
// or the console closed by a hang-up, a termination or a reader that has
// gone.
bool runIsToStop(Runtime& rt) { return rt.run.interruptPending.load() || !pollConsole(rt); }

// The end of a run stopped before its output had its name: nothing was put
// in place.
[[noreturn]] void endStoppedRun(Runtime& rt) {
  if (rt.run.interruptPending.exchange(false)) interruptRun(rt);
  finishRun(rt);
}

// The plan's tiles fetched into the cache, or the run's end: a tile that
// cannot be had, or a plan of which the server has nothing, ends it before
// anything is written; what was fetched stays in the cache.
layers::FetchedPlan fetchPlan(Runtime& rt, ConsoleText& text, const layers::LivePlan& plan,
                              const layers::LiveRequest& request, std::string_view server, fetch::TileCache& cache) {
  fetch::FetchOptions options;
  options.server = std::string(server);
  options.version = request.fetch.version;
  options.connections = request.fetch.connections;
  options.refresh = request.fetch.refresh;
  options.timeScale = request.fetch.timeScale;
  options.check = [](std::string_view body, const fetch::TileAddress&) { return imagery::checkTileImage(body); };
  Terminal* terminal = rt.console.terminal;
  options.progress = [&](const fetch::FetchProgress& progress) {
    if (terminal != nullptr) terminal->showProgress(text(fetch::formatProgressLine(progress)));
  };
  options.stopRequested = [&rt] { return runIsToStop(rt); };

  std::vector<fetch::TileAddress> addresses = layers::planAddresses(plan);
  Result<fetch::FetchReport> report = fetch::fetchTiles(addresses, cache, options);
  if (terminal != nullptr) terminal->showProgress("");
  if (!report.ok()) abandonRun(rt, text(report.refusal().message));
  if (report.value().stopped) endStoppedRun(rt);
  layers::FetchedPlan fetched(std::move(addresses), std::move(report.value()));

  const fetch::FetchSummary& summary = fetched.summary();
  if (summary.failed > 0) {
    abandonRun(rt, text(std::to_string(summary.failed) + " of " + std::to_string(summary.total()) +
                        " tiles could not be fetched (" + summary.firstFailure +
                        "); nothing was written, and the tiles fetched are kept for the next run"));
  }
  if (summary.missing == summary.total()) {
    abandonRun(rt, text("the tile server has none of the " + std::to_string(summary.total()) +
                        " tiles of the plan (each answered 404); nothing was written"));
  }
  for (const layers::LayerPlan& layer : plan.layers) {
    for (const layers::TileSet& level : layer.levels) {
      beginStatement(rt, lines::LIST_LIVE_LEVEL);
      const std::int64_t missing = fetched.missingAt(*layer.layer, level.zoom);
      printConsoleLine(rt, text(levelLine(*layer.layer, level.zoom, level.count - missing, missing)));
    }
  }
  beginStatement(rt, lines::LIST_LIVE_LEVEL);
  printConsoleLine(rt, text(fetch::formatSummaryLine(summary)));
  return fetched;
}

layers::PlanUse planUseOf(const layers::LiveRequest& request) {
  if (request.fetches()) return layers::PlanUse::FETCHED_TILES;
  return request.superoverlay ? layers::PlanUse::SUPEROVERLAY : layers::PlanUse::FLAT_DOCUMENT;
}

// The plan: the levels asked for, or the one level of a Garmin map.
Result<layers::LivePlan> planOf(const layers::LiveRequest& request, const layers::PlanArea& area) {
  if (!request.garmin) return layers::planLayers(area, request.layers, request.zoom, planUseOf(request));
  Result<int> level = layers::garminLevel(area, *request.layers.front(), request.zoom, request.garmin->maxImages);
  if (!level.ok()) return level.refusal();
  const layers::ZoomChoice one{layers::ZoomChoice::Kind::RANGE, level.value(), level.value()};
  return layers::planLayers(area, request.layers, one, layers::PlanUse::FETCHED_TILES);
}

// "標準地図 std ズーム 16: 画像 56 枚 (タイル 693 枚)"
void printGarminPlan(Runtime& rt, ConsoleText& text, const layers::LivePlan& plan) {
  const layers::LayerPlan& layer = plan.layers.front();
  const layers::TileSet& level = layer.levels.front();
  beginStatement(rt, lines::LIST_LIVE_LEVEL);
  printConsoleLine(rt,
                   text(std::string(layer.layer->title) + " " + std::string(layer.layer->id) + " ズーム " +
                        std::to_string(level.zoom) + ": 画像 " + std::to_string(layers::garminBlocks(level).size()) +
                        " 枚 (タイル " + std::to_string(level.count) + " 枚)"));
}

fetch::TileCache openCache(Runtime& rt, ConsoleText& text, const layers::LiveRequest& request) {
  Result<fetch::TileCache> cache = fetch::TileCache::open(request.fetch.cacheDirectory);
  if (!cache.ok()) abandonRun(rt, text("the tile cache: " + cache.refusal().message));
  return std::move(cache.value());
}

}  // namespace

void writeLiveOutput(Runtime& rt, const layers::LiveRequest& request, std::string_view server, const LiveArea& area,
                     const StringValue& fileName) {
  ConsoleText text;
  beginStatement(rt, lines::PLAN_LIVE_LAYERS);
  Result<layers::LivePlan> plan = planOf(request, area.area);
  if (!plan.ok()) refuseRun(rt, text(plan.refusal().message));
  if (request.garmin) {
    printGarminPlan(rt, text, plan.value());
  } else {
    printPlan(rt, text, plan.value());
  }

  const layers::OutputKind& kind = layers::outputKindFor(request, plan.value());
  const std::string name = layers::outputFileName(fileName, kind);
  if (&kind == &layers::KML_DIRECTORY) {
    beginStatement(rt, lines::LIST_LIVE_LEVEL);
    printConsoleLine(rt, text("スーパーオーバーレイの文書 " +
                              std::to_string(layers::superoverlayEntries(plan.value(), request.embed)) +
                              " 件: KMZ には多すぎるため、ディレクトリに書き出し: ") +
                             name + "/");
  }
  layers::LiveSources sources;
  sources.plan = &plan.value();
  sources.request = &request;
  sources.server = std::string(server);
  sources.place = area.place;
  sources.modified = std::time(nullptr);

  layers::GarminNotes garminNotes;
  sources.garminNotes = &garminNotes;
  std::optional<fetch::TileCache> cache;
  std::optional<layers::FetchedPlan> fetched;
  if (request.fetches()) {
    beginStatement(rt, lines::FETCH_LIVE_TILES);
    if (!pollConsole(rt)) finishRun(rt);
    cache.emplace(openCache(rt, text, request));
    fetched.emplace(fetchPlan(rt, text, plan.value(), request, server, *cache));
    sources.fetched = &*fetched;
    sources.cache = &*cache;
  }

  beginStatement(rt, lines::WRITE_LIVE_DOCUMENT);
  // A reader that has gone ends the run here, as it ends the classic run:
  // before anything is written.
  if (!pollConsole(rt)) finishRun(rt);
  Result<std::string> onDisk = outputPathOf(rt, name);
  if (!onDisk.ok()) signalError(static_cast<ErrorCode>(onDisk.refusal().error), LOC_LIVE_OUTPUT);
  const layers::OutputPackage package = layers::livePackage(sources);
  Result<> written = layers::writePackage(onDisk.value(), package, {[&rt] { return runIsToStop(rt); }});
  if (!written.ok()) {
    if (written.refusal().error == layers::STOPPED) endStoppedRun(rt);
    signalError(recordSystemError(rt.store, written.refusal().error), LOC_LIVE_OUTPUT);
  }
  // The output has its name: the run has done what it was asked, and an
  // interruption from now on comes too late to matter.
  rt.run.interruptEnabled = false;
  rt.run.exitStatus = EXIT_AFTER_END;
  // The tiles the archive took may now give way to the cache's size cap.
  if (cache) (void)cache->trim(request.fetch.cacheMaxBytes);

  beginStatement(rt, lines::NAME_LIVE_FILE);
  if (request.garmin) {
    for (const std::string& lowered : garminNotes.lowered) printConsoleLine(rt, text(lowered));
    printConsoleLine(rt, text("画像 " + std::to_string(garminNotes.images) + " 枚"));
  }
  printConsoleLine(rt, text("書き出し: ") + name);
}

}  // namespace tilekml
