#include "layers/layer_list_text.h"

namespace tilekml::layers {
namespace {

std::string periodText(const TileLayer& layer) {
  if (!isHistorical(layer)) return "-";
  if (layer.firstYear == layer.lastYear) return std::to_string(layer.firstYear);
  return std::to_string(layer.firstYear) + "-" + std::to_string(layer.lastYear);
}

}  // namespace

std::string layerListLine(const TileLayer& layer) {
  return std::string(layer.id) + '\t' + displayName(layer) + '\t' + std::to_string(layer.minZoom) + '-' +
         std::to_string(layer.maxZoom) + '\t' + std::string(layer.extension) + '\t' + periodText(layer);
}

std::string layerListText() {
  std::string text;
  for (const TileLayer& layer : tileLayers()) {
    text += layerListLine(layer);
    text += '\n';
  }
  return text;
}

}  // namespace tilekml::layers
