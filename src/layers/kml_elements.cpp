#include "layers/kml_elements.h"

#include <charconv>

#include "layers/xml_text.h"

namespace tilekml::layers {
namespace {

// Above the finest level any layer has, so that no level of a timeless
// layer draws over a historical one.
constexpr int HISTORICAL_DRAW_ORDER_OFFSET = 20;

}  // namespace

void appendInteger(std::string& out, std::int64_t value) {
  char text[24];
  out.append(text, std::to_chars(text, text + sizeof text, value).ptr);
}

void appendElement(std::string& out, std::string_view tag, std::string_view text) {
  appendTagged(out, tag, [&] { appendEscaped(out, text); });
}

void appendNumberElement(std::string& out, std::string_view tag, double value) {
  appendTagged(out, tag, [&] { appendShortest(out, value); });
}

void appendListStyle(std::string& out, std::string_view itemType) {
  out += "<Style><ListStyle>";
  appendElement(out, "listItemType", itemType);
  out += "</ListStyle></Style>\n";
}

void appendTimeSpan(std::string& out, const TileLayer& layer) {
  if (!isHistorical(layer)) return;
  out += "<TimeSpan><begin>";
  appendInteger(out, layer.firstYear);
  out += "-01-01</begin><end>";
  appendInteger(out, layer.lastYear);
  out += "-12-31</end></TimeSpan>";
}

int drawOrderOf(const TileLayer& layer, int zoom) {
  return isHistorical(layer) ? zoom + HISTORICAL_DRAW_ORDER_OFFSET : zoom;
}

}  // namespace tilekml::layers
