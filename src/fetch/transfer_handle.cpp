#include "fetch/transfer_handle.h"

#include "fetch/fetch_limits.h"

namespace tilekml::fetch {
namespace {

// Only collects the body; a body beyond any tile's size ends the transfer
// (libcurl then reports a write error).
std::size_t collectBody(char* data, std::size_t size, std::size_t count, void* user) {
  auto* body = static_cast<std::string*>(user);
  const std::size_t bytes = size * count;
  if (body->size() + bytes > MAX_TILE_BYTES) return 0;
  body->append(data, bytes);
  return bytes;
}

}  // namespace

TransferHandle::TransferHandle(const TransferSetup& setup) : handle_(curl_easy_init()) {
  if (handle_ == nullptr) return;
  CURL* h = handle_;
  // Only the tile server's own schemes; no redirects are followed (a tile
  // server does not send them, and a 3xx is then a failure).
  // Proxies come from the environment (http_proxy, https_proxy, no_proxy),
  // as libcurl reads them itself; TLS is verified against the system's
  // certificates, libcurl's default, set here so that it stays so.
  ok_ = curl_easy_setopt(h, CURLOPT_PROTOCOLS_STR, "http,https") == CURLE_OK &&
        curl_easy_setopt(h, CURLOPT_USERAGENT, setup.userAgent.c_str()) == CURLE_OK &&
        curl_easy_setopt(h, CURLOPT_HTTP_VERSION, long{CURL_HTTP_VERSION_2TLS}) == CURLE_OK &&
        // A second transfer waits to share a first connection's HTTP/2
        // streams rather than open a connection of its own.
        curl_easy_setopt(h, CURLOPT_PIPEWAIT, 1L) == CURLE_OK &&
        curl_easy_setopt(h, CURLOPT_SSL_VERIFYPEER, 1L) == CURLE_OK &&
        curl_easy_setopt(h, CURLOPT_SSL_VERIFYHOST, 2L) == CURLE_OK &&
        curl_easy_setopt(h, CURLOPT_CONNECTTIMEOUT_MS, setup.connectTimeoutMs) == CURLE_OK &&
        curl_easy_setopt(h, CURLOPT_LOW_SPEED_LIMIT, LOW_SPEED_BYTES) == CURLE_OK &&
        curl_easy_setopt(h, CURLOPT_LOW_SPEED_TIME, setup.lowSpeedSeconds) == CURLE_OK &&
        curl_easy_setopt(h, CURLOPT_MAXFILESIZE_LARGE, static_cast<curl_off_t>(MAX_TILE_BYTES)) == CURLE_OK &&
        // Signals would reach the tool's own handlers; timeouts work without.
        curl_easy_setopt(h, CURLOPT_NOSIGNAL, 1L) == CURLE_OK &&
        curl_easy_setopt(h, CURLOPT_WRITEFUNCTION, collectBody) == CURLE_OK &&
        curl_easy_setopt(h, CURLOPT_WRITEDATA, &body_) == CURLE_OK &&
        curl_easy_setopt(h, CURLOPT_ERRORBUFFER, error_) == CURLE_OK &&
        curl_easy_setopt(h, CURLOPT_PRIVATE, this) == CURLE_OK;
}

TransferHandle::~TransferHandle() {
  curl_easy_cleanup(handle_);
  curl_slist_free_all(headers_);
}

void TransferHandle::prepare(const std::string& url, const Validators* conditional) {
  body_.clear();
  error_[0] = '\0';
  curl_easy_setopt(handle_, CURLOPT_HTTPHEADER, nullptr);
  curl_slist_free_all(headers_);
  headers_ = nullptr;
  if (conditional != nullptr) {
    if (!conditional->etag.empty()) {
      headers_ = curl_slist_append(headers_, ("If-None-Match: " + conditional->etag).c_str());
    }
    if (!conditional->lastModified.empty()) {
      headers_ = curl_slist_append(headers_, ("If-Modified-Since: " + conditional->lastModified).c_str());
    }
  }
  curl_easy_setopt(handle_, CURLOPT_HTTPHEADER, headers_);
  curl_easy_setopt(handle_, CURLOPT_URL, url.c_str());
}

long TransferHandle::status() const {
  long status = 0;
  curl_easy_getinfo(handle_, CURLINFO_RESPONSE_CODE, &status);
  return status;
}

std::string TransferHandle::header(const char* name) const {
  curl_header* found = nullptr;
  if (curl_easy_header(handle_, name, 0, CURLH_HEADER, -1, &found) != CURLHE_OK) return {};
  return found->value;
}

Validators TransferHandle::validators() const { return {header("ETag"), header("Last-Modified")}; }

std::string TransferHandle::cacheControl() const { return header("Cache-Control"); }

double TransferHandle::retryAfterSeconds() const {
  curl_off_t seconds = 0;
  if (curl_easy_getinfo(handle_, CURLINFO_RETRY_AFTER, &seconds) != CURLE_OK || seconds <= 0) return -1;
  return static_cast<double>(seconds);
}

}  // namespace tilekml::fetch
