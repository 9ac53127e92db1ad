// The tests' loopback tile server as a program of its own, for benchmarks:
// serves generated tiles on 127.0.0.1 until it is sent SIGTERM, SIGINT or
// SIGHUP. Prints its address (http://127.0.0.1:PORT) as its first line.
// Usage: loopback_tile_server [--latency-ms N]   (default 0: no latency)
#include <signal.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "support/loopback_tile_server.h"

int main(int argc, char** argv) {
  tilekml::testing::LoopbackTileServer::Options options;
  for (int i = 1; i < argc; ++i) {
    if (std::strcmp(argv[i], "--latency-ms") == 0 && i + 1 < argc) {
      options.latency = std::chrono::milliseconds(std::atoi(argv[++i]));
    } else {
      std::fprintf(stderr, "usage: %s [--latency-ms N]\n", argv[0]);
      return 2;
    }
  }
  // The server's threads inherit the mask, so only the wait below takes
  // the signals.
  sigset_t stop;
  sigemptyset(&stop);
  sigaddset(&stop, SIGTERM);
  sigaddset(&stop, SIGINT);
  sigaddset(&stop, SIGHUP);
  pthread_sigmask(SIG_BLOCK, &stop, nullptr);
  tilekml::testing::LoopbackTileServer server(options);
  std::printf("%s\n", server.origin().c_str());
  std::fflush(stdout);
  int signal = 0;
  sigwait(&stop, &signal);
  const auto counters = server.counters();
  std::fprintf(stderr, "requests %d, bodies %d, most in flight %d, connections %d\n", counters.requests,
               counters.bodies, counters.maxInFlight, counters.connections);
  return 0;
}
