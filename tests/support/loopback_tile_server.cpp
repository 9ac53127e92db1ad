#include "support/loopback_tile_server.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <optional>
#include <stdexcept>
#include <string_view>

namespace tilekml::testing {
namespace {

constexpr const char* LAST_MODIFIED = "Wed, 01 Jan 2025 00:00:00 GMT";
constexpr const char* HTML_PAGE =
    "<!DOCTYPE html><html><head><title>503 Service Unavailable</title></head>"
    "<body><h1>Service Unavailable</h1></body></html>\n";
// A request head longer than this is not one the fetcher sends.
constexpr std::size_t LONGEST_HEAD = 64 * 1024;

std::string lowerCase(std::string text) {
  for (char& c : text) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return text;
}

bool sendAll(int fd, std::string_view bytes) {
  while (!bytes.empty()) {
    const ssize_t sent = ::send(fd, bytes.data(), bytes.size(), MSG_NOSIGNAL);
    if (sent <= 0) return false;
    bytes.remove_prefix(static_cast<std::size_t>(sent));
  }
  return true;
}

// /xyz/{layer}/{z}/{x}/{y}.{png|jpg}, or nothing.
std::optional<ServedTile> parseTilePath(const std::string& path) {
  char layer[128];
  char extension[8];
  int z = 0;
  long long x = 0;
  long long y = 0;
  int end = 0;
  if (std::sscanf(path.c_str(), "/xyz/%127[^/]/%d/%lld/%lld.%7[a-z]%n", layer, &z, &x, &y, extension, &end) != 5 ||
      static_cast<std::size_t>(end) != path.size()) {
    return std::nullopt;
  }
  const std::string ext = extension;
  if (ext != "png" && ext != "jpg") return std::nullopt;
  return ServedTile{layer, z, x, y, ext};
}

std::string hashTag(const std::string& bytes) {
  std::uint64_t hash = 0xcbf29ce484222325ULL;  // FNV-1a, 64 bits
  for (char c : bytes) hash = (hash ^ static_cast<unsigned char>(c)) * 0x100000001b3ULL;
  char text[24];
  std::snprintf(text, sizeof text, "\"%016llx\"", static_cast<unsigned long long>(hash));
  return text;
}

}  // namespace

Pixels patternedPixels(const ServedTile& tile) {
  Pixels pixels;
  pixels.bytes.resize(static_cast<std::size_t>(pixels.width * pixels.height * 3));
  std::size_t i = 0;
  // A little noise keeps the PNG near the size of a map tile's (about
  // 20 KB) instead of compressing to nothing.
  std::uint32_t noise = static_cast<std::uint32_t>(tile.x * 7919 + tile.y * 104729 + tile.z);
  for (int row = 0; row < pixels.height; ++row) {
    for (int column = 0; column < pixels.width; ++column) {
      noise = noise * 1664525u + 1013904223u;
      const int grain = (noise >> 30) == 0 ? 8 : 0;
      pixels.bytes[i++] = static_cast<std::uint8_t>(column + tile.x * 37 + grain);
      pixels.bytes[i++] = static_cast<std::uint8_t>(row + tile.y * 53);
      pixels.bytes[i++] = static_cast<std::uint8_t>(((column / 8) ^ (row / 8)) * 9 + tile.z * 11);
    }
  }
  return pixels;
}

struct LoopbackTileServer::Request {
  std::string path;
  std::map<std::string, std::string> headers;
  bool keepAlive = true;

