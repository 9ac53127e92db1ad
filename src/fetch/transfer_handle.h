// One libcurl easy handle, set up once and reused for tile after tile, so
// that its connection stays alive between them: the options every request
// shares, the answer's body and the headers the cache keeps.
#pragma once

#include <curl/curl.h>

#include <cstddef>
#include <string>
#include <utility>

#include "fetch/tile_cache.h"

namespace tilekml::fetch {

struct TransferSetup {
  std::string userAgent;  // tilekml/VERSION
  long connectTimeoutMs = 0;
  long lowSpeedSeconds = 0;  // a transfer under LOW_SPEED_BYTES a second this long is ended
};

class TransferHandle {
 public:
  explicit TransferHandle(const TransferSetup& setup);
  ~TransferHandle();
  TransferHandle(const TransferHandle&) = delete;
  TransferHandle& operator=(const TransferHandle&) = delete;

  // False when libcurl could not make the handle or refused an option.
  bool ok() const { return ok_; }
  CURL* handle() const { return handle_; }

  // Points the handle at `url` for a new request, conditional on the
  // validators when `conditional` is given; the last answer is dropped.
  void prepare(const std::string& url, const Validators* conditional);

  // The answer so far: body, status (0 when none came), the validators and
  // Cache-Control it carried, its Retry-After in seconds (negative when
  // none), and libcurl's detail of an error.
  const std::string& body() const { return body_; }
  // The body, taken out of the handle for the next request to fill anew.
  std::string takeBody() { return std::exchange(body_, {}); }
  long status() const;
  Validators validators() const;
  std::string cacheControl() const;
  double retryAfterSeconds() const;
  std::string errorDetail() const { return error_; }

  // The work item the handle is busy with.
  std::size_t item = 0;

 private:
  std::string header(const char* name) const;

  CURL* handle_ = nullptr;
  curl_slist* headers_ = nullptr;
  std::string body_;
  char error_[CURL_ERROR_SIZE] = {};
  bool ok_ = false;
};

}  // namespace tilekml::fetch
