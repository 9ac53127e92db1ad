#include "cli/command_line.h"

#include <cctype>
#include <string_view>

#include "cli/quoted_argument.h"

namespace tilekml {
namespace {

bool looksLikeNumber(std::string_view argument) {
  return argument.size() >= 2 && argument[0] == '-' &&
         (std::isdigit(static_cast<unsigned char>(argument[1])) || argument[1] == '.');
}

bool isOption(std::string_view argument) {
  return argument.size() >= 2 && argument[0] == '-' && !looksLikeNumber(argument);
}

// Walks the arguments, taking option values either joined ("--zoom=16")
// or from the next argument ("--zoom 16").
class ArgumentWalk {
 public:
  explicit ArgumentWalk(const std::vector<std::string>& arguments) : arguments_(arguments) {}

  // Refused with the first argument no form takes.
  Result<CommandLine> parse() {
    CommandLine line;
    if (!sort(line)) return Refusal{std::move(error_)};
    return line;
  }

 private:
  bool sort(CommandLine& line) {
    std::vector<std::string> positional;
    bool optionsEnded = false;
    for (next_ = 0; next_ < arguments_.size();) {
      const std::string& argument = arguments_[next_++];
      if (optionsEnded || !isOption(argument)) {
        positional.push_back(argument);
      } else if (argument == "--") {
        optionsEnded = true;
      } else if (!takeOption(argument, line)) {
        return false;
      }
    }
    if (line.action != Action::Dialogue) {
      if (!positional.empty() && line.action != Action::Help && line.action != Action::Version) {
        return fail("--list-layers, --cache-info and --cache-clear take no other argument");
      }
      return true;
    }
    return sortPositional(positional, line);
  }

  bool takeOption(const std::string& argument, CommandLine& line) {
    std::string_view name = argument;
    std::optional<std::string> joined;
    if (std::size_t equals = name.find('='); name.starts_with("--") && equals != name.npos) {
      joined = std::string(name.substr(equals + 1));
      name = name.substr(0, equals);
    }
    if (name == "-h" || name == "--help") return flag(name, joined, [&] { line.action = Action::Help; });
    if (name == "-V" || name == "--version") {
      return flag(name, joined, [&] {
        if (line.action != Action::Help) line.action = Action::Version;
      });
    }
    if (name == "-q" || name == "--quiet") return flag(name, joined, [&] { line.quiet = true; });
    if (name == "--kmz") return flag(name, joined, [&] { line.kmz = true; });
    if (name == "--layer") return value(name, joined, line.layers);
    if (name == "--zoom") return value(name, joined, line.zoom);
    if (name == "--at") return value(name, joined, line.address);
    if (name == "--bbox") return value(name, joined, line.box);
    if (name == "--gpx") return value(name, joined, line.route);
    if (name == "--corridor") return value(name, joined, line.corridor);
    if (name == "--embed") return flag(name, joined, [&] { line.embed = true; });
    if (name == "--garmin") return flag(name, joined, [&] { line.garmin = true; });
    if (name == "--superoverlay") return flag(name, joined, [&] { line.superoverlay = true; });
    if (name == "--refresh") return flag(name, joined, [&] { line.refresh = true; });
    if (name == "--connections") return value(name, joined, line.connections);
    if (name == "--max-images") return value(name, joined, line.maxImages);
    if (name == "--jpeg-quality") return value(name, joined, line.jpegQuality);
    if (name == "--draw-order") return value(name, joined, line.drawOrder);
    if (name == "--list-layers") return action(name, joined, line, Action::ListLayers);
    if (name == "--cache-info") return action(name, joined, line, Action::CacheInfo);
    if (name == "--cache-clear") return action(name, joined, line, Action::CacheClear);
    return fail("unknown option " + quotedArgument(name));
  }

  template <class Set>
  bool flag(std::string_view name, const std::optional<std::string>& joined, Set set) {
    if (joined) return fail("option '" + std::string(name) + "' takes no value");
    set();
    return true;
  }

