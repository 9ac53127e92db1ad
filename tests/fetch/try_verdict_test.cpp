// What a finished try means, and the pause before the next one.
#include <gtest/gtest.h>

#include "fetch/try_verdict.h"

namespace tilekml::fetch {
namespace {

TEST(TryVerdict, SortsAnswersAndTransferErrors) {
  struct Case {
    CURLcode code;
    long status;
    bool conditional;
    Verdict verdict;
    const char* reasonHolds;  // a part of the reason, for RETRY and FAIL
  };
  const Case cases[] = {
      {CURLE_OK, 200, false, Verdict::BODY, ""},
      {CURLE_OK, 200, true, Verdict::BODY, ""},
      {CURLE_OK, 304, true, Verdict::NOT_MODIFIED, ""},
      {CURLE_OK, 304, false, Verdict::FAIL, "304"},
      {CURLE_OK, 404, false, Verdict::MISSING, ""},
      {CURLE_OK, 408, false, Verdict::RETRY, "408"},
      {CURLE_OK, 429, false, Verdict::RETRY, "429"},
      {CURLE_OK, 500, false, Verdict::RETRY, "500"},
      {CURLE_OK, 503, true, Verdict::RETRY, "503"},
      {CURLE_OK, 599, false, Verdict::RETRY, "599"},
      {CURLE_OK, 204, false, Verdict::FAIL, "204"},
      {CURLE_OK, 301, false, Verdict::FAIL, "301"},
      {CURLE_OK, 403, false, Verdict::FAIL, "403"},
      {CURLE_OK, 410, false, Verdict::FAIL, "410"},
      {CURLE_OK, 600, false, Verdict::FAIL, "600"},
      {CURLE_OPERATION_TIMEDOUT, 0, false, Verdict::RETRY, "in time"},
      {CURLE_COULDNT_CONNECT, 0, false, Verdict::RETRY, "reached"},
      {CURLE_GOT_NOTHING, 0, false, Verdict::RETRY, "without an answer"},
      {CURLE_RECV_ERROR, 200, false, Verdict::RETRY, "dropped"},
      {CURLE_PARTIAL_FILE, 200, false, Verdict::RETRY, "dropped"},
      {CURLE_HTTP2_STREAM, 0, false, Verdict::RETRY, "dropped"},
      {CURLE_PEER_FAILED_VERIFICATION, 0, false, Verdict::FAIL, "certificate"},
      {CURLE_WRITE_ERROR, 200, false, Verdict::FAIL, "too large"},
      {CURLE_UNSUPPORTED_PROTOCOL, 0, false, Verdict::FAIL, "protocol"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.code) + " " + std::to_string(c.status));
    const TryVerdict verdict = judgeTry(c.code, c.status, c.conditional, "");
    EXPECT_EQ(verdict.verdict, c.verdict);
    EXPECT_NE(verdict.reason.find(c.reasonHolds), std::string::npos) << verdict.reason;
  }
}

TEST(TryVerdict, ReasonCarriesLibcurlsDetail) {
  const TryVerdict verdict = judgeTry(CURLE_COULDNT_CONNECT, 0, false, "Connection refused");
  EXPECT_EQ(verdict.reason, "the server could not be reached (Connection refused)");
}

TEST(TryVerdict, PausesGrowAndHonourRetryAfterUpToAMinute) {
  struct Case {
    int triesMade;
    double retryAfter;
    double scale;
    double pause;
  };
  const Case cases[] = {
      {1, -1, 1, 1},  {2, -1, 1, 2},  {3, -1, 1, 4},  {1, 0.5, 1, 1},  // a shorter Retry-After: the pause stands
      {1, 30, 1, 30}, {2, 30, 1, 30}, {1, 60, 1, 60}, {1, 3600, 1, 60}, {2, -1, 0.01, 0.02}, {1, 3600, 0.01, 0.6},
  };
  for (const Case& c : cases) {
    EXPECT_DOUBLE_EQ(retryPauseSeconds(c.triesMade, c.retryAfter, c.scale), c.pause)
        << c.triesMade << " " << c.retryAfter << " " << c.scale;
  }
}

}  // namespace
}  // namespace tilekml::fetch
