#include "layers/output_package.h"

namespace tilekml::layers {

Result<> putEntry(EntrySink& sink, const EntryHeader& header, std::string_view bytes) {
  if (Result<> begun = sink.begin(header); !begun.ok()) return begun;
  if (Result<> written = sink.write(bytes); !written.ok()) return written;
  return sink.end();
}

void TextBlocks::flush() {
  if (status_.ok() && !text_.empty()) status_ = sink_.write(text_);
  text_.clear();
}

}  // namespace tilekml::layers
