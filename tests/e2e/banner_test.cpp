#include <gtest/gtest.h>

#include "support/binary_run.h"

namespace tilekml {
namespace {

using testing::BinaryRun;
using testing::TempDir;

// The banner as code page 932 bytes, each line ended by CR LF.
const std::string BANNER =
    "\x31\x35\x73\x65\x63\x83\x7d\x83\x62\x83\x76\x97\x98\x97\x70\x82\x8b\x82\x8d\x82\x8c\x90\xb6"
    "\x90\xac\r\n"
    "\x8f\x5c\x90\x69\x90\x94\x93\x78\x81\x43\x93\x78\x95\xaa\x95\x62\x82\xcc\x93\xfc\x97\xcd\x89"
    "\xc2\x94\x5c\x81\x43\x93\xfc\x97\xcd\x8c\x60\x8e\xae\x82\xcd\x93\x9d\x88\xea\x82\xb7\x82\xe9"
    "\x82\xb1\x82\xc6\r\n"
    "\x8f\x5c\x90\x69\x90\x94\x93\x78\x82\xc5\x93\xfc\x97\xcd\x82\xb7\x82\xe9\x8f\xea\x8d\x87\x82"
    "\xcd\x81\x40\x31\x32\x33\x2e\x35\x36\x37\x81\x40\x82\xc6\x93\xfc\x97\xcd\r\n"
    "\x93\x78\x95\xaa\x95\x62\x82\xc5\x93\xfc\x97\xcd\x82\xb7\x82\xe9\x8f\xea\x8d\x87\x82\xcd\x81"
    "\x40\x31\x32\x33\x5f\x34\x35\x5f\x33\x30\x20\x82\xc6\x93\xfc\x97\xcd\x81\x44\r\n"
    "\x81\x40\x81\x40\x95\x62\x82\xaa\x82\x4f\x82\xc5\x82\xa0\x82\xc1\x82\xc4\x82\xe0\x8f\xc8\x97"
    "\xaa\x82\xb9\x82\xb8\x31\x32\x33\x5f\x34\x35\x5f\x30\x20\x82\xc6\x93\xfc\x97\xcd\x82\xb7\x82"
    "\xe9\x81\x44\r\n"
    "\x97\x5d\x95\xaa\x82\xc8\x8b\xf3\x94\x92\x93\x99\x82\xcd\x93\xfc\x97\xcd\x82\xb5\x82\xc8\x82"
    "\xa2\x82\xb1\x82\xc6\r\n";

TEST(Banner, SixLinesOfExactShiftJisBytes) {
  TempDir dir;
  auto result = testing::runBinary(BinaryRun{"", dir.path(), testing::isolatedEnvironment(dir), {}});
  ASSERT_TRUE(result.out.starts_with(BANNER)) << result.out;
  // The lines are 25, 50, 41, 42, 49 and 28 bytes long before their CR LF.
  std::vector<std::size_t> lengths;
  std::size_t start = 0;
  for (int line = 0; line < 6; ++line) {
    std::size_t end = BANNER.find("\r\n", start);
    lengths.push_back(end - start);
    start = end + 2;
  }
  EXPECT_EQ(lengths, (std::vector<std::size_t>{25, 50, 41, 42, 49, 28}));
  // The input ends at the first question: the console is closed, the run
  // ends quietly, and a calling script sees a failure.
  EXPECT_EQ(result.status, 1);
  EXPECT_EQ(result.err, "");
}

TEST(CommandLine, HelpVersionAndBadArguments) {
  TempDir dir;
  auto env = testing::isolatedEnvironment(dir);
  auto help = testing::runBinary(BinaryRun{"", dir.path(), env, {"--help"}});
  EXPECT_EQ(help.status, 0);
  EXPECT_NE(help.out.find("TILEKML_TILE_SERVER"), std::string::npos);
  EXPECT_NE(help.out.find("TILEKML_CONSOLE_ENCODING"), std::string::npos);

  auto version = testing::runBinary(BinaryRun{"", dir.path(), env, {"--version"}});
  EXPECT_EQ(version.status, 0);
  EXPECT_TRUE(version.out.starts_with("tilekml ")) << version.out;

  auto bad = testing::runBinary(BinaryRun{"", dir.path(), env, {"--frobnicate"}});
  EXPECT_EQ(bad.status, 2);
  EXPECT_EQ(bad.out, "");
  EXPECT_EQ(std::count(bad.err.begin(), bad.err.end(), '\n'), 1) << bad.err;
}

}  // namespace
}  // namespace tilekml
