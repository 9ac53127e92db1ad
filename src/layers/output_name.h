// The name of a run's output file, made in one place for every output: the
// answer and the output kind's extension. (A command-line answer that
// already ends in the extension has it taken off where the answer is read.)
#pragma once

#include <string>
#include <string_view>

#include "layers/output_kind.h"

namespace tilekml::layers {

// The answer (code page 932) with the kind's extension.
std::string outputFileName(std::string_view answer, const OutputKind& kind);

}  // namespace tilekml::layers
