// The progress line, its throttle and the summary line.
#include <gtest/gtest.h>

#include "fetch/fetch_progress.h"

namespace tilekml::fetch {
namespace {

TEST(FetchProgress, LineShowsCountBytesRateAndTimeLeft) {
  struct Case {
    FetchProgress progress;
    const char* line;
  };
  const Case cases[] = {
      // 312 tiles in 312/85 s is 85 a second; 650 left take 7.65 s, shown as 8.
      {{962, 312, 0, 4100000, 312.0 / 85}, "取得 312/962 枚  4.1 MB  85 枚/秒  残り 8 秒"},
      {{962, 0, 0, 0, 0}, "取得 0/962 枚  0.0 MB"},
      {{962, 0, 0, 0, 2}, "取得 0/962 枚  0.0 MB"},
      // Tiles from the cache are done without a request: no rate from them.
      {{962, 400, 400, 0, 1}, "取得 400/962 枚  0.0 MB"},
      // 100 asked in 4 s after 400 from the cache: 25 a second, 462 left.
      {{962, 500, 400, 2049999, 4}, "取得 500/962 枚  2.0 MB  25 枚/秒  残り 19 秒"},
      {{10, 3, 0, 160000, 2}, "取得 3/10 枚  0.2 MB  1.5 枚/秒  残り 5 秒"},
      {{1000, 10, 0, 0, 10}, "取得 10/1000 枚  0.0 MB  1.0 枚/秒  残り 16 分 30 秒"},
      {{1000, 1, 0, 0, 10}, "取得 1/1000 枚  0.0 MB  0.1 枚/秒  残り 2 時間 47 分"},
      {{962, 962, 0, 12345678, 11.3}, "取得 962/962 枚  12.3 MB  85 枚/秒"},
  };
  for (const Case& c : cases) EXPECT_EQ(formatProgressLine(c.progress), c.line);
}

TEST(FetchProgress, ThrottleRedrawsAtMostTenTimesASecond) {
  using namespace std::chrono_literals;
  ProgressThrottle throttle;
  const ProgressThrottle::Clock::time_point start{};
  struct Step {
    std::chrono::milliseconds at;
    bool final;
    bool due;
  };
  const Step steps[] = {
      {0ms, false, true},                                                  // the first line at once
      {50ms, false, false},  {99ms, false, false},  {100ms, false, true},  // a tenth of a second after the last
      {150ms, false, false}, {199ms, false, false}, {230ms, false, true},  // counted from the last redraw, not a grid
      {240ms, true, true},                                                 // the end is always shown
      {300ms, false, false},                                               // and counts as a redraw
      {340ms, false, true},
  };
  for (const Step& step : steps) {
    EXPECT_EQ(throttle.due(start + step.at, step.final), step.due) << step.at.count() << " ms";
  }
}

TEST(FetchProgress, SummaryCountsRevalidatedTilesAsCached) {
  struct Case {
    FetchSummary summary;
    const char* line;
  };
  const Case cases[] = {
      {{958, 0, 0, 4, 0, 0, ""}, "取得 962 枚: 新規 958, キャッシュ 0, 無し 4"},
      {{0, 900, 62, 0, 0, 0, ""}, "取得 962 枚: 新規 0, キャッシュ 962, 無し 0"},
      {{10, 3, 2, 1, 2, 0, "x"}, "取得 18 枚: 新規 10, キャッシュ 5, 無し 1, 失敗 2"},
  };
  for (const Case& c : cases) EXPECT_EQ(formatSummaryLine(c.summary), c.line);
}

}  // namespace
}  // namespace tilekml::fetch
