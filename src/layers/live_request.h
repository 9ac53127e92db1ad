// What a run asks of the live layers: which layers, which levels, and
// whether the document goes into a KMZ archive.
#pragma once

#include <vector>

#include "layers/layer_table.h"
#include "layers/live_options.h"

namespace tilekml::layers {

struct LiveRequest {
  std::vector<const TileLayer*> layers;  // at least one, each once
  ZoomChoice zoom;
  bool kmz = false;
};

}  // namespace tilekml::layers
