// The memory an archive of many entries takes while it is written: writes
// a KMZ of N small KML entries (as a super-overlay's tree holds) through the
// package writer and prints the peak resident memory of the process.
//   archive_memory N OUTPUT.kmz
#include <sys/resource.h>

#include <cstdio>
#include <cstdlib>
#include <string>

#include "layers/package_writer.h"

int main(int argc, char** argv) {
  using namespace tilekml;
  if (argc != 3) {
    std::fprintf(stderr, "usage: archive_memory ENTRIES OUTPUT.kmz\n");
    return 2;
  }
  const long entries = std::strtol(argv[1], nullptr, 10);
  const layers::OutputPackage package{&layers::KMZ_ARCHIVE, [entries](layers::EntrySink& sink) -> Result<> {
                                        std::string text;
                                        for (long i = 0; i < entries; ++i) {
                                          std::string name = "std/16/" + std::to_string(58000 + i / 300) + "/" +
                                                             std::to_string(25000 + i % 300) + ".kml";
                                          text = "<kml><Document><name>" + name + "</name></Document></kml>\n";
                                          Result<> put = layers::putEntry(sink, {name}, text);
                                          if (!put.ok()) return put;
                                        }
                                        return DONE;
                                      }};
  Result<> written = layers::writePackage(argv[2], package);
  if (!written.ok()) {
    std::fprintf(stderr, "%s\n", written.refusal().message.c_str());
    return 1;
  }
  rusage usage{};
  getrusage(RUSAGE_SELF, &usage);
  std::printf("%ld entries: peak resident memory %.1f MiB\n", entries, static_cast<double>(usage.ru_maxrss) / 1024.0);
  return 0;
}
