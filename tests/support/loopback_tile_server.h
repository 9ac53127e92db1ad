// A tile server on 127.0.0.1 for the tests and the fetch benchmark: HTTP/1.1
// with keep-alive, generated PNG and JPEG tiles at /xyz/{layer}/{z}/{x}/{y}.{ext}
// with ETag and Last-Modified, 304 for conditional requests that match, and
// faults on demand per tile. It runs in threads of the test's own process,
// so a test reads its counters directly and waits for them to change.
// Requests in absolute form (as sent to a proxy) are served too, and
// counted as proxied.
#pragma once

#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "support/process_state.h"
#include "support/tile_image_codec.h"

namespace tilekml::testing {

struct ServedTile {
  std::string layer;
  int z = 0;
  std::int64_t x = 0;
  std::int64_t y = 0;
  std::string extension;  // "png" or "jpg"
};

// Paints a tile's pixels; the server encodes them as its extension says.
using TilePainter = std::function<Pixels(const ServedTile&)>;

// A tile's pixels that differ from tile to tile and compress like a map.
Pixels patternedPixels(const ServedTile& tile);

enum class TileFault {
  NOT_FOUND,    // 404
  UNAVAILABLE,  // 503, with Retry-After when one is given
  TOO_MANY,     // 429, with Retry-After when one is given
  STALL,        // reads the request and never answers, until the client goes
  TRUNCATED,    // 200 with the first half of the image, its length stated as that half
  DROPPED,      // states the whole length, sends half, closes the connection
  HTML,         // 200 with an HTML error page
};

// A fault on every request for the tile, not only the first few.
inline constexpr int ALWAYS = -1;

struct ServerCounters {
  int requests = 0;     // requests read, whatever became of them
  int conditional = 0;  // of them, with If-None-Match or If-Modified-Since
  int proxied = 0;      // of them, with an absolute address (through a proxy)
  int bodies = 0;       // answers that carried a body (200)
  int notModified = 0;  // 304 answers
  int answered = 0;     // answers given, of any status
  int connections = 0;  // connections accepted
  int inFlight = 0;     // requests read and not yet answered or dropped
  int maxInFlight = 0;  // the most at once since the start
};

// One request as the server read it.
struct RequestRecord {
  std::string path;                            // the target without scheme and host
  std::map<std::string, std::string> headers;  // names in lower case
  std::chrono::steady_clock::time_point at;
};

class LoopbackTileServer {
 public:
  struct Options {
    TilePainter painter = patternedPixels;
    std::chrono::milliseconds latency{0};  // before each answer
    std::string cacheControl;              // sent with every tile when not empty
  };

  explicit LoopbackTileServer(Options options);
  LoopbackTileServer() : LoopbackTileServer(Options{}) {}
  ~LoopbackTileServer();
  LoopbackTileServer(const LoopbackTileServer&) = delete;
  LoopbackTileServer& operator=(const LoopbackTileServer&) = delete;

  int port() const { return port_; }
  std::string origin() const { return "http://127.0.0.1:" + std::to_string(port_); }

  // The next `times` requests for the tile at `path` (/xyz/...) get the
  // fault; then it is served normally.
  void setFault(const std::string& path, TileFault fault, int times = ALWAYS, int retryAfterSeconds = 0);
  // Answers the next `answers` requests; every request and connection after
  // them is closed unanswered: a server that stopped answering.
  void stopAnsweringAfter(int answers);
  // Answers again after stopAnsweringAfter.
  void resumeAnswering() { stopAnsweringAfter(-1); }

  // The body the server sends for the tile at `path`, and its ETag.
  std::string tileBytes(const std::string& path);
  std::string etagOf(const std::string& path);

  ServerCounters counters() const;
  void resetCounters();  // requests and counts from now on (the request log too)
  std::vector<RequestRecord> requests() const;
  int requestsFor(const std::string& path) const;

  // Waits until `condition` holds for the counters; false when `limit`
  // passed first.
  bool waitUntil(const std::function<bool(const ServerCounters&)>& condition,
                 std::chrono::milliseconds limit = EVENT_TIMEOUT) const;

 private:
  struct Fault {
    TileFault fault;
    int times;
    int retryAfter;
  };
  struct Request;

  void acceptLoop();
  void serve(int fd);
  bool answer(int fd, const Request& request);
  bool waitForClientToGo(int fd);
  std::string encodedTile(const std::string& path, const ServedTile& tile);
  void changed(const std::function<void(ServerCounters&)>& change);

  Options options_;
  int listener_ = -1;
  int wake_[2] = {-1, -1};  // readable once the server stops
  int port_ = 0;

  mutable std::mutex mutex_;
  mutable std::condition_variable changed_;
  ServerCounters counters_;
  std::vector<RequestRecord> log_;
  std::map<std::string, int> perPath_;
  std::map<std::string, Fault> faults_;
  std::map<std::string, std::string> encoded_;
  int answerLimit_ = -1;
  int admitted_ = 0;  // requests let through since stopAnsweringAfter
  std::vector<int> sockets_;
  std::vector<std::thread> threads_;
  std::thread acceptor_;
};

}  // namespace tilekml::testing
