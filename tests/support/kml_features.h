// What a KML client reads of a document, through libkml: its overlays,
// its NetworkLinks and its folders, each with the parts the live documents
// set, so that tests compare what a viewer would see rather than the text.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "support/lod_evaluator.h"

namespace tilekml::testing {

// A Region's box and Lod.
struct FoundRegion {
  LodBox box;
  double minLodPixels = 0;
  double maxLodPixels = 0;
};

struct FoundOverlay {
  std::string name;
  std::string href;  // of its Icon
  LodBox box;        // its LatLonBox
  std::optional<FoundRegion> region;
};

struct FoundLink {
  std::string name;
  std::string href;
  bool onRegion = false;  // viewRefreshMode onRegion
  std::optional<FoundRegion> region;
};

// "1974-01-01".."1978-12-31", or both empty.
struct FoundTimeSpan {
  std::string begin;
  std::string end;
};

struct FoundFolder {
  std::string name;
  bool visible = true;
  bool radio = false;  // its ListStyle's listItemType is radioFolder
  std::optional<FoundTimeSpan> timeSpan;
  std::vector<std::string> folders;  // the names of the folders right inside it
};

struct KmlFeatures {
  bool parsed = false;
  std::string errors;  // libkml's, when it did not parse
  std::string documentName;
  std::optional<FoundTimeSpan> documentTimeSpan;
  std::vector<FoundOverlay> overlays;  // in document order, at any depth
  std::vector<FoundLink> links;
  std::vector<FoundFolder> folders;
};

KmlFeatures readKmlFeatures(const std::string& kml);

}  // namespace tilekml::testing