  // An action that writes no document; help and the version come first.
  bool action(std::string_view name, const std::optional<std::string>& joined, CommandLine& line, Action chosen) {
    return flag(name, joined, [&] {
      if (line.action == Action::Dialogue) line.action = chosen;
    });
  }

  bool value(std::string_view name, std::optional<std::string>& joined, std::optional<std::string>& target) {
    if (target) return fail("option '" + std::string(name) + "' given twice");
    if (joined) {
      target = std::move(*joined);
      return true;
    }
    if (next_ == arguments_.size()) return fail("option '" + std::string(name) + "' needs a value");
    target = arguments_[next_++];
    return true;
  }

  bool sortPositional(std::vector<std::string>& positional, CommandLine& line) {
    if (line.box || line.route) {
      const char* option = line.box ? "--bbox" : "--gpx";
      if (line.address) return fail(std::string(option) + " and --at both give the area: give one of them");
      if (line.box && line.route) return fail("--bbox and --gpx both give the area: give one of them");
      if (positional.size() != 1) {
        return fail(std::string("with ") + option + " give one more argument, the file NAME, and no centre (got " +
                    std::to_string(positional.size()) + ")");
      }
      line.action = Action::Answers;
      line.fileName = std::move(positional[0]);
      return true;
    }
    if (line.address) {
      if (positional.size() != 1) {
        return fail("with --at ADDRESS give one more argument, the file NAME (got " +
                    std::to_string(positional.size()) + ")");
      }
      line.action = Action::Answers;
      line.fileName = std::move(positional[0]);
      return true;
    }
    if (positional.empty()) {
      if (line.quiet) return fail("--quiet needs the answers: LATITUDE LONGITUDE NAME");
      line.action = Action::Dialogue;
      return true;
    }
    if (positional.size() != 3) {
      return fail("expected LATITUDE LONGITUDE NAME, or --at ADDRESS NAME (got " + std::to_string(positional.size()) +
                  " argument" + (positional.size() == 1 ? "" : "s") + ")");
    }
    line.action = Action::Answers;
    line.latitude = std::move(positional[0]);
    line.longitude = std::move(positional[1]);
    line.fileName = std::move(positional[2]);
    return true;
  }

  bool fail(std::string message) {
    error_ = std::move(message);
    return false;
  }

  const std::vector<std::string>& arguments_;
  std::string error_;
  std::size_t next_ = 0;
};

// The first option given that only the live layers take, or null.
const char* liveOnlyOption(const CommandLine& line) {
  const std::pair<bool, const char*> OPTIONS[] = {
      {line.zoom.has_value(), "--zoom"},
      {line.kmz, "--kmz"},
      {line.box.has_value(), "--bbox"},
      {line.route.has_value(), "--gpx"},
      {line.corridor.has_value(), "--corridor"},
      {line.embed, "--embed"},
      {line.garmin, "--garmin"},
      {line.superoverlay, "--superoverlay"},
      {line.refresh, "--refresh"},
      {line.connections.has_value(), "--connections"},
      {line.maxImages.has_value(), "--max-images"},
      {line.jpegQuality.has_value(), "--jpeg-quality"},
      {line.drawOrder.has_value(), "--draw-order"},
  };
  for (const auto& [given, name] : OPTIONS) {
    if (given) return name;
  }
  return nullptr;
}

}  // namespace

Result<CommandLine> parseCommandLine(const std::vector<std::string>& arguments) {
  Result<CommandLine> line = ArgumentWalk(arguments).parse();
  if (!line.ok()) return line;
  if (line.value().layers) return line;
  if (const char* option = liveOnlyOption(line.value())) {
    return Refusal{std::string(option) + " is for the live layers: add --layer ID (for example --layer std)"};
  }
  return line;
}

}  // namespace tilekml
