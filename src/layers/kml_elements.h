// The small pieces of KML text every document of the live layers is made
// of, appended to the text being built.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "layers/layer_table.h"

namespace tilekml::layers {

void appendInteger(std::string& out, std::int64_t value);

// <tag>, then what `content` appends, then </tag>.
template <typename Content>
void appendTagged(std::string& out, std::string_view tag, Content content) {
  out += '<';
  out += tag;
  out += '>';
  content();
  out += "</";
  out += tag;
  out += '>';
}

// <tag>text</tag>, the text escaped.
void appendElement(std::string& out, std::string_view tag, std::string_view text);

// <tag>shortest round-trip text of value</tag>.
void appendNumberElement(std::string& out, std::string_view tag, double value);

// A folder's style: how a viewer's list shows its children.
void appendListStyle(std::string& out, std::string_view itemType);

// The period of a historical layer's photos, from the first day of its
// first year to the last day of its last (an <end> of a bare year would be
// read as that year's first moment); nothing for a timeless layer.
void appendTimeSpan(std::string& out, const TileLayer& layer);

// The drawOrder of a level's overlays: finer levels on top, and the photos
// of past years above every timeless layer.
int drawOrderOf(const TileLayer& layer, int zoom);

}  // namespace tilekml::layers
