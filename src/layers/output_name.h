// The name of a run's output file, made in one place for every output.
#pragma once

#include <string>
#include <string_view>

#include "layers/output_kind.h"

namespace tilekml::layers {

// Where the name's answer came from. The dialogue adds the extension to
// whatever was typed, as it always has; on the command line a name that
// already ends in the extension is the file's whole name.
enum class NameAnswer { DIALOGUE, COMMAND_LINE };

// The answer (code page 932) with the kind's extension.
std::string outputFileName(std::string_view answer, const OutputKind& kind, NameAnswer from);

}  // namespace tilekml::layers
