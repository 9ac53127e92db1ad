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
    if (line.action == Action::Help || line.action == Action::Version) return true;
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
    return fail("unknown option " + quotedArgument(name));
  }

  template <class Set>
  bool flag(std::string_view name, const std::optional<std::string>& joined, Set set) {
    if (joined) return fail("option '" + std::string(name) + "' takes no value");
    set();
    return true;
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

}  // namespace

Result<CommandLine> parseCommandLine(const std::vector<std::string>& arguments) {
  Result<CommandLine> line = ArgumentWalk(arguments).parse();
  if (!line.ok()) return line;
  if ((line.value().zoom || line.value().kmz) && !line.value().layers) {
    return Refusal{std::string(line.value().kmz ? "--kmz" : "--zoom") +
                   " is for the live layers: add --layer ID (for example --layer std)"};
  }
  return line;
}

}  // namespace tilekml
