// The text of --list-layers: one line a layer, its id, title, native zoom
// range, image type and period, separated by tabs so that scripts can cut
// them and a terminal lines them up.
#pragma once

#include <string>

#include "layers/layer_table.h"

namespace tilekml::layers {

// "gazo1\t年代別の写真 1974年～1978年\t10-17\tjpg\t1974-1978"; a layer
// without a period has "-" in the last field, a single year stands alone.
std::string layerListLine(const TileLayer& layer);

// Every layer's line, in the order of the layer table, each ending in '\n'.
std::string layerListText();

}  // namespace tilekml::layers
