#include "overlay/overlay_run.h"

#include <span>

#include "console/console_output.h"
#include "layers/live_package.h"
#include "overlay/banner.h"
#include "overlay/centre_point.h"
#include "overlay/final_output.h"
#include "overlay/kml_document.h"
#include "overlay/live_output.h"
#include "overlay/output_naming.h"
#include "overlay/statement_activity.h"
#include "overlay/statement_lines.h"
#include "overlay/tile_server.h"
#include "overlay/tile_table.h"
#include "overlay/tile_window.h"
#include "overlay/window_on_globe.h"
#include "run/input_statement.h"
#include "run/run_frame.h"
#include "values/string_ops.h"

namespace tilekml {
namespace {

// "中心　緯度；", "中心　経度；", "FileName ;"
constexpr std::string_view LATITUDE_PROMPT = "\x92\x86\x90\x53\x81\x40\x88\xdc\x93\x78\x81\x47";
constexpr std::string_view LONGITUDE_PROMPT = "\x92\x86\x90\x53\x81\x40\x8c\x6f\x93\x78\x81\x47";
constexpr std::string_view FILE_NAME_PROMPT = "FileName ;";

// The state of one run.
struct OverlayRun {
  const RunRequest* request = nullptr;
  TileTable tiles;
  std::int16_t tileTotal = 0;  // the tile count once the walk is done
  StringValue tileServerBase;
  StringValue configuredServerBase;  // the setting, which SET_TILE_SERVER takes into tileServerBase
  StringValue latitudeText;
  StringValue longitudeText;
  StringValue fileName;
  CentrePoint centre;
  TileWindow window;
};

void ask(Runtime& rt, std::uint16_t line, std::string_view prompt, StringValue& answer) {
  beginStatement(rt, line);
  inputPrompt(rt, prompt, PromptKind::PromptAndMark);
  inputItems(rt, answer);
}

// The answers given on the command line take the place of the banner and
// the three questions, each stored at its question's line.
void takeGivenAnswers(Runtime& rt, OverlayRun& run, const GivenAnswers& answers) {
  beginStatement(rt, lines::ASK_LATITUDE);
  assignString(run.latitudeText, answers.latitude);
  beginStatement(rt, lines::ASK_LONGITUDE);
  assignString(run.longitudeText, answers.longitude);
  beginStatement(rt, lines::ASK_FILE_NAME);
  assignString(run.fileName, answers.fileName);
}

void takeAnswers(Runtime& rt, OverlayRun& run) {
  if (run.request->answers) {
    takeGivenAnswers(rt, run, *run.request->answers);
  } else {
    showBanner(rt);
    ask(rt, lines::ASK_LATITUDE, LATITUDE_PROMPT, run.latitudeText);
    ask(rt, lines::ASK_LONGITUDE, LONGITUDE_PROMPT, run.longitudeText);
    ask(rt, lines::ASK_FILE_NAME, FILE_NAME_PROMPT, run.fileName);
  }
  // From here on a one-line report can name the file being made.
  const layers::OutputKind& kind = run.request->live ? layers::liveOutputKind(*run.request->live) : layers::KML_FILE;
  std::string outputName = layers::outputFileName(run.fileName, kind);
  rt.run.describeStatement = [outputName](std::uint16_t line) { return statementActivity(line, outputName); };
}

// A step of the main sequence: a statement of its own line, or a phase
// (PHASE) that numbers its own statements.
constexpr std::uint16_t PHASE = 0;
struct Step {
  std::uint16_t line;
  void (*run)(Runtime& rt, OverlayRun& run);
};

const Step SETTING_UP[] = {
    {lines::DECLARE_TILE_URLS, [](Runtime&, OverlayRun& run) { declareArray(run.tiles.urls, {TILE_SLOTS}); }},
    {lines::DECLARE_TILE_EDGES,
     [](Runtime&, OverlayRun& run) {
       declareArray(run.tiles.edges, {TILE_SLOTS, 1});
     }},
    {lines::CLEAR_TILE_COUNTS, [](Runtime&, OverlayRun& run) { run.tiles.tileCount = 0; }},
    {lines::CLEAR_TILE_COUNTS, [](Runtime&, OverlayRun& run) { run.tileTotal = 0; }},
    {lines::SET_TILE_SIZE, [](Runtime&, OverlayRun&) { /* TILE_SIZE_DEG is the program's constant */ }},
    {lines::SET_TILE_SERVER,
     [](Runtime&, OverlayRun& run) { assignString(run.tileServerBase, run.configuredServerBase); }},
    {PHASE, takeAnswers},
};

// The centre and the window around it, unless the live layers were given
// an area of their own.
const Step CENTRE[] = {
    {PHASE,
     [](Runtime& rt, OverlayRun& run) { run.centre = readCentrePoint(rt, run.latitudeText, run.longitudeText); }},
    {PHASE, [](Runtime& rt, OverlayRun& run) { run.window = computeTileWindow(rt, run.centre); }},
};

// The classic tiles and their document. The live layers check their area
// themselves, against the tiles they cover.
const Step CLASSIC_OUTPUT[] = {
    {lines::CHECK_WINDOW_ON_GLOBE, [](Runtime&, OverlayRun& run) { refuseWindowOffGlobe(run.window); }},
    {PHASE, [](Runtime& rt, OverlayRun& run) { enumerateTiles(rt, run.window, run.tileServerBase, run.tiles); }},
    {lines::TAKE_TILE_TOTAL, [](Runtime&, OverlayRun& run) { run.tileTotal = run.tiles.tileCount; }},
    {lines::END_TILE_LIST,
     [](Runtime& rt, OverlayRun&) {
       // The empty line closes the list in the dialogue; standard output
       // of a command-line run holds the tile lines alone.
       if (rt.run.frontend == Frontend::CommandLine) return;
       selectConsole(rt.console, 0);
       printString(rt.console, "", Separator::NewLine);
     }},
    {PHASE, [](Runtime& rt, OverlayRun& run) { writeKmlDocument(rt, run.tiles, run.tileTotal); }},
    {PHASE, [](Runtime& rt, OverlayRun& run) { finaliseOutput(rt, run.fileName); }},
};

// The area of the live layers and what names it in the document: the box
// or the route given, or the classic window around the centre.
LiveArea liveAreaOf(const layers::LiveRequest& live, const OverlayRun& run) {
  if (live.route) return {layers::PlanArea::route(live.route), layers::placeOfRoute(live.routeName, live.corridorKm)};
  if (live.box) return {layers::PlanArea::box(*live.box), layers::placeOfBox(*live.box)};
  const TileWindow& window = run.window;
  return {layers::PlanArea::window(layers::areaOfClassicWindow(window.south, window.west, window.north, window.east)),
          layers::placeOfCentre({run.centre.latitude, run.centre.longitude})};
}

void runSteps(Runtime& rt, OverlayRun& run, std::span<const Step> steps) {
  for (const Step& step : steps) {
    if (step.line != PHASE) beginStatement(rt, step.line);
    step.run(rt, run);
  }
}

}  // namespace

void runOverlayGenerator(Runtime& rt, const RunRequest& request) {
  registerModule(rt, MODULE_NAME);
  OverlayRun run;
  run.request = &request;
  run.configuredServerBase = request.tileServer + std::string(TILE_PATH);
  runSteps(rt, run, SETTING_UP);
  if (!request.live || !request.live->areaGiven()) runSteps(rt, run, CENTRE);
  if (request.live) {
    writeLiveOutput(rt, *request.live, request.tileServer, liveAreaOf(*request.live, run), run.fileName);
  } else {
    runSteps(rt, run, CLASSIC_OUTPUT);
  }
  beginStatement(rt, lines::END_PROGRAM);
  endRun(rt, EXIT_AFTER_END);
}

}  // namespace tilekml
