// What every live document shares around its overlays: the head with the
// document's name and the credit GSI asks for, and the folders that group
// the layers: timeless layers as alternatives (a radio folder, one shown at
// a time), the photos of past years side by side in one folder, each with
// its period, so that a viewer's time slider picks the era.
#pragma once

#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "layers/level_plan.h"
#include "layers/output_package.h"

namespace tilekml::layers {

struct DocumentHead {
  std::string place;                     // "35.67500, 139.75000": after the layers' titles in the name
  std::vector<std::string> creditLines;  // after the credit and the tile list's address
};

void appendDocumentHead(std::string& out, const LivePlan& plan, const DocumentHead& head);
void appendDocumentEnd(std::string& out);

// Writes the folder of every layer of the plan, grouped, and calls `body`
// for what each layer's folder holds.
using LayerBody = std::function<void(TextBlocks& blocks, const LayerPlan& layer)>;
void writeLayerFolders(TextBlocks& blocks, const LivePlan& plan, const LayerBody& body);

// The title of the folder of historical photos.
inline constexpr std::string_view HISTORICAL_FOLDER_NAME = "年代別の写真";

}  // namespace tilekml::layers
