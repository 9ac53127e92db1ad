#include "layers/gpx_route.h"

#include <fcntl.h>
#include <libxml/parser.h>
#include <libxml/parserInternals.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <charconv>
#include <cmath>
#include <functional>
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
// are not substituted), no XML_PARSE_DTDLOAD (an external DTD stays
// unread), no network for anything at all; line numbers past 65,535 kept.
constexpr int PARSE_OPTIONS = XML_PARSE_NONET | XML_PARSE_BIG_LINES;

// The file is fed to the parser in pieces of this size, so that a large
// track never sits in memory whole.
constexpr std::size_t CHUNK_BYTES = 64 * 1024;

std::string shortest(double value) {
  char text[32];
  return std::string(text, std::to_chars(text, text + sizeof text, value).ptr);
}

std::string_view text(const xmlChar* value) {
  return value == nullptr ? std::string_view() : std::string_view(reinterpret_cast<const char*>(value));
}

// What the elements around the parser are: only gpx/trk/trkseg/trkpt and
// gpx/rte/rtept of the document's own GPX namespace count; anything else
// (extensions, other namespaces) is OTHER, and so is all inside it.
enum class Role { GPX, TRK, TRKSEG, TRKPT, RTE, RTEPT, OTHER };

// A SAX reader: the parser calls back for each element and each error,
// and the reader keeps the route and the first refusal.
class GpxReader {
 public:
  explicit GpxReader(std::string name) : name_(std::move(name)) {}

  // `next` fills a buffer and returns the bytes it holds, 0 at the end, or
  // a refusal when the source fails.
  Result<GpxRoute> read(const std::function<Result<std::size_t>(char*, std::size_t)>& next);

 private:
  static GpxReader& of(void* context) { return *static_cast<GpxReader*>(context); }
  static void startElement(void* context, const xmlChar* localName, const xmlChar* prefix, const xmlChar* uri,
                           int namespaceCount, const xmlChar** namespaces, int attributeCount, int defaultedCount,
                           const xmlChar** attributes);
  static void endElement(void* context, const xmlChar* localName, const xmlChar* prefix, const xmlChar* uri);
  static void entityDeclaration(void* context, const xmlChar* name, int type, const xmlChar* publicId,
                                const xmlChar* systemId, xmlChar* content);
  static void noteError(void* context, xmlErrorPtr error);

  long line() const { return parser_ == nullptr ? 0 : xmlSAX2GetLineNumber(parser_); }
  void refuse(long line, const std::string& why);
  void open(std::string_view name, std::string_view uri, int attributeCount, const xmlChar** attributes);
  std::optional<double> coordinate(const char* what, const char* name, int attributeCount, const xmlChar** attributes);
  void addPoint(const char* what, int attributeCount, const xmlChar** attributes);
  void endLine();

  std::string name_;
  xmlParserCtxtPtr parser_ = nullptr;
  std::optional<Refusal> refusal_;
  std::vector<Role> open_;
  std::string_view namespace_;
  long rootLine_ = 0;
  GpxRoute route_;
  std::vector<GeoPoint> line_;
  long previousLine_ = 0;
};

void GpxReader::refuse(long at, const std::string& why) {
  if (refusal_) return;
  refusal_ = Refusal{name_ + " line " + std::to_string(at) + ": " + why};
  if (parser_ != nullptr) xmlStopParser(parser_);
}

void GpxReader::noteError(void* context, xmlErrorPtr error) {
  if (error == nullptr || error->level < XML_ERR_ERROR) return;
  std::string message = error->message == nullptr ? "not well-formed" : error->message;
  while (!message.empty() && (message.back() == '\n' || message.back() == ' ')) message.pop_back();
  of(context).refuse(error->line, "not a well-formed XML document: " + message);
}

// No entity is ever declared, so none can be expanded, however the file
// uses it; a GPX file has no need of them.
void GpxReader::entityDeclaration(void* context, const xmlChar* name, int, const xmlChar*, const xmlChar*, xmlChar*) {
  GpxReader& reader = of(context);
  reader.refuse(reader.line(), "the file declares the entity \"" + std::string(text(name)) +
                                   "\": a GPX file needs none, and none is expanded");
}

void GpxReader::startElement(void* context, const xmlChar* localName, const xmlChar*, const xmlChar* uri, int,
                             const xmlChar**, int attributeCount, int, const xmlChar** attributes) {
  of(context).open(text(localName), text(uri), attributeCount, attributes);
}

void GpxReader::endElement(void* context, const xmlChar*, const xmlChar*, const xmlChar*) {
  GpxReader& reader = of(context);
  if (reader.open_.empty()) return;
  if (reader.open_.back() == Role::TRKSEG || reader.open_.back() == Role::RTE) reader.endLine();
  reader.open_.pop_back();
}

void GpxReader::open(std::string_view name, std::string_view uri, int attributeCount, const xmlChar** attributes) {
  if (refusal_) return;
  if (open_.empty()) {
    rootLine_ = line();
    if (name != "gpx" || (uri != GPX_1_0 && uri != GPX_1_1)) {
      refuse(rootLine_, "not a GPX file: its root element is <" + std::string(name) + "> of namespace \"" +
                            std::string(uri) + "\", not <gpx> of GPX 1.0 (" + std::string(GPX_1_0) + ") or 1.1 (" +
                            std::string(GPX_1_1) + ")");
      return;
    }
    namespace_ = uri == GPX_1_0 ? GPX_1_0 : GPX_1_1;
    open_.push_back(Role::GPX);
    return;
  }
  const Role parent = open_.back();
  Role role = Role::OTHER;
  if (uri == namespace_) {
    if (parent == Role::GPX && name == "trk") role = Role::TRK;
    if (parent == Role::GPX && name == "rte") role = Role::RTE;
    if (parent == Role::TRK && name == "trkseg") role = Role::TRKSEG;
    if (parent == Role::TRKSEG && name == "trkpt") role = Role::TRKPT;
    if (parent == Role::RTE && name == "rtept") role = Role::RTEPT;
  }
  if (role == Role::TRKPT) addPoint("track point", attributeCount, attributes);
  if (role == Role::RTEPT) addPoint("route point", attributeCount, attributes);
  open_.push_back(role);
}

