#include "support/kml_features.h"

#include <kml/dom.h>

namespace tilekml::testing {
namespace {

std::optional<FoundRegion> regionOf(const kmldom::FeaturePtr& feature) {
  if (!feature->has_region()) return std::nullopt;
  const kmldom::RegionPtr& region = feature->get_region();
  FoundRegion found;
  if (region->has_latlonaltbox()) {
    const kmldom::LatLonAltBoxPtr& box = region->get_latlonaltbox();
    found.box = {box->get_north(), box->get_south(), box->get_east(), box->get_west()};
  }
  if (region->has_lod()) {
    found.minLodPixels = region->get_lod()->get_minlodpixels();
    found.maxLodPixels = region->get_lod()->get_maxlodpixels();
  }
  return found;
}

std::optional<FoundTimeSpan> timeSpanOf(const kmldom::FeaturePtr& feature) {
  kmldom::TimeSpanPtr span = kmldom::AsTimeSpan(feature->get_timeprimitive());
  if (!span) return std::nullopt;
  return FoundTimeSpan{span->get_begin(), span->get_end()};
}

bool isRadio(const kmldom::FeaturePtr& feature) {
  kmldom::StylePtr style = kmldom::AsStyle(feature->get_styleselector());
  return style && style->has_liststyle() &&
         style->get_liststyle()->get_listitemtype() == kmldom::LISTITEMTYPE_RADIOFOLDER;
}

void collect(const kmldom::FeaturePtr& feature, KmlFeatures& found) {
  if (kmldom::GroundOverlayPtr overlay = kmldom::AsGroundOverlay(feature)) {
    FoundOverlay item{overlay->get_name(), {}, {}, regionOf(feature)};
    if (overlay->has_icon()) item.href = overlay->get_icon()->get_href();
    if (overlay->has_latlonbox()) {
      const kmldom::LatLonBoxPtr& box = overlay->get_latlonbox();
      item.box = {box->get_north(), box->get_south(), box->get_east(), box->get_west()};
    }
    found.overlays.push_back(std::move(item));
    return;
  }
  if (kmldom::NetworkLinkPtr link = kmldom::AsNetworkLink(feature)) {
    FoundLink item{link->get_name(), {}, false, regionOf(feature)};
    if (link->has_link()) {
      item.href = link->get_link()->get_href();
      item.onRegion = link->get_link()->has_viewrefreshmode() &&
                      link->get_link()->get_viewrefreshmode() == kmldom::VIEWREFRESHMODE_ONREGION;
    }
    found.links.push_back(std::move(item));
    return;
  }
  kmldom::ContainerPtr container = kmldom::AsContainer(feature);
  if (!container) return;
  std::optional<std::size_t> folder;
  if (kmldom::AsFolder(feature)) {
    folder = found.folders.size();
    found.folders.push_back(
        {feature->get_name(), feature->get_visibility(), isRadio(feature), timeSpanOf(feature), {}});
  }
  for (std::size_t i = 0; i < container->get_feature_array_size(); ++i) {
    const kmldom::FeaturePtr& child = container->get_feature_array_at(i);
    if (folder && kmldom::AsFolder(child)) found.folders[*folder].folders.push_back(child->get_name());
    collect(child, found);
  }
}

}  // namespace

KmlFeatures readKmlFeatures(const std::string& kml) {
  KmlFeatures found;
  kmldom::KmlPtr root = kmldom::AsKml(kmldom::Parse(kml, &found.errors));
  if (!root || !root->has_feature()) {
    if (found.errors.empty()) found.errors = "no <kml> with a feature";
    return found;
  }
  found.parsed = true;
  if (kmldom::AsDocument(root->get_feature())) {
    found.documentName = root->get_feature()->get_name();
    found.documentTimeSpan = timeSpanOf(root->get_feature());
  }
  collect(root->get_feature(), found);
  return found;
}

}  // namespace tilekml::testing
