#include "support/lod_evaluator.h"

#include <kml/dom.h>

#include <algorithm>
#include <cmath>
#include <numbers>
#include <utility>

namespace tilekml::testing {
namespace {

constexpr double PI = std::numbers::pi;
constexpr double EARTH_RADIUS_M = 6371008.8;
// Nearer than this to the camera nothing is drawn.
constexpr double NEAR_M = 1;
// Points along each edge of a box's outline.
constexpr int EDGE_POINTS = 8;
// Documents linked inside documents, at most.
constexpr int MOST_LINKS_DEEP = 64;

struct Vec {
  double x = 0, y = 0, z = 0;
};
Vec operator+(Vec a, Vec b) { return {a.x + b.x, a.y + b.y, a.z + b.z}; }
Vec operator-(Vec a, Vec b) { return {a.x - b.x, a.y - b.y, a.z - b.z}; }
Vec operator*(double s, Vec a) { return {s * a.x, s * a.y, s * a.z}; }
double dot(Vec a, Vec b) { return a.x * b.x + a.y * b.y + a.z * b.z; }
Vec cross(Vec a, Vec b) { return {a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x}; }
Vec unit(Vec a) { return (1 / std::sqrt(dot(a, a))) * a; }

double radians(double degrees) { return degrees * PI / 180; }

Vec onGround(double latitude, double longitude) {
  const double p = radians(latitude), l = radians(longitude);
  return EARTH_RADIUS_M * Vec{std::cos(p) * std::cos(l), std::cos(p) * std::sin(l), std::sin(p)};
}

struct Point2 {
  double x = 0, y = 0;
};

// The LookAt's camera: back from the looked-at point along the view, the
// view `tilt` from straight down and turned `heading` east of north.
struct Camera {
  Vec position, right, up, forward;
  double focal = 0;
  double width = 0, height = 0;

  Camera(const LookAt& look, const ViewSize& size) : width(size.width), height(size.height) {
    const Vec target = onGround(look.latitude, look.longitude);
    const Vec vertical = unit(target);
    const Vec east = unit(cross(Vec{0, 0, 1}, vertical));
    const Vec north = cross(vertical, east);
    const double h = radians(look.heading), t = radians(look.tilt);
    const Vec ahead = std::cos(h) * north + std::sin(h) * east;  // on the ground, where the camera looks
    forward = unit(std::sin(t) * ahead - std::cos(t) * vertical);
    position = target - look.range * forward;
    right = unit(cross(forward, vertical));
    if (look.tilt == 0) right = unit(cross(ahead, vertical));
    up = cross(right, forward);
    focal = width / 2 / std::tan(radians(size.horizontalField) / 2);
  }