// One coordinate as written (SAX gives each attribute as local name,
// prefix, URI, value and end of value).
std::optional<double> GpxReader::coordinate(const char* what, const char* name, int attributeCount,
                                            const xmlChar** attributes) {
  for (int i = 0; i < attributeCount; ++i) {
    const xmlChar** attribute = attributes + 5 * i;
    if (text(attribute[0]) != name || attribute[2] != nullptr) continue;
    const std::string value(reinterpret_cast<const char*>(attribute[3]),
                            static_cast<std::size_t>(attribute[4] - attribute[3]));
    std::optional<double> number = parseDecimal(value);
    if (!number) refuse(line(), std::string("the ") + what + "'s " + name + " \"" + value + "\" is not a number");
    return number;
  }
  refuse(line(), std::string("the ") + what + " has no " + name);
  return std::nullopt;
}

void GpxReader::addPoint(const char* what, int attributeCount, const xmlChar** attributes) {
  const std::optional<double> latitude = coordinate(what, "lat", attributeCount, attributes);
  if (!latitude) return;
  const std::optional<double> longitude = coordinate(what, "lon", attributeCount, attributes);
  if (!longitude) return;
  const long at = line();
  if (std::fabs(*latitude) > 90) return refuse(at, "latitude " + shortest(*latitude) + " is out of range (-90 to 90)");
  if (std::fabs(*longitude) > 180) {
    return refuse(at, "longitude " + shortest(*longitude) + " is out of range (-180 to 180)");
  }
  if (std::fabs(*latitude) > MERCATOR_LATITUDE_LIMIT_DEG) {
    return refuse(at, "latitude " + shortest(*latitude) +
                          " is beyond the Web Mercator limit of +-85.0511: GSI's tiles end there");
  }
  // Consecutive points are joined the short way, which for longitudes half
  // a turn apart or more runs across 180 degrees.
  if (!line_.empty() && std::fabs(*longitude - line_.back().longitude) >= 180) {
    return refuse(at, "the line from the point on line " + std::to_string(previousLine_) +
                          " to this one crosses the antimeridian (180 degrees): the tiles do not wrap around");
  }
  line_.push_back({*latitude, *longitude});
  previousLine_ = at;
}

void GpxReader::endLine() {
  if (!line_.empty()) route_.lines.push_back(std::move(line_));
  line_.clear();
}

Result<GpxRoute> GpxReader::read(const std::function<Result<std::size_t>(char*, std::size_t)>& next) {
  xmlSAXHandler handler{};
  handler.initialized = XML_SAX2_MAGIC;
  handler.startElementNs = startElement;
  handler.endElementNs = endElement;
  handler.entityDecl = entityDeclaration;
  handler.serror = noteError;
  parser_ = xmlCreatePushParserCtxt(&handler, this, nullptr, 0, name_.c_str());
  if (parser_ == nullptr) return Refusal{name_ + ": no memory to read it"};
  xmlCtxtUseOptions(parser_, PARSE_OPTIONS);

  std::vector<char> buffer(CHUNK_BYTES);
  std::optional<Refusal> failed;
  while (!refusal_) {
    Result<std::size_t> got = next(buffer.data(), buffer.size());
    if (!got.ok()) {
      failed = got.refusal();
      break;
    }
    const bool end = got.value() == 0;
    xmlParseChunk(parser_, buffer.data(), static_cast<int>(got.value()), end ? 1 : 0);
    if (end) break;
  }
  // A declaration in the DTD makes libxml2 keep a document of its own
  // even for a SAX reader; the reader frees it.
  if (parser_->myDoc != nullptr) xmlFreeDoc(parser_->myDoc);
  xmlFreeParserCtxt(parser_);
  parser_ = nullptr;
  if (failed) return *failed;
  if (refusal_) return *refusal_;
  if (rootLine_ == 0) return Refusal{name_ + ": not a GPX file: it holds no XML element"};
  if (route_.lines.empty()) {
    return Refusal{name_ + " line " + std::to_string(rootLine_) +
                   ": the file holds no track or route points (gpx/trk/trkseg/trkpt or gpx/rte/rtept)"};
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
  Result<GpxRoute> route = GpxReader(path).read([&](char* buffer, std::size_t size) -> Result<std::size_t> {
    while (true) {
      const ssize_t got = ::read(fd, buffer, size);
      if (got >= 0) return static_cast<std::size_t>(got);
      if (errno == EINTR) continue;
      const int error = errno;
      return Refusal{path + ": cannot be read: " + std::generic_category().message(error), error};
    }
  });
  ::close(fd);
  return route;
}

Result<GpxRoute> readGpxText(std::string_view document, const std::string& name) {
  return GpxReader(name).read([&](char* buffer, std::size_t size) -> Result<std::size_t> {
    const std::size_t count = std::min(size, document.size());
    std::copy_n(document.data(), count, buffer);
    document.remove_prefix(count);
    return count;
  });
}

}  // namespace tilekml::layers
