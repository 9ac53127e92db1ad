#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdint>
#include <string>

#include "file_test_support.h"

namespace tilekml {
namespace {

struct OpenCase {
  const char* what;
  std::string name;
  std::uint16_t mode;
  std::uint16_t share;
  std::uint16_t channel;
  bool hasRecordLength;
  std::int32_t recordLength;
  ErrorCode code;
  LocationCode location;
};

using OpenChannelTest = FileTest;

TEST_F(OpenChannelTest, ChecksBeforeTheFileRaiseAtTheirOwnSites) {
  const std::string tooLong(261, 'a');
  const OpenCase cases[] = {
      {"name of 261 bytes", tooLong, 2, 1, 1, false, 0, ERR_BAD_FILE_NAME, LOC_OPEN_NAME_TOO_LONG},
      {"the name comes before the channel", tooLong, 2, 1, 0, false, 0, ERR_BAD_FILE_NAME, LOC_OPEN_NAME_TOO_LONG},
      {"channel 0", "f", 2, 1, 0, false, 0, ERR_BAD_CHANNEL, LOC_OPEN_CHANNEL_RANGE},
      {"channel 256", "f", 2, 1, 256, false, 0, ERR_BAD_CHANNEL, LOC_OPEN_CHANNEL_RANGE},
      {"the channel comes before the mode", "f", 12, 0, 256, false, 0, ERR_BAD_CHANNEL, LOC_OPEN_CHANNEL_RANGE},
      {"mode 12", "f", 12, 0, 1, false, 0, ERR_BAD_MODE, LOC_OPEN_MODE_RANGE},
      {"mode 0 with sharing 1", "f", 0, 1, 1, false, 0, ERR_BAD_MODE, LOC_OPEN_MODE0_SHARING},
      {"mode 0 with sharing 4", "f", 0, 4, 1, false, 0, ERR_BAD_MODE, LOC_OPEN_MODE0_SHARING},
      {"mode 1 with sharing 2", "f", 1, 2, 1, false, 0, ERR_BAD_MODE, LOC_OPEN_MODE1_SHARING},
      {"mode 2 with sharing 2", "f", 2, 2, 1, false, 0, ERR_BAD_MODE, LOC_OPEN_OUTPUT_SHARING},
      {"mode 3 with sharing 3", "f", 3, 3, 1, false, 0, ERR_BAD_MODE, LOC_OPEN_OUTPUT_SHARING},
      {"mode 11 with sharing 2", "f", 11, 2, 1, false, 0, ERR_BAD_MODE, LOC_OPEN_OUTPUT_SHARING},
      {"record length for mode 8", "f", 8, 3, 1, true, 128, ERR_BAD_MODE, LOC_OPEN_RECORD_MODE},
      {"record length for mode 3", "f", 3, 1, 1, true, 128, ERR_BAD_MODE, LOC_OPEN_RECORD_MODE},
      {"the mode is checked before the length", "f", 9, 3, 1, true, 0, ERR_BAD_MODE, LOC_OPEN_RECORD_MODE},
      {"record length 0", "f", 4, 0, 1, true, 0, ERR_INVALID_ARGUMENT, LOC_OPEN_RECORD_LENGTH},
      {"record length 2049", "f", 5, 0, 1, true, 2049, ERR_INVALID_ARGUMENT, LOC_OPEN_RECORD_LENGTH},
      {"record length -1 for mode 0 (a random mode)", "f", 0, 0, 1, true, -1, ERR_INVALID_ARGUMENT,
       LOC_OPEN_RECORD_LENGTH},
  };
  for (const OpenCase& c : cases) {
    EXPECT_TRUE(
        raises([&] { openChannel(table_, c.name, c.mode, c.share, c.channel, c.hasRecordLength, c.recordLength); },
               c.code, c.location))
        << c.what;
    EXPECT_FALSE(exists(c.name)) << c.what;
  }
}

TEST_F(OpenChannelTest, FileSiteFailuresRaiseAt2008AndCreateNothing) {
  ASSERT_EQ(mkdir("sub", 0755), 0);
  ASSERT_LT(dir_.size(), 200u) << "temporary directory too long for the full-path cases";
  // dir_ + "/" + name is one byte over the 259 bytes of a full path.
  const std::string overFullPath(259 - dir_.size(), 'p');
  const OpenCase cases[] = {
      {"empty name", "", 10, 0, 1, false, 0, ERR_BAD_FILE_NAME, 0},
      {"screen device", "SCRN:", 10, 0, 1, false, 0, ERR_BAD_FILE_NAME, 0},
      {"keyboard in lower case", "kybd:", 8, 0, 1, false, 0, ERR_BAD_FILE_NAME, 0},
      {"printer 0", "Lpt0:", 9, 0, 1, false, 0, ERR_BAD_FILE_NAME, 0},
      {"serial port 4", "com4:", 2, 0, 1, false, 0, ERR_BAD_FILE_NAME, 0},
      {"serial port with its option", "COM1:(9600,N,8,1)", 10, 0, 1, false, 0, ERR_BAD_FILE_NAME, 0},
      {"device option without its close", "LPT1:(x", 10, 0, 1, false, 0, ERR_INVALID_ARGUMENT, 0},
      {"two letters before the colon", "AB:x", 10, 0, 1, false, 0, ERR_INVALID_ARGUMENT, 0},
      {"nothing before the colon", ":x", 10, 0, 1, false, 0, ERR_INVALID_ARGUMENT, 0},
      {"drive number 26", "26:x", 10, 0, 1, false, 0, ERR_INVALID_ARGUMENT, 0},
      {"question mark", "a?b", 10, 0, 1, false, 0, ERR_BAD_FILE_NAME, 0},
      {"asterisk", "a*", 2, 0, 1, false, 0, ERR_BAD_FILE_NAME, 0},
      {"NUL inside the name", std::string("a\0b", 3), 10, 0, 1, false, 0, ERR_BAD_FILE_NAME, 0},
      {"record option 0", "data(0)", 6, 0, 1, false, 0, ERR_INVALID_ARGUMENT, 0},
      {"record option 2049", "data(2049)", 5, 0, 1, false, 0, ERR_INVALID_ARGUMENT, 0},
      {"record option not a number", "data(x)", 6, 0, 1, false, 0, ERR_INVALID_ARGUMENT, 0},
      {"record option without its close", "data(12", 6, 0, 1, false, 0, ERR_INVALID_ARGUMENT, 0},
      {"missing file, mode 1", "missing", 1, 0, 1, false, 0, ERR_FILE_NOT_FOUND, 0},
      {"missing file, mode 4", "missing", 4, 0, 1, false, 0, ERR_FILE_NOT_FOUND, 0},
      {"missing file, mode 7", "missing", 7, 0, 1, false, 0, ERR_FILE_NOT_FOUND, 0},
      {"missing file, mode 8", "missing", 8, 0, 1, false, 0, ERR_FILE_NOT_FOUND, 0},
      {"missing directory", "nodir/x", 10, 0, 1, false, 0, ERR_FILE_NOT_FOUND, 0},
      {"full path of 260 bytes", overFullPath, 10, 0, 1, false, 0, ERR_BAD_FILE_NAME, 0},
      {"name of exactly 260 bytes", std::string(260, 'n'), 10, 0, 1, false, 0, ERR_BAD_FILE_NAME, 0},
      {"a directory for reading", "sub", 8, 0, 1, false, 0, ERR_BAD_FILE_NAME, 0},
      {"a directory for writing", "sub", 10, 0, 1, false, 0, ERR_BAD_FILE_NAME, 0},
  };
  for (const OpenCase& c : cases) {
    EXPECT_TRUE(raises([&] { openChannel(table_, c.name, c.mode, c.share, c.channel); }, c.code, LOC_OPEN_FILE))
        << c.what;
    EXPECT_EQ(channelDcb(table_, c.channel), nullptr) << c.what;
  }
  std::error_code ignored;
  auto left = std::distance(std::filesystem::directory_iterator(dir_, ignored), std::filesystem::directory_iterator());
  EXPECT_EQ(left, 1) << "only the directory \"sub\" may be there";
}

TEST_F(OpenChannelTest, FullPathOfExactly259BytesOpens) {
  ASSERT_LT(dir_.size(), 200u);
  const std::string name(258 - dir_.size(), 'p');
  openChannel(table_, name, 10, 0, 1);
  ASSERT_NE(channelDcb(table_, 1), nullptr);
  EXPECT_EQ(channelDcb(table_, 1)->path.size(), 259u);
}

TEST_F(OpenChannelTest, AnOpenChannelIsNotOpenedAgain) {
  openChannel(table_, "a", 10, 0, 3);
  EXPECT_TRUE(raises([&] { openChannel(table_, "a", 10, 0, 3); }, ERR_ALREADY_OPEN, LOC_OPEN_ALREADY_OPEN));
  EXPECT_TRUE(raises([&] { openChannel(table_, "b", 2, 1, 3); }, ERR_ALREADY_OPEN, LOC_OPEN_ALREADY_OPEN));
  EXPECT_FALSE(exists("b"));
}

TEST_F(OpenChannelTest, CreatingModesNeverTouchAnExistingFile) {
  struct CreatingOpen {
    std::uint16_t mode;
    std::uint16_t share;  // as the tool passes them
  };
  for (const CreatingOpen& c : {CreatingOpen{2, 1}, CreatingOpen{9, 3}}) {
    const std::uint16_t mode = c.mode;
    writeBytes("watch.km", "keep me");
    const timespec old[2] = {{1000000000, 0}, {1000000000, 0}};
    ASSERT_EQ(utimensat(AT_FDCWD, "watch.km", old, 0), 0);
    EXPECT_TRUE(raises([&] { openChannel(table_, "watch.km", mode, c.share, 2); }, ERR_FILE_EXISTS, LOC_OPEN_FILE))
        << "mode " << mode;
    struct stat st;
    ASSERT_EQ(stat("watch.km", &st), 0);
    EXPECT_EQ(st.st_mtim.tv_sec, 1000000000) << "mode " << mode;
    EXPECT_EQ(readBytes("watch.km"), "keep me") << "mode " << mode;
    EXPECT_EQ(channelDcb(table_, 2), nullptr);
  }
}

TEST_F(OpenChannelTest, CreatingModesRefuseASymbolicLinkAtTheName) {
  writeBytes("target", "target text");
  ASSERT_EQ(symlink("target", "watch.km"), 0);
  ASSERT_EQ(symlink("ghost", "out.kml"), 0);
  EXPECT_TRUE(raises([&] { openChannel(table_, "watch.km", 2, 1, 2); }, ERR_FILE_EXISTS, LOC_OPEN_FILE));
  EXPECT_TRUE(raises([&] { openChannel(table_, "out.kml", 9, 3, 2); }, ERR_FILE_EXISTS, LOC_OPEN_FILE));
  EXPECT_EQ(readBytes("target"), "target text");
  EXPECT_FALSE(exists("ghost")) << "a dangling link must not create its target";
}

// Opens that may write, create or truncate never go through a link at the
// name (the platform's "too many links" is the tool's 63, open failed);
// opens that only read go where the link points.
TEST_F(OpenChannelTest, OnlyReadingOpensFollowALinkAtTheName) {
  writeBytes("target", "target text");
  ASSERT_EQ(symlink("target", "link"), 0);
  ASSERT_EQ(symlink("ghost", "dangling"), 0);
  struct LinkCase {
    std::uint16_t mode;
    std::uint16_t share;
    bool follows;
  };
  const LinkCase cases[] = {
      {0, 0, false},  {3, 0, false},  {5, 0, false}, {6, 0, false}, {7, 0, false},
      {10, 0, false}, {11, 1, false}, {1, 0, true},  {4, 0, true},  {8, 3, true},
  };
  for (const LinkCase& c : cases) {
    if (c.follows) {
      openChannel(table_, "link", c.mode, c.share, 1);
      EXPECT_EQ(fileLength(table_, 1), c.mode == 4 ? 0 : 11) << "mode " << c.mode;
      closeChannels(table_, {1});
      continue;
    }
    for (const char* name : {"link", "dangling"}) {
      EXPECT_TRUE(raises([&] { openChannel(table_, name, c.mode, c.share, 1); }, ERR_FILE_NOT_FOUND, LOC_OPEN_FILE))
          << "mode " << c.mode << " on " << name;
    }
    EXPECT_EQ(channelDcb(table_, 1), nullptr);
    EXPECT_EQ(readBytes("target"), "target text") << "mode " << c.mode;
    EXPECT_FALSE(exists("ghost")) << "mode " << c.mode;
  }
}

struct ModeCase {
  std::uint16_t mode;
  std::uint16_t share;
  const char* before;  // null: no file yet
  FileKind kind;
  std::uint16_t storedMode;
  std::uint32_t size;
  std::uint32_t position;
  const char* after;  // the file right after the open
};

TEST_F(OpenChannelTest, EachModeOpensOrCreatesAsItsRowSays) {
  const ModeCase cases[] = {
      {1, 0, "abc", FileKind::SequentialInput, 1, 3, 0, "abc"},
      {2, 1, nullptr, FileKind::SequentialOutput, 2, 0, 0, ""},
      {3, 0, nullptr, FileKind::Append, 3, 0, 0, ""},
      {3, 0, "abc", FileKind::Append, 3, 3, 3, "abc"},
      {3, 0, "ab\x1A", FileKind::Append, 3, 2, 2, "ab\x1A"},
      {3, 4, "\x1A", FileKind::Append, 3, 0, 0, "\x1A"},
      {3, 0,
       "\x1A"
       "ab",
       FileKind::Append, 3, 3, 3,
       "\x1A"
       "ab"},
      {0, 0, nullptr, FileKind::Random, 6, 0, 0, ""},
      {4, 0, "abc", FileKind::Random, 4, 3, 0, "abc"},
      {5, 0, nullptr, FileKind::Random, 5, 0, 0, ""},
      {5, 0, "abc", FileKind::Random, 5, 3, 0, "abc"},
      {6, 0, nullptr, FileKind::Random, 6, 0, 0, ""},
      {7, 1, "abc", FileKind::Random, 7, 3, 0, "abc"},
      {8, 3, "abc", FileKind::BinaryRead, 8, 3, 0, "abc"},
      {9, 3, nullptr, FileKind::BinaryWrite, 9, 0, 0, ""},
      {10, 0, nullptr, FileKind::BinaryReadWrite, 10, 0, 0, ""},
      {10, 0, "abc", FileKind::BinaryReadWrite, 10, 3, 0, "abc"},
      {11, 1, nullptr, FileKind::SequentialOutput, 11, 0, 0, ""},
      {11, 4, "abc", FileKind::SequentialOutput, 11, 0, 0, ""},
  };
  for (const ModeCase& c : cases) {
    std::filesystem::remove("f");
    if (c.before) writeBytes("f", c.before);
    openChannel(table_, "f", c.mode, c.share, 7);
    const Dcb* dcb = channelDcb(table_, 7);
    ASSERT_NE(dcb, nullptr) << "mode " << c.mode;
    EXPECT_EQ(dcb->kind, c.kind) << "mode " << c.mode;
    EXPECT_EQ(dcb->mode, c.storedMode) << "mode " << c.mode;
    EXPECT_EQ(dcb->size, c.size) << "mode " << c.mode << " with " << (c.before ? c.before : "none");
    EXPECT_EQ(dcb->position, c.position) << "mode " << c.mode;
    EXPECT_EQ(dcb->column, 0);
    EXPECT_EQ(dcb->recordLength, DEFAULT_RECORD_LENGTH);
    EXPECT_NE(dcb->buffer.bytes, nullptr);
    EXPECT_EQ(dcb->path, path("f"));
    EXPECT_EQ(readBytes("f"), c.after) << "mode " << c.mode;
    table_.dcbs[7].reset();  // drop the channel without the end-of-file byte
  }
}

TEST_F(OpenChannelTest, CreatedFilesGetTheUmaskPermissionsAndDescriptorsCloseOnExec) {
  for (mode_t mask : {mode_t{027}, mode_t{0}}) {
    mode_t old = umask(mask);
    std::string name = "perm" + std::to_string(mask);
    openChannel(table_, name, 2, 1, 1);
    umask(old);
    struct stat st;
    ASSERT_EQ(stat(name.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0666 & ~mask);
    int flags = fcntl(channelDcb(table_, 1)->handle.fd(), F_GETFD);
    EXPECT_TRUE(flags & FD_CLOEXEC);
    closeChannels(table_, {1});
  }
}

TEST_F(OpenChannelTest, ParenthesesCarryARecordLengthOnlyForRandomModesWithoutOne) {
  writeBytes("data", "0123456789");
  openChannel(table_, "data(128)", 4, 0, 1);
  ASSERT_NE(channelDcb(table_, 1), nullptr);
  EXPECT_EQ(channelDcb(table_, 1)->recordLength, 128);
  EXPECT_EQ(channelDcb(table_, 1)->path, path("data"));

  openChannel(table_, "rec(1)", 6, 0, 2, true, 64);
  EXPECT_EQ(channelDcb(table_, 2)->recordLength, 64);
  EXPECT_TRUE(exists("rec(1)"));

  openChannel(table_, "bin(1)", 10, 0, 3);
  EXPECT_TRUE(exists("bin(1)"));
  EXPECT_FALSE(exists("bin"));
}

TEST_F(OpenChannelTest, DrivePrefixesThatPassAreTakenLiterally) {
  std::uint16_t channel = 1;
  for (const char* name : {"c:name", "2:x", "25:y", "1x:z"}) {
    openChannel(table_, name, 10, 0, channel++);
    EXPECT_TRUE(exists(name)) << name;
  }
}

TEST_F(OpenChannelTest, FullPathIsResolvedAgainstTheCurrentDirectory) {
  ASSERT_EQ(mkdir("sub", 0755), 0);
  openChannel(table_, "./sub/../f", 10, 0, 1);
  EXPECT_EQ(channelDcb(table_, 1)->path, path("f"));
  openChannel(table_, path("sub/g"), 10, 0, 2);
  EXPECT_EQ(channelDcb(table_, 2)->path, path("sub/g"));
  // Links in the directory part are followed once, to the directory the
  // file is then made in.
  ASSERT_EQ(symlink("sub", "via"), 0);
  openChannel(table_, "via/h", 9, 3, 3);
  EXPECT_EQ(channelDcb(table_, 3)->path, path("sub/h"));
  EXPECT_TRUE(exists("sub/h"));
}

}  // namespace
}  // namespace tilekml