  Vec toCamera(Vec world) const {
    const Vec v = world - position;
    return {dot(v, right), dot(v, up), dot(v, forward)};
  }
  Point2 toScreen(Vec c) const { return {width / 2 + focal * c.x / c.z, height / 2 - focal * c.y / c.z}; }
  Vec ray(double sx, double sy) const {
    return unit(forward + ((sx - width / 2) / focal) * right + (-(sy - height / 2) / focal) * up);
  }
};

// Sutherland-Hodgman: the part of a polygon where inside(p) >= 0, the
// crossing found by `between`.
template <typename P, typename Side, typename Cut>
std::vector<P> clip(const std::vector<P>& polygon, Side side, Cut between) {
  std::vector<P> out;
  for (std::size_t i = 0; i < polygon.size(); ++i) {
    const P& a = polygon[i];
    const P& b = polygon[(i + 1) % polygon.size()];
    const double sa = side(a), sb = side(b);
    if (sa >= 0) out.push_back(a);
    if ((sa >= 0) != (sb >= 0)) out.push_back(between(a, b, sa / (sa - sb)));
  }
  return out;
}

Vec lerp(Vec a, Vec b, double t) { return a + t * (b - a); }
Point2 lerp2(Point2 a, Point2 b, double t) { return {a.x + t * (b.x - a.x), a.y + t * (b.y - a.y)}; }

// The box's outline in the picture plane, cut at the near plane.
std::vector<Point2> projected(const LodBox& box, const Camera& camera) {
  std::vector<Vec> outline;
  const double corners[4][2] = {
      {box.north, box.west}, {box.north, box.east}, {box.south, box.east}, {box.south, box.west}};
  for (int e = 0; e < 4; ++e) {
    const double* from = corners[e];
    const double* to = corners[(e + 1) % 4];
    for (int i = 0; i < EDGE_POINTS; ++i) {
      const double t = static_cast<double>(i) / EDGE_POINTS;
      outline.push_back(camera.toCamera(onGround(from[0] + t * (to[0] - from[0]), from[1] + t * (to[1] - from[1]))));
    }
  }
  outline = clip(
      outline, [](const Vec& v) { return v.z - NEAR_M; }, lerp);
  std::vector<Point2> picture;
  for (const Vec& v : outline) picture.push_back(camera.toScreen(v));
  return picture;
}

// The part of it on the screen.
std::vector<Point2> onScreen(std::vector<Point2> picture, const Camera& camera) {
  picture = clip(
      picture, [](const Point2& p) { return p.x; }, lerp2);
  picture = clip(
      picture, [&](const Point2& p) { return camera.width - p.x; }, lerp2);
  picture = clip(
      picture, [](const Point2& p) { return p.y; }, lerp2);
  return clip(
      picture, [&](const Point2& p) { return camera.height - p.y; }, lerp2);
}

double areaOf(const std::vector<Point2>& polygon) {
  double twice = 0;
  for (std::size_t i = 0; i < polygon.size(); ++i) {
    const Point2& a = polygon[i];
    const Point2& b = polygon[(i + 1) % polygon.size()];
    twice += a.x * b.y - b.x * a.y;
  }
  return std::fabs(twice) / 2;
}

// A box is in view when some of it is on the screen, and measures its
// whole projection, on screen or beside it: a tile is as large as it is
// drawn, however much of it the screen shows.
double pixelsOf(const LodBox& box, const Camera& camera) {
  const std::vector<Point2> picture = projected(box, camera);
  if (areaOf(onScreen(picture, camera)) <= 0) return 0;
  return std::sqrt(areaOf(picture));
}

struct Drawn {
  LodBox box;
};

}  // namespace

struct LodEvaluator::Parsed {
  kmldom::KmlPtr kml;
  std::string errors;
};

// One view's walk through the documents.
class RegionWalk {
 public:
  RegionWalk(const LodEvaluator& evaluator, const Camera& camera, const DocumentLoader& load, ViewReport& report)
      : evaluator_(evaluator), camera_(camera), load_(load), report_(report) {}

  void document(const std::string& address, int depth) {
    if (depth > MOST_LINKS_DEEP) return report_.errors.push_back(address + ": linked too deep");
    std::optional<std::string> text = load_(address);
    if (!text) return report_.errors.push_back(address + ": no such document");
    std::shared_ptr<LodEvaluator::Parsed>& parsed = evaluator_.parsed_[*text];
    if (!parsed) {
      parsed = std::make_shared<LodEvaluator::Parsed>();
      parsed->kml = kmldom::AsKml(kmldom::Parse(*text, &parsed->errors));
    }
    if (!parsed->kml || !parsed->kml->has_feature()) {
      return report_.errors.push_back(address + ": not read: " + parsed->errors);
    }
    feature(parsed->kml->get_feature(), address, depth);
  }

  std::vector<Drawn> drawn;

 private:
  // Whether the feature's Region lets it be drawn (or loaded), noting the
  // size it measured.
  bool active(const kmldom::FeaturePtr& f, double& pixels) const {
    pixels = -1;
    if (!f->has_region() || !f->get_region()->has_latlonaltbox()) return true;
    const kmldom::LatLonAltBoxPtr& b = f->get_region()->get_latlonaltbox();
    pixels = pixelsOf({b->get_north(), b->get_south(), b->get_east(), b->get_west()}, camera_);
    if (pixels <= 0) return false;  // out of view
    double least = 0, most = -1;
    if (f->get_region()->has_lod()) {
      least = f->get_region()->get_lod()->get_minlodpixels();
      most = f->get_region()->get_lod()->get_maxlodpixels();
    }
    return pixels >= least && (most < 0 || pixels < most);
  }

