#include "fetch/tile_fetcher.h"

#include <curl/curl.h>

#include <algorithm>
#include <cmath>
#include <ctime>
#include <deque>
#include <memory>
#include <optional>

#include "fetch/freshness.h"
#include "fetch/transfer_handle.h"
#include "fetch/try_verdict.h"

namespace tilekml::fetch {
namespace {

using Steady = std::chrono::steady_clock;

// libcurl's global state is set up once a process, before any handle.
bool curlStarted() {
  static const bool started = curl_global_init(CURL_GLOBAL_DEFAULT) == CURLE_OK;
  return started;
}

struct MultiDeleter {
  void operator()(CURLM* multi) const { curl_multi_cleanup(multi); }
};

// A tile still to be settled.
struct Work {
  std::optional<CacheEntry> entry;  // what the cache held at the start
  bool conditional = false;         // asked with the entry's validators
  int tries = 0;
};

// What a finished transfer brought that still needs work: a body to check
// and keep, a 304 or a 404 to note in the cache.
struct Answer {
  std::size_t item = 0;
  Verdict verdict = Verdict::BODY;
  std::string body;
  Validators validators;
  std::int64_t maxAge = 0;
};

// One call of fetchTiles: the queue, the handles and the one loop.
class FetchRun {
 public:
  FetchRun(std::span<const TileAddress> tiles, TileCache& cache, const FetchOptions& options)
      : tiles_(tiles), cache_(cache), options_(options), work_(tiles.size()) {
    report_.tiles.resize(tiles.size());
    progress_.total = tiles.size();
  }

  Result<FetchReport> run();

 private:
  Result<> settleFromCache();
  Result<> startCurl();
  void startDueTransfers();
  void collect(TransferHandle& transfer, CURLcode code);
  void keep(Answer& answer);
  void keepBody(Answer& answer);
  void keepRevalidated(const Answer& answer);
  void retryOrFail(std::size_t item, const std::string& reason, double retryAfter);
  void settle(std::size_t item, TileState state, std::int64_t fetched, std::string reason = {});
  void giveUp();
  void reportProgress(bool final);
  long pollTimeoutMs() const;

  std::int64_t now() const { return options_.now ? options_.now() : static_cast<std::int64_t>(std::time(nullptr)); }
  ProgressThrottle::Clock::time_point clock() const { return options_.clock ? options_.clock() : Steady::now(); }

  std::span<const TileAddress> tiles_;
  TileCache& cache_;
  const FetchOptions& options_;
  std::vector<Work> work_;
  FetchReport report_;

  std::deque<std::size_t> ready_;   // to be asked for, in this order
  std::vector<Answer> answers_;     // collected, not yet checked and kept
  Steady::time_point notBefore_{};  // no new request before this (a pause after a failed try)
  int failedInARow_ = 0;
  bool givenUp_ = false;

  std::unique_ptr<CURLM, MultiDeleter> multi_;
  std::vector<std::unique_ptr<TransferHandle>> handles_;
  std::vector<TransferHandle*> idle_;
  int inFlight_ = 0;

