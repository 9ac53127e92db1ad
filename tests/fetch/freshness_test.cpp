// How long a tile stays fresh, read from its server's Cache-Control.
#include <gtest/gtest.h>

#include "fetch/fetch_limits.h"
#include "fetch/freshness.h"

namespace tilekml::fetch {
namespace {

TEST(Freshness, ReadsMaxAgeAndTheDirectivesThatForbidReuse) {
  struct Case {
    const char* cacheControl;
    std::int64_t seconds;
  };
  const Case cases[] = {
      {"", DEFAULT_MAX_AGE_SECONDS},
      {"max-age=600", 600},
      {"public, max-age=3600", 3600},
      {" MAX-AGE = 5 ", 5},
      {"max-age=\"60\"", 60},
      {"max-age=0", 0},
      {"no-cache", 0},
      {"max-age=600, no-store", 0},
      {"No-Cache=\"Set-Cookie\"", 0},
      {"s-maxage=5", DEFAULT_MAX_AGE_SECONDS},  // for shared caches only
      {"max-age=", DEFAULT_MAX_AGE_SECONDS},
      {"max-age=abc", DEFAULT_MAX_AGE_SECONDS},
      {"max-age=-5", DEFAULT_MAX_AGE_SECONDS},
      {"max-age", DEFAULT_MAX_AGE_SECONDS},
      {"max-age=99999999999999999999999", 2147483647},
      {"public,,max-age=7", 7},
  };
  for (const Case& c : cases) EXPECT_EQ(freshSeconds(c.cacheControl), c.seconds) << c.cacheControl;
}

}  // namespace
}  // namespace tilekml::fetch
