// GPX files as the corridor reads them: tracks and routes as lines of
// points, and every file that cannot give a route refused with its name
// and line, nothing fetched and no entity expanded.
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

#include "layers/gpx_route.h"
#include "support/binary_run.h"

namespace tilekml::layers {
namespace {

using tilekml::testing::TempDir;
using tilekml::testing::writeFile;

const std::string GPX_DIR = TILEKML_GPX_DIR;

using Lines = std::vector<std::vector<std::pair<double, double>>>;

Lines linesOf(const GpxRoute& route) {
  Lines lines;
  for (const auto& line : route.lines) {
    lines.emplace_back();
    for (const GeoPoint& p : line) lines.back().emplace_back(p.latitude, p.longitude);
  }
  return lines;
}

std::string gpx11(const std::string& body) {
  return "<?xml version=\"1.0\"?>\n<gpx version=\"1.1\" creator=\"t\" xmlns=\"http://www.topografix.com/GPX/1/1\">\n" +
         body + "</gpx>\n";
}

void expectRefusal(const Result<GpxRoute>& read, const std::vector<std::string>& says, const std::string& what) {
  ASSERT_FALSE(read.ok()) << what;
  for (const std::string& text : says) {
    EXPECT_NE(read.refusal().message.find(text), std::string::npos)
        << what << ": \"" << text << "\" not in: " << read.refusal().message;
  }
}

TEST(GpxRoute, TracksAndRoutesAreLinesInFileOrder) {
  struct Row {
    const char* file;
    Lines lines;
  };
  const Row ROWS[] = {
      {"straight.gpx", {{{35.60, 139.50}, {35.70, 139.70}}}},
      {"l_shape.gpx", {{{35.60, 139.60}, {35.60, 139.70}, {35.68, 139.70}}}},
      // Each trkseg a line of its own, the empty one none; the waypoint and
      // the extension's point are no part of the route; a route of one
      // point is a line of one point.
      {"two_tracks.gpx",
       {{{35.60, 139.40}, {35.62, 139.42}},
        {{35.62, 139.50}, {35.60, 139.52}},
        {{35.60, 139.80}, {35.64, 139.82}, {35.66, 139.81}},
        {{35.75, 139.60}}}},
  };
  for (const Row& row : ROWS) {
    auto route = readGpxFile(GPX_DIR + row.file);
    ASSERT_TRUE(route.ok()) << row.file << ": " << route.refusal().message;
    EXPECT_EQ(linesOf(route.value()), row.lines) << row.file;
  }
}

TEST(GpxRoute, FilesThatGiveNoRouteAreRefusedWithNameAndLine) {
  struct Row {
    const char* file;
    std::vector<std::string> says;
  };
  const Row ROWS[] = {
      {"empty_track.gpx", {"line 2:", "no track or route points"}},
      {"broken.gpx", {"line 7:", "well-formed", "trkpt"}},
      {"not_gpx.gpx", {"line 2:", "not a GPX file", "<kml>"}},
      {"out_of_range.gpx", {"line 5:", "85.2", "Web Mercator"}},
      // An entity is never declared, so never expanded: neither one a
      // point would need nor one that would grow to gigabytes.
      {"entity.gpx", {"line 3:", "declares the entity \"lat\"", "none is expanded"}},
      {"entity_bomb.gpx", {"line 3:", "declares the entity \"a\""}},
      // The DTD that would declare it is never read.
      {"external_dtd.gpx", {"line 5:", "'lat' not defined"}},
  };
  for (const Row& row : ROWS) {
    std::vector<std::string> says = row.says;
    says.push_back(GPX_DIR + row.file);
    expectRefusal(readGpxFile(GPX_DIR + row.file), says, row.file);
  }
  expectRefusal(readGpxFile(GPX_DIR + "no_such.gpx"), {GPX_DIR + "no_such.gpx", "No such file"}, "missing");
  expectRefusal(readGpxFile(GPX_DIR), {"directory"}, "directory");
}

TEST(GpxRoute, PointsAndStructureAreChecked) {
  struct Row {
    const char* what;
    std::string document;
    std::vector<std::string> says;
  };
  const Row ROWS[] = {
      {"latitude past the pole",
       gpx11("<rte>\n<rtept lat=\"90.5\" lon=\"0\"/></rte>\n"),
       {"line 4:", "90.5", "-90 to 90"}},
      {"longitude past 180",
       gpx11("<rte>\n<rtept lat=\"0\" lon=\"-180.5\"/></rte>\n"),
       {"line 4:", "-180.5", "-180 to 180"}},
      {"no longitude", gpx11("<rte><rtept lat=\"1\"/></rte>\n"), {"line 3:", "route point has no lon"}},
      {"not a number",
       gpx11("<trk><trkseg><trkpt lat=\"35.6N\" lon=\"1\"/></trkseg></trk>\n"),
       {"line 3:", "\"35.6N\" is not a number"}},
      {"an exponent",
       gpx11("<trk><trkseg><trkpt lat=\"1e1\" lon=\"1\"/></trkseg></trk>\n"),
       {"\"1e1\" is not a number"}},
      {"across the antimeridian",
       gpx11(
           "<trk><trkseg>\n<trkpt lat=\"-17\" lon=\"179.9\"/>\n<trkpt lat=\"-17\" lon=\"-179.9\"/>\n</trkseg></trk>\n"),
       {"line 5:", "line 4", "antimeridian"}},
      {"points outside a segment",
       gpx11("<trk><trkpt lat=\"1\" lon=\"1\"/></trk><trkpt lat=\"1\" lon=\"1\"/>\n"),
       {"line 2:", "no track or route points"}},
      {"gpx without its namespace",
       "<?xml version=\"1.0\"?>\n\n<gpx version=\"1.1\"><rte><rtept lat=\"1\" lon=\"1\"/></rte></gpx>",
       {"line 3:", "not a GPX file"}},
      {"another GPX version", "<gpx xmlns=\"http://www.topografix.com/GPX/2/0\"/>", {"line 1:", "not a GPX file"}},
      {"nothing at all", "", {"in memory"}},
      {"text after the root",
       gpx11("<rte><rtept lat=\"1\" lon=\"1\"/></rte>\n") + "<gpx/>\n",
       {"line 5:", "well-formed"}},
  };
  for (const Row& row : ROWS) expectRefusal(readGpxText(row.document, "in memory"), row.says, row.what);
}

TEST(GpxRoute, SignsBlanksAndEdgesOfTheGridAreRead) {
  auto route =
      readGpxText(gpx11("<rte><rtept lat=\" +35.5 \" lon=\"-180\"/><rtept lat=\"-85.05\" lon=\"-179.5\"/></rte>\n"
                        "<rte><rtept lat=\"0\" lon=\"180\"/></rte>\n"),
                  "edges");
  ASSERT_TRUE(route.ok()) << route.refusal().message;
  EXPECT_EQ(linesOf(route.value()), (Lines{{{35.5, -180}, {-85.05, -179.5}}, {{0, 180}}}));
}

// A server on 127.0.0.1 that counts the connections it gets and closes
// each at once, so that a reader that did connect would go on and finish.
class CountingServer {
 public:
  CountingServer() {
    listener_ = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t size = sizeof address;
    if (listener_ < 0 || ::bind(listener_, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 ||
        ::listen(listener_, 8) != 0 || ::getsockname(listener_, reinterpret_cast<sockaddr*>(&address), &size) != 0 ||
        ::pipe(wake_) != 0) {
      ADD_FAILURE() << "no server: " << std::strerror(errno);
      return;
    }
    address_ = "http://127.0.0.1:" + std::to_string(ntohs(address.sin_port));
    thread_ = std::thread([this] {
      pollfd waits[2] = {{listener_, POLLIN, 0}, {wake_[0], POLLIN, 0}};
      while (::poll(waits, 2, -1) >= 0 && (waits[1].revents & POLLIN) == 0) {
        if ((waits[0].revents & POLLIN) == 0) continue;
        const int connection = ::accept(listener_, nullptr, nullptr);
        if (connection >= 0) {
          ++connections_;
          ::close(connection);
        }
      }
    });
  }
  ~CountingServer() {
    if (thread_.joinable()) {
      (void)!::write(wake_[1], "x", 1);
      thread_.join();
    }
    for (int fd : {listener_, wake_[0], wake_[1]}) {
      if (fd >= 0) ::close(fd);
    }
  }
  const std::string& address() const { return address_; }
  // Every connection made so far has been accepted once the reader is
  // done with it: the count is final when the thread stops.
  int connectionsAfterStop() {
    if (thread_.joinable()) {
      (void)!::write(wake_[1], "x", 1);
      thread_.join();
    }
    return connections_;
  }

 private:
  int listener_ = -1;
  int wake_[2] = {-1, -1};
  std::string address_;
  std::thread thread_;
  std::atomic<int> connections_{0};
};

// A DTD and entities on a server: the reader never connects, whether the
// file reads or is refused.
TEST(GpxRoute, NothingIsFetched) {
  CountingServer server;
  const std::string body =
      "<gpx version=\"1.1\" xmlns=\"http://www.topografix.com/GPX/1/1\">\n"
      "<trk><trkseg><trkpt lat=\"35.6\" lon=\"139.5\"/></trkseg></trk>\n</gpx>\n";
  const std::string withDtd =
      "<?xml version=\"1.0\"?>\n<!DOCTYPE gpx SYSTEM \"" + server.address() + "/gpx.dtd\">\n" + body;
  const std::string withEntities = "<?xml version=\"1.0\"?>\n<!DOCTYPE gpx [\n<!ENTITY % far SYSTEM \"" +
                                   server.address() + "/far.ent\">\n%far;\n<!ENTITY near SYSTEM \"" + server.address() +
                                   "/near.txt\">\n]>\n" + body;
  TempDir dir;
  writeFile(dir.file("dtd.gpx"), withDtd);
  writeFile(dir.file("entities.gpx"), withEntities);
  for (const auto& route : {readGpxText(withDtd, "dtd"), readGpxFile(dir.file("dtd.gpx"))}) {
    ASSERT_TRUE(route.ok()) << route.refusal().message;
    EXPECT_EQ(linesOf(route.value()), (Lines{{{35.6, 139.5}}}));
  }
  for (const auto& route : {readGpxText(withEntities, "entities"), readGpxFile(dir.file("entities.gpx"))}) {
    expectRefusal(route, {"line 3:", "declares the entity \"far\""}, "entities");
  }
  EXPECT_EQ(server.connectionsAfterStop(), 0) << "the reader connected to " << server.address();
}

// Line numbers are right past 65,535, where libxml2 would otherwise stop
// counting, both for a point the reader refuses and for a syntax error.
TEST(GpxRoute, LinesPast65535AreCountedRight) {
  std::string head =
      "<?xml version=\"1.0\"?>\n<gpx version=\"1.1\" xmlns=\"http://www.topografix.com/GPX/1/1\">\n<trk><trkseg>\n";
  std::string body;
  for (int i = 0; i < 70000; ++i) body += "<trkpt lat=\"35.6\" lon=\"139.5\"/>\n";  // lines 4 .. 70003
  TempDir dir;
  writeFile(dir.file("point.gpx"), head + body + "<trkpt lat=\"86\" lon=\"139.5\"/>\n</trkseg></trk></gpx>\n");
  expectRefusal(readGpxFile(dir.file("point.gpx")), {"line 70004:", "Web Mercator"}, "point");
  writeFile(dir.file("syntax.gpx"), head + body + "\n<trkpt lat=\"35\" lon=\"139\">\n</trkseg></trk></gpx>\n");
  expectRefusal(readGpxFile(dir.file("syntax.gpx")), {"line 70006:", "well-formed"}, "syntax");
  writeFile(dir.file("good.gpx"), head + body + "</trkseg></trk></gpx>\n");
  auto good = readGpxFile(dir.file("good.gpx"));
  ASSERT_TRUE(good.ok()) << good.refusal().message;
  ASSERT_EQ(good.value().lines.size(), 1u);
  EXPECT_EQ(good.value().lines[0].size(), 70000u);
}

}  // namespace
}  // namespace tilekml::layers
