#include "layers/gpx_route.h"

#include <fcntl.h>
#include <libxml/xmlreader.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <optional>
#include <string>
#include <system_error>
#include <utility>

#include "layers/decimal_text.h"
#include "layers/web_mercator.h"

namespace tilekml::layers {
namespace {

constexpr std::string_view GPX_1_0 = "http://www.topografix.com/GPX/1/0";
constexpr std::string_view GPX_1_1 = "http://www.topografix.com/GPX/1/1";

// Nothing is fetched and nothing expanded: no XML_PARSE_NOENT (entities
// stay references), no XML_PARSE_DTDLOAD (an external DTD stays unread),
// no network for anything at all; and line numbers past 65,535 kept.
constexpr int PARSE_OPTIONS = XML_PARSE_NONET | XML_PARSE_BIG_LINES;

std::string shortest(double value) {
  char text[32];
  return std::string(text, std::to_chars(text, text + sizeof text, value).ptr);
}

std::string_view text(const xmlChar* value) {
  return value == nullptr ? std::string_view() : std::string_view(reinterpret_cast<const char*>(value));
}

// The reader and the first error it reported.
class GpxReader {
 public:
  GpxReader(xmlTextReaderPtr reader, std::string name) : reader_(reader), name_(std::move(name)) {
    if (reader_ != nullptr) xmlTextReaderSetStructuredErrorHandler(reader_, noteError, this);
  }
  ~GpxReader() {
    if (reader_ != nullptr) xmlFreeTextReader(reader_);
  }
  GpxReader(const GpxReader&) = delete;
  GpxReader& operator=(const GpxReader&) = delete;

  Result<GpxRoute> read();

 private:
  struct Point {
    GeoPoint point;
    long line = 0;
  };

  static void noteError(void* self, xmlErrorPtr error);
  Refusal refusal(long line, const std::string& why) const {
    return Refusal{name_ + " line " + std::to_string(line) + ": " + why};
  }
  long lineOfNode() const { return xmlGetLineNo(xmlTextReaderCurrentNode(reader_)); }
  Result<Point> readPoint(const char* what);
  std::optional<Refusal> addPoint(const Point& point);
  void endLine();