  void feature(const kmldom::FeaturePtr& f, const std::string& address, int depth) {
    if (f->has_visibility() && !f->get_visibility()) return;
    double pixels = 0;
    if (!active(f, pixels)) return;
    if (kmldom::ContainerPtr container = kmldom::AsContainer(f)) {
      for (std::size_t i = 0; i < container->get_feature_array_size(); ++i) {
        feature(container->get_feature_array_at(i), address, depth);
      }
    } else if (kmldom::GroundOverlayPtr overlay = kmldom::AsGroundOverlay(f)) {
      report_.active.push_back({overlay->get_name(), pixels});
      if (overlay->has_latlonbox()) {
        const kmldom::LatLonBoxPtr& b = overlay->get_latlonbox();
        drawn.push_back({{b->get_north(), b->get_south(), b->get_east(), b->get_west()}});
      }
    } else if (kmldom::NetworkLinkPtr link = kmldom::AsNetworkLink(f)) {
      if (link->has_link() && link->get_link()->has_href()) {
        document(resolveHref(address, link->get_link()->get_href()), depth + 1);
      }
    }
  }

  const LodEvaluator& evaluator_;
  const Camera& camera_;
  const DocumentLoader& load_;
  ViewReport& report_;
};

std::string resolveHref(const std::string& base, const std::string& href) {
  const std::size_t colon = href.find(':');
  if (colon != std::string::npos && href.find('/') > colon) return href;  // a scheme of its own
  if (!href.empty() && href[0] == '/') return href;
  std::vector<std::string> parts;
  auto add = [&parts](const std::string& path, bool dropLast) {
    std::size_t start = 0;
    std::vector<std::string> pieces;
    while (start <= path.size()) {
      std::size_t slash = path.find('/', start);
      if (slash == std::string::npos) slash = path.size();
      pieces.push_back(path.substr(start, slash - start));
      start = slash + 1;
    }
    if (dropLast) pieces.pop_back();
    for (const std::string& piece : pieces) {
      if (piece == "..") {
        if (!parts.empty()) parts.pop_back();
      } else if (!piece.empty() && piece != ".") {
        parts.push_back(piece);
      }
    }
  };
  add(base, true);
  add(href, false);
  std::string out = !base.empty() && base[0] == '/' ? "/" : "";
  for (std::size_t i = 0; i < parts.size(); ++i) out += (i ? "/" : "") + parts[i];
  return out;
}

LodEvaluator::LodEvaluator(ViewSize size, int columns, int rows) : size_(size), columns_(columns), rows_(rows) {}

double LodEvaluator::boxPixels(const LodBox& box, const LookAt& look) const {
  return pixelsOf(box, Camera(look, size_));
}

ViewReport LodEvaluator::evaluate(const std::string& address, const DocumentLoader& load, const LookAt& look,
                                  const LodBox& area) const {
  const Camera camera(look, size_);
  ViewReport report;
  RegionWalk walk(*this, camera, load, report);
  walk.document(address, 0);
  // Samples over the part of the screen the area covers, so that a far
  // view samples it as finely as a near one.
  const std::vector<Point2> outline = onScreen(projected(area, camera), camera);
  if (outline.empty()) return report;
  double left = camera.width, right = 0, top = camera.height, bottom = 0;
  for (const Point2& p : outline) {
    left = std::min(left, p.x);
    right = std::max(right, p.x);
    top = std::min(top, p.y);
    bottom = std::max(bottom, p.y);
  }
  for (int j = 0; j < rows_; ++j) {
    for (int i = 0; i < columns_; ++i) {
      const Vec r = camera.ray(left + (i + 0.5) * (right - left) / columns_, top + (j + 0.5) * (bottom - top) / rows_);
      // The nearer crossing of the ray and the sphere, if any.
      const double b = dot(camera.position, r);
      const double c = dot(camera.position, camera.position) - EARTH_RADIUS_M * EARTH_RADIUS_M;
      if (b * b - c < 0) continue;
      const double t = -b - std::sqrt(b * b - c);
      if (t <= 0) continue;
      const Vec ground = camera.position + t * r;
      const double latitude = std::asin(std::clamp(ground.z / EARTH_RADIUS_M, -1.0, 1.0)) * 180 / PI;
      const double longitude = std::atan2(ground.y, ground.x) * 180 / PI;
      if (latitude < area.south || latitude > area.north || longitude < area.west || longitude > area.east) continue;
      ++report.samples;
      const bool covered = std::any_of(walk.drawn.begin(), walk.drawn.end(), [&](const Drawn& d) {
        return latitude >= d.box.south && latitude <= d.box.north && longitude >= d.box.west && longitude <= d.box.east;
      });
      if (!covered) ++report.holes;
    }
  }
  return report;
}

}  // namespace tilekml::testing
