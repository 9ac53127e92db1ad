#include "layers/output_name.h"

namespace tilekml::layers {

std::string outputFileName(std::string_view answer, const OutputKind& kind) {
  return std::string(answer) + std::string(kind.extension);
}

}  // namespace tilekml::layers