  xmlTextReaderPtr reader_;
  std::string name_;
  std::optional<Refusal> error_;
  GpxRoute route_;
  std::vector<GeoPoint> line_;
  long previousLine_ = 0;
};

void GpxReader::noteError(void* self, xmlErrorPtr error) {
  auto* reader = static_cast<GpxReader*>(self);
  if (error == nullptr || error->level < XML_ERR_ERROR || reader->error_) return;
  std::string message = error->message == nullptr ? "not well-formed XML" : error->message;
  while (!message.empty() && (message.back() == '\n' || message.back() == ' ')) message.pop_back();
  reader->error_ = reader->refusal(error->line, "not a well-formed XML document: " + message);
}

// One coordinate, its text taken as written: an entity reference inside it
// stays a reference, and the value is then no number.
std::optional<std::string> attributeText(xmlNodePtr node, const char* name, bool& hasReference) {
  xmlAttrPtr attribute = xmlHasNsProp(node, reinterpret_cast<const xmlChar*>(name), nullptr);
  if (attribute == nullptr) return std::nullopt;
  std::string value;
  for (xmlNodePtr part = attribute->children; part != nullptr; part = part->next) {
    if (part->type == XML_TEXT_NODE) {
      value += text(part->content);
    } else {
      hasReference = true;
      value += "&" + std::string(text(part->name)) + ";";
    }
  }
  return value;
}

Result<GpxReader::Point> GpxReader::readPoint(const char* what) {
  const long line = lineOfNode();
  xmlNodePtr node = xmlTextReaderCurrentNode(reader_);
  double values[2];
  const char* names[2] = {"lat", "lon"};
  for (int i = 0; i < 2; ++i) {
    bool hasReference = false;
    std::optional<std::string> value = attributeText(node, names[i], hasReference);
    if (!value) return refusal(line, std::string("the ") + what + " has no " + names[i]);
    if (hasReference) {
      return refusal(line, std::string("the ") + what + "'s " + names[i] + " \"" + *value +
                               "\" holds an entity reference, which is not expanded");
    }
    std::optional<double> number = parseDecimal(*value);
    if (!number)
      return refusal(line, std::string("the ") + what + "'s " + names[i] + " \"" + *value + "\" is not a number");
    values[i] = *number;
  }
  const double latitude = values[0];
  const double longitude = values[1];
  if (std::fabs(latitude) > 90) return refusal(line, "latitude " + shortest(latitude) + " is out of range (-90 to 90)");
  if (std::fabs(longitude) > 180) {
    return refusal(line, "longitude " + shortest(longitude) + " is out of range (-180 to 180)");
  }
  if (std::fabs(latitude) > MERCATOR_LATITUDE_LIMIT_DEG) {
    return refusal(line, "latitude " + shortest(latitude) +
                             " is beyond the Web Mercator limit of +-85.0511: GSI's tiles end there");
  }
  return Point{{latitude, longitude}, line};
}

std::optional<Refusal> GpxReader::addPoint(const Point& point) {
  // Consecutive points are joined the short way, which for longitudes
  // half a turn apart or more runs across 180 degrees.
  if (!line_.empty() && std::fabs(point.point.longitude - line_.back().longitude) >= 180) {
    return refusal(point.line, "the line from the point on line " + std::to_string(previousLine_) +
                                   " to this one crosses the antimeridian (180 degrees): the tiles do not wrap "
                                   "around");
  }
  line_.push_back(point.point);
  previousLine_ = point.line;
  return std::nullopt;
}

void GpxReader::endLine() {
  if (!line_.empty()) route_.lines.push_back(std::move(line_));
  line_.clear();
}

Result<GpxRoute> GpxReader::read() {
  if (reader_ == nullptr) return Refusal{name_ + ": cannot be read as XML"};
  // The GPX elements open around the reader, outermost first; "" for
  // anything else (extensions), so that only gpx/trk/trkseg/trkpt and
  // gpx/rte/rtept count.
  std::vector<std::string> open;
  std::string_view gpxNamespace;
  long rootLine = 0;
  bool any = false;
  int status;
  while ((status = xmlTextReaderRead(reader_)) == 1) {
    if (error_) return *error_;
    const int type = xmlTextReaderNodeType(reader_);
    if (type == XML_READER_TYPE_END_ELEMENT) {
      if (!open.empty()) {
        if (open.back() == "trkseg" || open.back() == "rte") endLine();
        open.pop_back();
      }
      continue;
    }
    if (type != XML_READER_TYPE_ELEMENT) continue;
    const std::string_view name = text(xmlTextReaderConstLocalName(reader_));
    const std::string_view uri = text(xmlTextReaderConstNamespaceUri(reader_));
    if (open.empty() && !any) {
      rootLine = lineOfNode();
      if (name != "gpx" || (uri != GPX_1_0 && uri != GPX_1_1)) {
        return refusal(rootLine, "not a GPX file: its root element is <" + std::string(name) + "> of namespace \"" +
                                     std::string(uri) + "\", not <gpx> of GPX 1.0 (" + std::string(GPX_1_0) +
                                     ") or 1.1 (" + std::string(GPX_1_1) + ")");
      }
      gpxNamespace = uri == GPX_1_0 ? GPX_1_0 : GPX_1_1;
      any = true;
    }
    const std::string parent = open.empty() ? "" : open.back();
    const std::string grandparent = open.size() < 2 ? "" : open[open.size() - 2];
    std::string role;
    if (uri == gpxNamespace) {
      if (open.empty() && name == "gpx") role = "gpx";
      if (parent == "gpx" && (name == "trk" || name == "rte")) role = name;
      if (parent == "trk" && name == "trkseg") role = name;
      if (parent == "trkseg" && grandparent == "trk" && name == "trkpt") role = name;
      if (parent == "rte" && name == "rtept") role = name;
    }
    if (role == "trkpt" || role == "rtept") {
      Result<Point> point = readPoint(role == "trkpt" ? "track point" : "route point");
      if (!point.ok()) return point.refusal();
      if (std::optional<Refusal> refused = addPoint(point.value())) return *refused;
    }
    if (xmlTextReaderIsEmptyElement(reader_)) {
      if (role == "trkseg" || role == "rte") endLine();
    } else {
      open.push_back(role);
    }
  }
  if (error_) return *error_;
  if (status != 0) return Refusal{name_ + ": cannot be read as XML"};
  if (route_.lines.empty()) {
    return refusal(rootLine, "the file holds no track or route points (gpx/trk/trkseg/trkpt or gpx/rte/rtept)");
  }
  return std::move(route_);
}

}  // namespace

Result<GpxRoute> readGpxFile(const std::string& path) {
  const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) {
    const int error = errno;
    return Refusal{path + ": cannot be opened: " + std::generic_category().message(error), error};
  }
  struct stat status;
  if (::fstat(fd, &status) == 0 && S_ISDIR(status.st_mode)) {
    ::close(fd);
    return Refusal{path + ": is a directory, not a GPX file", EISDIR};
  }
  Result<GpxRoute> route = GpxReader(xmlReaderForFd(fd, path.c_str(), nullptr, PARSE_OPTIONS), path).read();
  ::close(fd);
  return route;
}

Result<GpxRoute> readGpxText(std::string_view document, const std::string& name) {
  if (document.size() > static_cast<std::size_t>(INT32_MAX)) return Refusal{name + ": too large to read"};
  return GpxReader(xmlReaderForMemory(document.data(), static_cast<int>(document.size()), name.c_str(), nullptr,
                                      PARSE_OPTIONS),
                   name)
      .read();
}

}  // namespace tilekml::layers
