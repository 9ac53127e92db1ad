#include "fetch/try_verdict.h"

#include <algorithm>
#include <cmath>

#include "fetch/fetch_limits.h"

namespace tilekml::fetch {
namespace {

// The phrase of a libcurl error, and whether another try may get through.
struct TransferError {
  const char* phrase;
  bool transient;
};

TransferError transferError(CURLcode code) {
  switch (code) {
    case CURLE_OPERATION_TIMEDOUT:
      return {"the server did not answer in time", true};
    case CURLE_COULDNT_CONNECT:
      return {"the server could not be reached", true};
    case CURLE_COULDNT_RESOLVE_HOST:
    case CURLE_COULDNT_RESOLVE_PROXY:
      return {"the server's name could not be resolved", true};
    case CURLE_GOT_NOTHING:
      return {"the server closed the connection without an answer", true};
    case CURLE_SEND_ERROR:
    case CURLE_RECV_ERROR:
    case CURLE_PARTIAL_FILE:
    case CURLE_HTTP2:
    case CURLE_HTTP2_STREAM:
      return {"the connection was dropped during the answer", true};
    case CURLE_SSL_CONNECT_ERROR:
      return {"the secure connection could not be set up", true};
    case CURLE_PEER_FAILED_VERIFICATION:
      return {"the server's certificate could not be verified", false};
    case CURLE_WRITE_ERROR:
    case CURLE_FILESIZE_EXCEEDED:
      return {"the answer is too large to be a tile", false};
    default:
      return {nullptr, false};
  }
}

}  // namespace

TryVerdict judgeTry(CURLcode code, long status, bool conditional, const std::string& detail) {
  if (code != CURLE_OK) {
    const TransferError error = transferError(code);
    std::string reason = error.phrase != nullptr ? error.phrase : curl_easy_strerror(code);
    if (!detail.empty()) reason += " (" + detail + ")";
    return {error.transient ? Verdict::RETRY : Verdict::FAIL, reason};
  }
  const std::string answered = "the server answered " + std::to_string(status);
  if (status == 200) return {Verdict::BODY, {}};
  if (status == 304) {
    if (conditional) return {Verdict::NOT_MODIFIED, {}};
    return {Verdict::FAIL, answered + " to a request that was not conditional"};
  }
  if (status == 404) return {Verdict::MISSING, {}};
  if (status == 408 || status == 429 || (status >= 500 && status <= 599)) return {Verdict::RETRY, answered};
  return {Verdict::FAIL, answered};
}

double retryPauseSeconds(int triesMade, double retryAfterSeconds, double timeScale) {
  const double growing = FIRST_PAUSE_SECONDS * std::ldexp(1.0, std::max(0, triesMade - 1));
  const double asked = std::min(retryAfterSeconds, MAX_RETRY_AFTER_SECONDS);
  return std::max(growing, asked) * timeScale;
}

}  // namespace tilekml::fetch
