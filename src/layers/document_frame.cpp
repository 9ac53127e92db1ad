#include "layers/document_frame.h"

#include "layers/credit_notices.h"
#include "layers/gsi_credit.h"
#include "layers/kml_elements.h"
#include "layers/xml_text.h"

namespace tilekml::layers {
namespace {

// The layer titles joined with 、 for the name and the credit.
std::string titles(const LivePlan& plan) {
  std::string text;
  for (const LayerPlan& layer : plan.layers) {
    if (!text.empty()) text += "、";
    text += displayName(*layer.layer);
  }
  return text;
}

void writeLayer(TextBlocks& blocks, const LayerPlan& layer, bool visible, const LayerBody& body) {
  std::string& out = blocks.text();
  out += "<Folder>";
  appendElement(out, "name", displayName(*layer.layer));
  out += visible ? "<visibility>1</visibility>" : "<visibility>0</visibility>";
  out += "<open>1</open>";
  appendTimeSpan(out, *layer.layer);
  out += '\n';
  body(blocks, layer);
  blocks.text() += "</Folder>\n";
}

// A group of layers, in a folder of its own when `folder` says so.
void writeGroup(TextBlocks& blocks, const std::vector<const LayerPlan*>& layers, bool folder, std::string_view name,
                std::string_view itemType, bool onlyFirstVisible, const LayerBody& body) {
  if (layers.empty()) return;
  if (folder) {
    std::string& out = blocks.text();
    out += "<Folder>";
    appendElement(out, "name", name);
    out += "<open>1</open>";
    appendListStyle(out, itemType);
  }
  for (std::size_t i = 0; i < layers.size(); ++i) {
    writeLayer(blocks, *layers[i], i == 0 || !onlyFirstVisible, body);
  }
  if (folder) blocks.text() += "</Folder>\n";
}

}  // namespace

void appendDocumentHead(std::string& out, const LivePlan& plan, const DocumentHead& head) {
  const std::string layerTitles = titles(plan);
  out +=
      "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
      "<kml xmlns=\"http://www.opengis.net/kml/2.2\" xmlns:atom=\"http://www.w3.org/2005/Atom\">\n"
      "<Document>\n";
  appendElement(out, "name", layerTitles + " " + head.place);
  out += "\n<open>1</open>\n<atom:author>";
  appendElement(out, "atom:name", GSI_NAME);
  out += "</atom:author>\n<atom:link href=\"";
  appendEscaped(out, GSI_TILE_LIST_URL);
  out += "\"/>\n";
  // 出典：国土地理院（地理院タイル：標準地図）, then the tile list's address.
  std::string credit = std::string(GSI_CREDIT) + "（" + std::string(GSI_TILES_NAME) + "：" + layerTitles + "）";
  appendElement(out, "Snippet", credit);
  out += '\n';
  // Then the notices the tile list asks for the levels written and what the
  // output adds, a line each.
  std::string description = credit + " " + std::string(GSI_TILE_LIST_URL);
  for (std::string_view notice : noticesFor(plan)) {
    description += '\n';
    description += notice;
  }
  for (const std::string& line : head.creditLines) {
    description += '\n';
    description += line;
  }
  appendElement(out, "description", description);
  out += '\n';
}

void appendDocumentEnd(std::string& out) { out += "</Document>\n</kml>\n"; }

void writeLayerFolders(TextBlocks& blocks, const LivePlan& plan, const LayerBody& body) {
  std::vector<const LayerPlan*> timeless;
  std::vector<const LayerPlan*> historical;
  for (const LayerPlan& layer : plan.layers) {
    (isHistorical(*layer.layer) ? historical : timeless).push_back(&layer);
  }
  // The timeless layers are alternatives, not a stack: one at a time, in
  // their radio folder whenever the document holds more than one layer.
  writeGroup(blocks, timeless, timeless.size() + historical.size() > 1, GSI_TILES_NAME, "radioFolder", true, body);
  // The photos of past years all stay shown, side by side: the time slider
  // picks the era.
  writeGroup(blocks, historical, historical.size() > 1, HISTORICAL_FOLDER_NAME, "check", false, body);
}

}  // namespace tilekml::layers
