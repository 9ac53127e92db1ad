// What a fetch tells its user while it runs and at its end: the progress
// line (UTF-8, one line redrawn in place), the throttle that keeps its
// redraws to ten a second, and the summary line.
#pragma once

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>

namespace tilekml::fetch {

struct FetchProgress {
  std::size_t total = 0;           // tiles of the plan
  std::size_t done = 0;            // tiles settled, whatever the outcome
  std::size_t settledUnasked = 0;  // of those, settled before any request (from the cache): not in the rate
  std::uint64_t bytes = 0;         // bytes of the bodies received
  double seconds = 0;              // since the fetch began
};

// `取得 312/962 枚  4.1 MB  85 枚/秒  残り 8 秒`: tiles done of total, the
// bytes received in megabytes (10^6 bytes, one decimal), the tiles asked
// for a second (one decimal under 10) and the time left at that rate
// (seconds, then minutes and seconds, then hours and minutes). The rate and
// the time left appear once a tile has been asked for and answered; the
// time left goes when every tile is done.
std::string formatProgressLine(const FetchProgress& progress);

// Redraws at most once every `interval` (ten a second by default), from a
// clock the caller reads, so that tests can drive it.
class ProgressThrottle {
 public:
  using Clock = std::chrono::steady_clock;
  explicit ProgressThrottle(Clock::duration interval = std::chrono::milliseconds(100)) : interval_(interval) {}

  // Whether to redraw at `now`: the first time, then once `interval` has
  // passed since the last redraw; always for the `final` state, so that the
  // last line shows the end.
  bool due(Clock::time_point now, bool final = false);

 private:
  Clock::duration interval_;
  std::optional<Clock::time_point> last_;
};

// How a fetch settled its tiles.
struct FetchSummary {
  std::size_t fetched = 0;      // new bytes from the server
  std::size_t fromCache = 0;    // fresh in the cache, not asked for
  std::size_t revalidated = 0;  // asked again, the server confirmed the cached bytes (304)
  std::size_t missing = 0;      // the server has no such tile (404, now or remembered)
  std::size_t failed = 0;       // could not be had
  std::uint64_t bytes = 0;      // bytes of the bodies received
  std::string firstFailure;     // the first failed tile and why; empty when none failed

  std::size_t total() const { return fetched + fromCache + revalidated + missing + failed; }
};

// `取得 962 枚: 新規 958, キャッシュ 0, 無し 4`, the cached count taking
// in the revalidated tiles; `, 失敗 N` is added when tiles failed.
std::string formatSummaryLine(const FetchSummary& summary);

}  // namespace tilekml::fetch
