// A viewer's choice of what to draw, after Google's documented rule for
// Regions: a feature with a Region is active while its box is in view and
// the square root of the box's area on screen, in pixels, lies in
// [minLodPixels, maxLodPixels) (-1: no upper bound); a NetworkLink's
// document is loaded only while its Region is active. The camera is a KML
// LookAt over a sphere, a perspective view 1600 x 1000 pixels wide with a
// 60 degree horizontal field. A view is sampled across the screen, each
// sample cast to the ground; a sample on the area that no active overlay
// covers is a hole.
#pragma once

#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace tilekml::testing {

struct LodBox {
  double north = 0;
  double south = 0;
  double east = 0;
  double west = 0;
};

struct LookAt {
  double latitude = 0;
  double longitude = 0;
  double range = 0;    // metres from the looked-at point to the camera
  double tilt = 0;     // degrees from looking straight down
  double heading = 0;  // degrees east of north the camera looks
};

struct ViewSize {
  int width = 1600;
  int height = 1000;
  double horizontalField = 60;  // degrees
};

// One active overlay of a view, with the size its Region measured.
struct ActiveOverlay {
  std::string name;
  double pixels = 0;
};

struct ViewReport {
  int samples = 0;  // on the area
  int holes = 0;    // of those, covered by no active overlay
  std::vector<ActiveOverlay> active;
  std::vector<std::string> errors;  // documents that could not be read or found
};

// Maps an address (an href resolved against the document that holds it)
// to the document's text, or nothing when there is none.
using DocumentLoader = std::function<std::optional<std::string>(const std::string& address)>;

class LodEvaluator {
 public:
  LodEvaluator(ViewSize size = {}, int columns = 80, int rows = 50);

  // The view of the document at `address`, sampled on `area`: the part
  // of the screen the area covers, `columns` by `rows` samples.
  ViewReport evaluate(const std::string& address, const DocumentLoader& load, const LookAt& look,
                      const LodBox& area) const;

  // The square root of the box's area on screen in pixels, 0 out of view.
  double boxPixels(const LodBox& box, const LookAt& look) const;

 private:
  struct Parsed;

  ViewSize size_;
  int columns_;
  int rows_;
  // Documents read once, by their text, however many views look at them.
  mutable std::map<std::string, std::shared_ptr<Parsed>> parsed_;

  friend class RegionWalk;
};

// An href as a KML client resolves it: against the address of the
// document that holds it, unless it has a scheme of its own.
std::string resolveHref(const std::string& base, const std::string& href);

}  // namespace tilekml::testing
