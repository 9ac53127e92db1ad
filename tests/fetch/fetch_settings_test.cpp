// The environment settings of fetching: the values taken, the ones refused.
#include <gtest/gtest.h>

#include <cstdint>
#include <optional>

#include "fetch/fetch_settings.h"

namespace tilekml::fetch {
namespace {

TEST(FetchSettings, TimeScaleIsAFractionUpToOne) {
  struct Case {
    const char* value;
    std::optional<double> scale;  // nothing: refused
  };
  const Case cases[] = {
      {nullptr, 1.0}, {"", 1.0},   {"1", 1.0},   {"0.01", 0.01}, {"2.5e-3", 0.0025}, {"0", {}},   {"-0.5", {}},
      {"1.5", {}},    {"abc", {}}, {"0.5s", {}}, {"nan", {}},    {" 0.5", {}},       {"inf", {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.value ? c.value : "(unset)");
    auto scale = fetchTimeScale(c.value);
    ASSERT_EQ(scale.ok(), c.scale.has_value());
    if (c.scale) {
      EXPECT_DOUBLE_EQ(scale.value(), *c.scale);
    } else {
      EXPECT_NE(scale.refusal().message.find("TILEKML_FETCH_TIME_SCALE"), std::string::npos);
    }
  }
}

TEST(FetchSettings, CacheCapIsBytesWithBinaryUnits) {
  struct Case {
    const char* value;
    std::optional<std::uint64_t> bytes;
  };
  const Case cases[] = {
      {nullptr, 2147483648ULL},
      {"", 2147483648ULL},
      {"0", 0},
      {"1000", 1000},
      {"10k", 10240},
      {"10M", 10485760},
      {"2G", 2147483648ULL},
      {"1t", 1099511627776ULL},
      {"18446744073709551615", 18446744073709551615ULL},
      {"16777215T", 16777215ULL << 40},
      {"16777216T", {}},  // 2^64: one past the largest
      {"99999999999999999999", {}},
      {"-1", {}},
      {"M", {}},
      {"5X", {}},
      {"5MB", {}},
      {"1.5G", {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.value ? c.value : "(unset)");
    auto bytes = cacheMaxBytes(c.value);
    ASSERT_EQ(bytes.ok(), c.bytes.has_value());
    if (c.bytes) {
      EXPECT_EQ(bytes.value(), *c.bytes);
    } else {
      EXPECT_NE(bytes.refusal().message.find("TILEKML_CACHE_MAX"), std::string::npos);
    }
  }
}

TEST(FetchSettings, CacheDirectoryFollowsTheXdgRules) {
  struct Case {
    const char* xdgCacheHome;
    const char* home;
    std::optional<std::string> directory;
  };
  const Case cases[] = {
      {"/var/cache/me", "/home/me", "/var/cache/me/tilekml"},
      {nullptr, "/home/me", "/home/me/.cache/tilekml"},
      {"", "/home/me", "/home/me/.cache/tilekml"},
      {"relative/cache", "/home/me", "/home/me/.cache/tilekml"},  // a relative one is ignored
      {"/c", nullptr, "/c/tilekml"},
      {nullptr, nullptr, {}},
      {nullptr, "", {}},
      {"relative", "also/relative", {}},
  };
  for (const Case& c : cases) {
    auto directory = cacheDirectory(c.xdgCacheHome, c.home);
    SCOPED_TRACE(c.xdgCacheHome ? c.xdgCacheHome : "(unset)");
    ASSERT_EQ(directory.ok(), c.directory.has_value());
    if (c.directory) {
      EXPECT_EQ(directory.value(), *c.directory);
    }
  }
}

}  // namespace
}  // namespace tilekml::fetch