  std::string header(const std::string& name) const {
    auto found = headers.find(name);
    return found == headers.end() ? std::string() : found->second;
  }
};

LoopbackTileServer::LoopbackTileServer(Options options) : options_(std::move(options)) {
  listener_ = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  address.sin_port = 0;
  socklen_t length = sizeof address;
  if (listener_ < 0 || ::bind(listener_, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 ||
      ::listen(listener_, 128) != 0 || ::getsockname(listener_, reinterpret_cast<sockaddr*>(&address), &length) != 0 ||
      ::pipe2(wake_, O_CLOEXEC) != 0) {
    throw std::runtime_error("the loopback tile server cannot listen");
  }
  port_ = ntohs(address.sin_port);
  acceptor_ = std::thread([this] { acceptLoop(); });
}

LoopbackTileServer::~LoopbackTileServer() {
  [[maybe_unused]] const ssize_t woken = ::write(wake_[1], "x", 1);
  {
    std::lock_guard lock(mutex_);
    for (int fd : sockets_) ::shutdown(fd, SHUT_RDWR);
  }
  acceptor_.join();
  for (std::thread& thread : threads_) thread.join();
  for (int fd : sockets_) ::close(fd);
  ::close(listener_);
  ::close(wake_[0]);
  ::close(wake_[1]);
}

void LoopbackTileServer::acceptLoop() {
  while (true) {
    pollfd watched[2] = {{listener_, POLLIN, 0}, {wake_[0], POLLIN, 0}};
    if (::poll(watched, 2, -1) < 0) continue;
    if (watched[1].revents != 0) return;
    const int fd = ::accept4(listener_, nullptr, nullptr, SOCK_CLOEXEC);
    if (fd < 0) continue;
    const int on = 1;
    ::setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &on, sizeof on);
    std::lock_guard lock(mutex_);
    if (answerLimit_ >= 0 && admitted_ >= answerLimit_) {
      ::close(fd);
      continue;
    }
    ++counters_.connections;
    sockets_.push_back(fd);
    threads_.emplace_back([this, fd] { serve(fd); });
    changed_.notify_all();
  }
}

void LoopbackTileServer::serve(int fd) {
  std::string buffer;
  while (true) {
    std::size_t headEnd;
    while ((headEnd = buffer.find("\r\n\r\n")) == std::string::npos) {
      if (buffer.size() > LONGEST_HEAD) return (void)::shutdown(fd, SHUT_RDWR);
      pollfd watched[2] = {{fd, POLLIN, 0}, {wake_[0], POLLIN, 0}};
      if (::poll(watched, 2, -1) < 0) continue;
      if (watched[1].revents != 0) return;
      char chunk[4096];
      const ssize_t got = ::recv(fd, chunk, sizeof chunk, 0);
      if (got <= 0) return (void)::shutdown(fd, SHUT_RDWR);
      buffer.append(chunk, static_cast<std::size_t>(got));
    }
    const std::string head = buffer.substr(0, headEnd);
    buffer.erase(0, headEnd + 4);

    Request request;
    std::size_t lineEnd = head.find("\r\n");
    const std::string requestLine = head.substr(0, lineEnd);
    const std::size_t firstSpace = requestLine.find(' ');
    const std::size_t lastSpace = requestLine.rfind(' ');
    std::string target = requestLine.substr(firstSpace + 1, lastSpace - firstSpace - 1);
    bool proxied = false;
    if (const std::size_t scheme = target.find("://"); scheme != std::string::npos) {
      proxied = true;
      const std::size_t slash = target.find('/', scheme + 3);
      target = slash == std::string::npos ? "/" : target.substr(slash);
    }
    request.path = target;
    while (lineEnd != std::string::npos) {
      const std::size_t next = head.find("\r\n", lineEnd + 2);
      const std::string line =
          head.substr(lineEnd + 2, next == std::string::npos ? std::string::npos : next - lineEnd - 2);
      lineEnd = next;
      const std::size_t colon = line.find(':');
      if (colon == std::string::npos) continue;
      std::string value = line.substr(colon + 1);
      value.erase(0, value.find_first_not_of(' '));
      request.headers[lowerCase(line.substr(0, colon))] = value;
    }
    request.keepAlive = lowerCase(request.header("connection")) != "close";
    const bool conditional = request.headers.count("if-none-match") + request.headers.count("if-modified-since") > 0;

    bool stopped = false;
    changed([&](ServerCounters& counters) {
      ++counters.requests;
      counters.conditional += conditional ? 1 : 0;
      counters.proxied += proxied ? 1 : 0;
      log_.push_back({request.path, request.headers, std::chrono::steady_clock::now()});
      ++perPath_[request.path];
      stopped = answerLimit_ >= 0 && admitted_ >= answerLimit_;
      if (!stopped) ++admitted_;
      if (!stopped) counters.maxInFlight = std::max(counters.maxInFlight, ++counters.inFlight);
    });
    if (stopped) return (void)::shutdown(fd, SHUT_RDWR);
    const bool keepAlive = answer(fd, request);
    changed([](ServerCounters& counters) { --counters.inFlight; });
    if (!keepAlive) return (void)::shutdown(fd, SHUT_RDWR);
  }
}

bool LoopbackTileServer::answer(int fd, const Request& request) {
  const auto tile = parseTilePath(request.path);
  std::optional<Fault> fault;
  std::string bytes;
  {
    std::lock_guard lock(mutex_);
    if (auto found = faults_.find(request.path); found != faults_.end() && found->second.times != 0) {
      fault = found->second;
      if (found->second.times > 0) --found->second.times;
    }
  }
  if (tile) bytes = encodedTile(request.path, *tile);
  if (options_.latency.count() > 0) std::this_thread::sleep_for(options_.latency);

  std::string status = "200 OK";
  std::string type = tile && tile->extension == "jpg" ? "image/jpeg" : "image/png";
  std::string body = bytes;
  std::string extra;
  std::size_t statedLength = 0;
  bool keepAlive = request.keepAlive;
  const std::string etag = hashTag(bytes);
  if (!tile || (fault && fault->fault == TileFault::NOT_FOUND)) {
    status = "404 Not Found";
    body.clear();
  } else if (fault && (fault->fault == TileFault::UNAVAILABLE || fault->fault == TileFault::TOO_MANY)) {
    status = fault->fault == TileFault::UNAVAILABLE ? "503 Service Unavailable" : "429 Too Many Requests";
    body.clear();
    if (fault->retryAfter > 0) extra += "Retry-After: " + std::to_string(fault->retryAfter) + "\r\n";
  } else if (fault && fault->fault == TileFault::STALL) {
    waitForClientToGo(fd);
    return false;
  } else if (fault && fault->fault == TileFault::HTML) {
    type = "text/html";
    body = HTML_PAGE;
  } else if (fault && fault->fault == TileFault::TRUNCATED) {
    body.resize(body.size() / 2);
  } else if (fault && fault->fault == TileFault::DROPPED) {
    statedLength = body.size();
    body.resize(body.size() / 2);
    keepAlive = false;
  } else {
    extra += "ETag: " + etag + "\r\nLast-Modified: " + LAST_MODIFIED + "\r\n";
    if (!options_.cacheControl.empty()) extra += "Cache-Control: " + options_.cacheControl + "\r\n";
    const std::string ifNoneMatch = request.header("if-none-match");
    const bool matches = request.headers.count("if-none-match")
                             ? ifNoneMatch == "*" || ifNoneMatch.find(etag) != std::string::npos
                             : request.header("if-modified-since") == LAST_MODIFIED;
    if (matches) {
      status = "304 Not Modified";
      body.clear();
    }
  }
  const bool notModified = status.starts_with("304");
  std::string head = "HTTP/1.1 " + status + "\r\n";
  if (!notModified) {
    head += "Content-Type: " + type +
            "\r\nContent-Length: " + std::to_string(statedLength > 0 ? statedLength : body.size()) + "\r\n";
  }
  head += extra + (keepAlive ? "Connection: keep-alive\r\n" : "Connection: close\r\n") + "\r\n";
  // Counted before it is sent: once the client has the answer, a test may
  // read the counters, and they must already hold it.
  changed([&](ServerCounters& counters) {
    ++counters.answered;
    counters.bodies += status.starts_with("200") ? 1 : 0;
    counters.notModified += notModified ? 1 : 0;
  });
  return sendAll(fd, head + body) && keepAlive;
}

bool LoopbackTileServer::waitForClientToGo(int fd) {
  pollfd watched[2] = {{fd, POLLIN, 0}, {wake_[0], POLLIN, 0}};
  while (::poll(watched, 2, -1) < 0) {
  }
  return watched[0].revents != 0;
}

std::string LoopbackTileServer::encodedTile(const std::string& path, const ServedTile& tile) {
  std::lock_guard lock(mutex_);
  auto found = encoded_.find(path);
  if (found == encoded_.end()) {
    const Pixels pixels = options_.painter(tile);
    found = encoded_.emplace(path, tile.extension == "jpg" ? encodeJpeg(pixels) : encodePng(pixels)).first;
  }
  return found->second;
}

void LoopbackTileServer::changed(const std::function<void(ServerCounters&)>& change) {
  std::lock_guard lock(mutex_);
  change(counters_);
  changed_.notify_all();
}

void LoopbackTileServer::setFault(const std::string& path, TileFault fault, int times, int retryAfterSeconds) {
  std::lock_guard lock(mutex_);
  faults_[path] = {fault, times, retryAfterSeconds};
}

void LoopbackTileServer::stopAnsweringAfter(int answers) {
  std::lock_guard lock(mutex_);
  answerLimit_ = answers;
  admitted_ = 0;
}

std::string LoopbackTileServer::tileBytes(const std::string& path) {
  const auto tile = parseTilePath(path);
  if (!tile) throw std::invalid_argument("not a tile path: " + path);
  return encodedTile(path, *tile);
}

std::string LoopbackTileServer::etagOf(const std::string& path) { return hashTag(tileBytes(path)); }

ServerCounters LoopbackTileServer::counters() const {
  std::lock_guard lock(mutex_);
  return counters_;
}

void LoopbackTileServer::resetCounters() {
  std::lock_guard lock(mutex_);
  const int inFlight = counters_.inFlight;
  counters_ = ServerCounters{};
  counters_.inFlight = inFlight;
  counters_.maxInFlight = inFlight;
  log_.clear();
  perPath_.clear();
}

std::vector<RequestRecord> LoopbackTileServer::requests() const {
  std::lock_guard lock(mutex_);
  return log_;
}

int LoopbackTileServer::requestsFor(const std::string& path) const {
  std::lock_guard lock(mutex_);
  auto found = perPath_.find(path);
  return found == perPath_.end() ? 0 : found->second;
}

bool LoopbackTileServer::waitUntil(const std::function<bool(const ServerCounters&)>& condition,
                                   std::chrono::milliseconds limit) const {
  std::unique_lock lock(mutex_);
  return changed_.wait_for(lock, limit, [&] { return condition(counters_); });
}

}  // namespace tilekml::testing
