// The notices GSI's tile list asks for beside 「出典：国土地理院」 where a
// layer's levels are drawn from other sources (GEBCO, VMAP0, satellite
// images), and only at those levels.
#pragma once

#include <span>
#include <string_view>
#include <vector>

#include "layers/layer_table.h"
#include "layers/level_plan.h"

namespace tilekml::layers {

struct CreditNotice {
  std::string_view layer;  // the layer's id
  LevelRange levels;       // where the notice applies
  std::string_view text;   // as the tile list gives it, UTF-8
};

// Every notice, each row with its source beside it in the table.
std::span<const CreditNotice> creditNotices();

// The notices of `layer` whose levels meet `levels`, in table order.
std::vector<std::string_view> noticesFor(const TileLayer& layer, LevelRange levels);

// For a whole document: the notices of each layer at the levels it holds,
// each text once, in the order the layers and the table give them. The
// document's credit carries them after 「出典：国土地理院」.
std::vector<std::string_view> noticesFor(const LivePlan& plan);

}  // namespace tilekml::layers