  FetchProgress progress_;
  ProgressThrottle throttle_;
  ProgressThrottle::Clock::time_point started_{};
};

Result<FetchReport> FetchRun::run() {
  if (tiles_.size() > MAX_FETCH_TILES) {
    return Refusal{"a fetch of " + std::to_string(tiles_.size()) + " tiles is more than the " +
                   std::to_string(MAX_FETCH_TILES) + " a run may fetch"};
  }
  if (options_.connections < MIN_CONNECTIONS || options_.connections > MAX_CONNECTIONS) {
    return Refusal{"the connections must be " + std::to_string(MIN_CONNECTIONS) + " to " +
                   std::to_string(MAX_CONNECTIONS) + ", not " + std::to_string(options_.connections)};
  }
  started_ = clock();
  if (auto looked = settleFromCache(); !looked.ok()) return looked.refusal();
  progress_.settledUnasked = progress_.done;
  reportProgress(false);
  if (!ready_.empty()) {
    if (auto started = startCurl(); !started.ok()) return started.refusal();
  }
  while (true) {
    if (options_.stopRequested && options_.stopRequested()) {
      report_.stopped = true;
      return std::move(report_);
    }
    startDueTransfers();
    if (inFlight_ == 0 && (ready_.empty() || givenUp_)) break;
    int running = 0;
    if (curl_multi_perform(multi_.get(), &running) != CURLM_OK) return Refusal{"libcurl failed during the fetch"};
    int queued = 0;
    bool finished = false;
    while (CURLMsg* message = curl_multi_info_read(multi_.get(), &queued)) {
      if (message->msg != CURLMSG_DONE) continue;
      finished = true;
      void* owner = nullptr;
      curl_easy_getinfo(message->easy_handle, CURLINFO_PRIVATE, &owner);
      const CURLcode code = message->data.result;
      collect(*static_cast<TransferHandle*>(owner), code);
    }
    if (!answers_.empty()) {
      // The next requests go out before the answers are checked and kept,
      // so that the server's time and ours overlap.
      startDueTransfers();
      if (curl_multi_perform(multi_.get(), &running) != CURLM_OK) return Refusal{"libcurl failed during the fetch"};
      for (Answer& answer : answers_) keep(answer);
      answers_.clear();
    }
    reportProgress(false);
    // Transfers that ended during the last perform are read before any
    // wait: waiting now would sit out the whole timeout with a handle free.
    if (finished) continue;
    const long timeout = pollTimeoutMs();
    if (timeout > 0) curl_multi_poll(multi_.get(), nullptr, 0, static_cast<int>(timeout), nullptr);
  }
  if (givenUp_) giveUp();
  reportProgress(true);
  return std::move(report_);
}

Result<> FetchRun::settleFromCache() {
  const std::int64_t at = now();
  auto entries = cache_.lookUp(options_.server, tiles_, at);
  if (!entries.ok()) return entries.refusal();
  for (std::size_t item = 0; item < tiles_.size(); ++item) {
    Work& work = work_[item];
    work.entry = std::move(entries.value()[item]);
    const CacheEntry* entry = work.entry ? &*work.entry : nullptr;
    if (entry != nullptr && entry->freshAt(at) && (!options_.refresh || entry->missing)) {
      // A remembered 404 is believed for its day even on a refresh: the
      // server said it has no such tile, and asking again is all cost.
      settle(item, entry->missing ? TileState::MISSING : TileState::FROM_CACHE, entry->fetched);
      continue;
    }
    work.conditional = entry != nullptr && !entry->missing &&
                       (!entry->validators.etag.empty() || !entry->validators.lastModified.empty());
    ready_.push_back(item);
  }
  return DONE;
}

Result<> FetchRun::startCurl() {
  if (!curlStarted()) return Refusal{"libcurl cannot be started"};
  multi_.reset(curl_multi_init());
  if (!multi_) return Refusal{"libcurl cannot be started"};
  const long connections = options_.connections;
  curl_multi_setopt(multi_.get(), CURLMOPT_PIPELINING, long{CURLPIPE_MULTIPLEX});
  curl_multi_setopt(multi_.get(), CURLMOPT_MAX_HOST_CONNECTIONS, connections);
  curl_multi_setopt(multi_.get(), CURLMOPT_MAX_TOTAL_CONNECTIONS, connections);
  const TransferSetup setup{
      "tilekml/" + options_.version,
      std::max(1L, std::lround(CONNECT_TIMEOUT_SECONDS * 1000 * options_.timeScale)),
      // libcurl counts the low-speed time in whole seconds.
      std::max(1L, std::lround(LOW_SPEED_SECONDS * options_.timeScale)),
  };
  for (int i = 0; i < options_.connections; ++i) {
    handles_.push_back(std::make_unique<TransferHandle>(setup));
    if (!handles_.back()->ok()) return Refusal{"libcurl cannot be started"};
    idle_.push_back(handles_.back().get());
  }
  return DONE;
}

void FetchRun::startDueTransfers() {
  if (givenUp_ || Steady::now() < notBefore_) return;
  while (!idle_.empty() && !ready_.empty()) {
    const std::size_t item = ready_.front();
    ready_.pop_front();
    TransferHandle* transfer = idle_.back();
    idle_.pop_back();
    Work& work = work_[item];
    ++work.tries;
    transfer->item = item;
    transfer->prepare(tileUrl(options_.server, tiles_[item]), work.conditional ? &work.entry->validators : nullptr);
    if (curl_multi_add_handle(multi_.get(), transfer->handle()) != CURLM_OK) {
      idle_.push_back(transfer);
      settle(item, TileState::FAILED, 0, "libcurl could not start the transfer");
      continue;
    }
    ++inFlight_;
  }
}

void FetchRun::collect(TransferHandle& transfer, CURLcode code) {
  curl_multi_remove_handle(multi_.get(), transfer.handle());
  --inFlight_;
  idle_.push_back(&transfer);
  const std::size_t item = transfer.item;
  progress_.bytes += transfer.body().size();
  report_.summary.bytes += transfer.body().size();
  const TryVerdict verdict = judgeTry(code, transfer.status(), work_[item].conditional, transfer.errorDetail());
  switch (verdict.verdict) {
    case Verdict::RETRY:
      // At once, so that the pause holds back the requests started next.
      return retryOrFail(item, verdict.reason, transfer.retryAfterSeconds());
    case Verdict::FAIL:
      return settle(item, TileState::FAILED, 0, verdict.reason);
    default:
      answers_.push_back(
          {item, verdict.verdict, transfer.takeBody(), transfer.validators(), freshSeconds(transfer.cacheControl())});
  }
}

void FetchRun::keep(Answer& answer) {
  const std::size_t item = answer.item;
  switch (answer.verdict) {
    case Verdict::BODY:
      if (options_.check) {
        if (auto checked = options_.check(answer.body, tiles_[item]); !checked.ok()) {
          return retryOrFail(item, "the answer is not a usable tile: " + checked.refusal().message, -1);
        }
      }
      return keepBody(answer);
    case Verdict::NOT_MODIFIED:
      return keepRevalidated(answer);
    default:
      if (auto stored = cache_.storeMissing(options_.server, tiles_[item], now()); !stored.ok()) {
        return settle(item, TileState::FAILED, 0, stored.refusal().message);
      }
      return settle(item, TileState::MISSING, now());
  }
}

void FetchRun::keepBody(Answer& answer) {
  const std::int64_t at = now();
  auto stored =
      cache_.storeTile(options_.server, tiles_[answer.item], answer.body, answer.validators, at, answer.maxAge);
  if (!stored.ok()) return settle(answer.item, TileState::FAILED, 0, stored.refusal().message);
  settle(answer.item, TileState::FETCHED, at);
}

void FetchRun::keepRevalidated(const Answer& answer) {
  const std::size_t item = answer.item;
  const std::int64_t at = now();
  auto stored = cache_.storeRevalidated(options_.server, tiles_[item], answer.validators, at, answer.maxAge);
  if (!stored.ok()) return settle(item, TileState::FAILED, 0, stored.refusal().message);
  if (stored.value()) return settle(item, TileState::REVALIDATED, at);
  // The bytes went from the cache while we asked: fetch them whole, at once.
  work_[item].conditional = false;
  --work_[item].tries;
  ready_.push_front(item);
}

void FetchRun::retryOrFail(std::size_t item, const std::string& reason, double retryAfter) {
  Work& work = work_[item];
  if (work.tries >= MAX_TRIES) {
    return settle(item, TileState::FAILED, 0, reason + " (" + std::to_string(work.tries) + " tries)");
  }
  const double pause = retryPauseSeconds(work.tries, retryAfter, options_.timeScale);
  const auto until = Steady::now() + std::chrono::duration_cast<Steady::duration>(std::chrono::duration<double>(pause));
  notBefore_ = std::max(notBefore_, until);
  report_.tiles[item].reason = reason;
  ready_.push_front(item);
}

void FetchRun::settle(std::size_t item, TileState state, std::int64_t fetched, std::string reason) {
  TileOutcome& outcome = report_.tiles[item];
  outcome.state = state;
  outcome.fetched = fetched;
  outcome.reason = std::move(reason);
  FetchSummary& summary = report_.summary;
  switch (state) {
    case TileState::FETCHED:
      ++summary.fetched;
      break;
    case TileState::FROM_CACHE:
      ++summary.fromCache;
      break;
    case TileState::REVALIDATED:
      ++summary.revalidated;
      break;
    case TileState::MISSING:
      ++summary.missing;
      break;
    case TileState::FAILED: {
      const auto& entry = work_[item].entry;
      outcome.staleCopy = entry && !entry->missing;
      ++summary.failed;
      if (summary.firstFailure.empty()) summary.firstFailure = tilePath(tiles_[item]) + ": " + outcome.reason;
      break;
    }
  }
  if (work_[item].tries > 0) {
    failedInARow_ = state == TileState::FAILED ? failedInARow_ + 1 : 0;
    if (failedInARow_ >= GIVE_UP_AFTER_FAILED_TILES) givenUp_ = true;
  }
  ++progress_.done;
}

void FetchRun::giveUp() {
  const std::string reason =
      "not asked for: the " + std::to_string(failedInARow_) + " tiles before it failed one after another";
  for (std::size_t item : ready_) {
    // A tile waiting for another try keeps the reason of its last one.
    std::string why = report_.tiles[item].reason.empty() ? reason : report_.tiles[item].reason;
    settle(item, TileState::FAILED, 0, std::move(why));
  }
  ready_.clear();
}

void FetchRun::reportProgress(bool final) {
  if (!options_.progress) return;
  const auto at = clock();
  if (!throttle_.due(at, final)) return;
  progress_.seconds = std::chrono::duration<double>(at - started_).count();
  options_.progress(progress_);
}

long FetchRun::pollTimeoutMs() const {
  // At most a second, so that the progress line moves while a slow
  // transfer runs; at once when a request can be started now.
  constexpr long LONGEST = 1000;
  if (givenUp_ || ready_.empty() || idle_.empty()) return inFlight_ > 0 ? LONGEST : 0;
  const auto wait = std::chrono::ceil<std::chrono::milliseconds>(notBefore_ - Steady::now()).count();
  return std::clamp<long>(static_cast<long>(wait), 0, LONGEST);
}

}  // namespace

Result<FetchReport> fetchTiles(std::span<const TileAddress> tiles, TileCache& cache, const FetchOptions& options) {
  return FetchRun(tiles, cache, options).run();
}

}  // namespace tilekml::fetch
