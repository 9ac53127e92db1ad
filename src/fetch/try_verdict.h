// What one finished try of a tile means: a body to check, the cached bytes
// confirmed, no such tile, worth another try, or a failure; and how long to
// pause before the next try.
#pragma once

#include <curl/curl.h>

#include <string>

namespace tilekml::fetch {

enum class Verdict {
  BODY,          // 200: the body is the tile, once the caller's check accepts it
  NOT_MODIFIED,  // 304 to a conditional request: the cached bytes stand
  MISSING,       // 404: the server has no such tile
  RETRY,         // a timeout, a dropped connection, 408, 429 or 5xx
  FAIL,          // anything else: asking again would not help
};

struct TryVerdict {
  Verdict verdict = Verdict::FAIL;
  std::string reason;  // for RETRY and FAIL: one phrase saying what went wrong
};

// Judges a try from libcurl's result, the HTTP status (0 when none came),
// whether the request was conditional, and libcurl's own detail of the
// error (may be empty).
TryVerdict judgeTry(CURLcode code, long status, bool conditional, const std::string& detail);

// The pause before the next try after `triesMade` tries (1 or more):
// FIRST_PAUSE_SECONDS, doubled for each try after the first, or the
// server's Retry-After (negative when it sent none) where that is longer,
// up to MAX_RETRY_AFTER_SECONDS; all of it times `timeScale`.
double retryPauseSeconds(int triesMade, double retryAfterSeconds, double timeScale);

}  // namespace tilekml::fetch
