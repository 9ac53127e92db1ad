// Two processes fetching into one cache at the same moment: neither fails,
// neither damages the other's tiles, and the cache stays whole.
#include <gtest/gtest.h>

#include <sys/wait.h>
#include <unistd.h>
#include <cstdio>

#include "fetch_fixture.h"

namespace tilekml::fetch {
namespace {

using namespace std::chrono_literals;

// Runs in a child: waits for the start, fetches `tiles` through its own
// handle on the cache, and checks every tile's bytes. The exit status says
// what went wrong (0: nothing).
[[noreturn]] void fetchInChild(int start, const std::string& directory, const std::vector<TileAddress>& tiles,
                               const std::vector<std::string>& expected, const FetchOptions& options) {
  char go;
  if (::read(start, &go, 1) != 1) ::_exit(10);
  auto cache = TileCache::open(directory);
  if (!cache.ok()) {
    std::fprintf(stderr, "%s\n", cache.refusal().message.c_str());
    ::_exit(11);
  }
  auto report = fetchTiles(tiles, cache.value(), options);
  if (!report.ok()) ::_exit(12);
  for (std::size_t i = 0; i < tiles.size(); ++i) {
    if (report.value().tiles[i].state == TileState::FAILED) ::_exit(13);
    auto bytes = cache.value().readTile(options.server, tiles[i]);
    if (!bytes.ok() || bytes.value() != expected[i]) ::_exit(14);
  }
  ::_exit(0);
}

TEST_F(FetchTest, TwoProcessesShareTheCacheAtOnce) {
  startServer(serving(3ms));
  const auto all = tileBlock(12, 5);
  // The two plans overlap by half.
  const std::vector<TileAddress> plans[2] = {{all.begin(), all.begin() + 40}, {all.begin() + 20, all.end()}};
  std::vector<std::string> expected[2];
  for (int p = 0; p < 2; ++p) {
    for (const TileAddress& tile : plans[p]) expected[p].push_back(server().tileBytes(tilePath(tile)));
  }
  int start[2];
  ASSERT_EQ(::pipe(start), 0);
  const std::string directory = dir_.file("cache");
  pid_t children[2];
  for (int p = 0; p < 2; ++p) {
    children[p] = ::fork();
    ASSERT_GE(children[p], 0);
    if (children[p] == 0) {
      ::close(start[1]);
      fetchInChild(start[0], directory, plans[p], expected[p], options_);
    }
  }
  ::close(start[0]);
  ASSERT_EQ(::write(start[1], "gg", 2), 2);
  ::close(start[1]);
  for (pid_t child : children) {
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "a child ended with status " << status;
  }

  // No tile asked for more than once by either run, and all of them kept.
  EXPECT_LE(server().counters().requests, 80);
  for (const TileAddress& tile : all) {
    EXPECT_LE(server().requestsFor(tilePath(tile)), 2);
    EXPECT_TRUE(cached(tile) == server().tileBytes(tilePath(tile))) << tilePath(tile);
  }
  EXPECT_EQ(integrityOf(directory + "/tiles.sqlite"), "ok");
}

}  // namespace
}  // namespace tilekml::fetch
