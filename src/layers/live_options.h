// The live layers' option values as text: the layer list and the zoom
// choice. The dialogue and the command line read them through these.
#pragma once

#include <string_view>
#include <vector>

#include "layers/layer_table.h"
#include "values/result.h"

namespace tilekml::layers {

// "ID[,ID...]": known ids, each at most once, in the order given; "photos"
// gives photosMarker(), which planLayers replaces by the series it stands for.
Result<std::vector<const TileLayer*>> parseLayerList(std::string_view text);

struct ZoomChoice {
  enum class Kind {
    DEFAULT,  // finest level 16, coarser levels down to the overview level
    FINEST,   // `first` is the finest level, coarser ones down to the overview
    RANGE,    // exactly the levels first..last
  };
  Kind kind = Kind::DEFAULT;
  int first = 0;
  int last = 0;
};

// "Z" (the finest level) or "A-B" with A <= B.
Result<ZoomChoice> parseZoom(std::string_view text);

}  // namespace tilekml::layers
