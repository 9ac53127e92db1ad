#include <gtest/gtest.h>

#include "run/run_frame.h"

namespace tilekml {
namespace {

TEST(ProgramName, DropsDirectoryAndLastExtension) {
  struct Case {
    const char* executable;
    const char* name;
  };
  const Case cases[] = {
      {"C:/tools/TILEKML.EXE", "TILEKML"},
      {"/usr/local/bin/tilekml", "tilekml"},
      {"A.B.EXE", "A.B"},
      {"./build/x.y/tilekml", "tilekml"},
      {"noext", "noext"},
  };
  for (const Case& c : cases) EXPECT_EQ(programNameFrom(c.executable), c.name) << c.executable;
}

}  // namespace
}  // namespace tilekml
