#include "fetch/fetch_progress.h"

#include <cmath>
#include <cstdio>

namespace tilekml::fetch {
namespace {

std::string decimal(double value, int decimals) {
  char text[64];
  std::snprintf(text, sizeof text, "%.*f", decimals, value);
  return text;
}

std::string timeLeft(double seconds) {
  const auto whole = static_cast<long long>(std::ceil(seconds));
  if (whole < 60) return std::to_string(whole) + " 秒";
  if (whole < 3600) return std::to_string(whole / 60) + " 分 " + std::to_string(whole % 60) + " 秒";
  const long long minutes = (whole + 59) / 60;
  return std::to_string(minutes / 60) + " 時間 " + std::to_string(minutes % 60) + " 分";
}

}  // namespace

std::string formatProgressLine(const FetchProgress& progress) {
  std::string line = "取得 " + std::to_string(progress.done) + "/" + std::to_string(progress.total) + " 枚  " +
                     decimal(static_cast<double>(progress.bytes) / 1e6, 1) + " MB";
  const std::size_t asked = progress.done > progress.settledUnasked ? progress.done - progress.settledUnasked : 0;
  if (asked == 0 || !(progress.seconds > 0)) return line;
  const double rate = static_cast<double>(asked) / progress.seconds;
  line += "  " + (rate < 10 ? decimal(rate, 1) : decimal(std::round(rate), 0)) + " 枚/秒";
  if (progress.done < progress.total) {
    line += "  残り " + timeLeft(static_cast<double>(progress.total - progress.done) / rate);
  }
  return line;
}

bool ProgressThrottle::due(Clock::time_point now, bool final) {
  if (!final && last_ && now - *last_ < interval_) return false;
  last_ = now;
  return true;
}

std::string formatSummaryLine(const FetchSummary& summary) {
  std::string line = "取得 " + std::to_string(summary.total()) + " 枚: 新規 " + std::to_string(summary.fetched) +
                     ", キャッシュ " + std::to_string(summary.fromCache + summary.revalidated) + ", 無し " +
                     std::to_string(summary.missing);
  if (summary.failed > 0) line += ", 失敗 " + std::to_string(summary.failed);
  return line;
}

}  // namespace tilekml::fetch
