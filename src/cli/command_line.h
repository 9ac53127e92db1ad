// The command line: which front end runs and with what. Parsing only
// sorts the arguments; the answers and option values are checked by the
// readers they belong to.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "values/result.h"

namespace tilekml {

// What the run does: the dialogue, a run with its answers given, or one of
// the actions that write no document.
enum class Action { Dialogue, Answers, Help, Version, ListLayers, CacheInfo, CacheClear };

struct CommandLine {
  Action action = Action::Dialogue;
  // For Action::Answers: the latitude, longitude and file name as given, in
  // the console's encoding; with --at the first two are empty and `address`
  // holds the GSI Maps address.
  std::string latitude;
  std::string longitude;
  std::string fileName;
  std::optional<std::string> address;
  bool quiet = false;
  std::optional<std::string> layers;  // --layer ID[,ID...]
  std::optional<std::string> zoom;    // --zoom Z | A-B
  bool kmz = false;
  // The area instead of a centre: --bbox SOUTH,WEST,NORTH,EAST or --gpx FILE
  // with --corridor KM; the only argument is then the file NAME.
  std::optional<std::string> box;
  std::optional<std::string> route;
  std::optional<std::string> corridor;
  // The outputs that fetch the tiles, and how they fetch.
  bool embed = false;
  bool garmin = false;
  bool superoverlay = false;
  bool refresh = false;
  std::optional<std::string> connections;
  std::optional<std::string> maxImages;
  std::optional<std::string> jpegQuality;
  std::optional<std::string> drawOrder;
};

// Sorts `arguments` (argv without argv[0]). Options may stand anywhere;
// "--" ends them, and an argument that starts with "-" and then a digit or
// a point is a negative number, not an option. A refusal is one line,
// without the program name.
Result<CommandLine> parseCommandLine(const std::vector<std::string>& arguments);

}  // namespace tilekml
