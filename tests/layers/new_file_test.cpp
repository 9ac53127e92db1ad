// New files put in place whole or not at all, never over an existing one.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <filesystem>
#include <random>
#include <set>

#include "layers/new_file.h"
#include "support/binary_run.h"

namespace tilekml::layers {
namespace {

using tilekml::testing::readFile;
using tilekml::testing::TempDir;
using tilekml::testing::writeFile;

const TemporaryFile BOTH_WAYS[] = {TemporaryFile::UNNAMED_IF_POSSIBLE, TemporaryFile::HIDDEN_NAME};

std::set<std::string> entries(const std::string& directory) {
  std::set<std::string> names;
  for (const auto& entry : std::filesystem::directory_iterator(directory)) {
    names.insert(entry.path().filename().string());
  }
  return names;
}

mode_t modeOf(const std::string& path) {
  struct stat st;
  EXPECT_EQ(::lstat(path.c_str(), &st), 0) << path;
  return st.st_mode & 07777;
}

// Sets the umask for one test and puts the old one back.
class Umask {
 public:
  explicit Umask(mode_t mask) : old_(::umask(mask)) {}
  ~Umask() { ::umask(old_); }

 private:
  mode_t old_;
};

TEST(NewFile, WritesTheWholeFileWithTheModeOfAnOrdinaryCreate) {
  for (TemporaryFile temporary : BOTH_WAYS) {
    for (mode_t mask : {mode_t{022}, mode_t{077}}) {
      Umask umask(mask);
      TempDir dir;
      const std::string bytes = "<kml>\n" + std::string(100000, 'x') + "\n</kml>\n";
      Result<> written = writeNewFile(dir.file("live.kml"), bytes, temporary);
      ASSERT_TRUE(written.ok()) << written.refusal().message;
      EXPECT_EQ(readFile(dir.file("live.kml")), bytes);
      EXPECT_EQ(modeOf(dir.file("live.kml")), 0666 & ~mask);
      EXPECT_EQ(entries(dir.path()), std::set<std::string>{"live.kml"}) << "no temporary file left";
    }
  }
}

TEST(NewFile, AnExistingNameIsNeverChanged) {
  for (TemporaryFile temporary : BOTH_WAYS) {
    TempDir dir;
    writeFile(dir.file("file.kml"), "old contents");
    ASSERT_EQ(::symlink("planted-target", dir.file("link.kml").c_str()), 0);
    ASSERT_EQ(::mkdir(dir.file("folder.kml").c_str(), 0755), 0);
    const std::set<std::string> before = entries(dir.path());
    for (const char* name : {"file.kml", "link.kml", "folder.kml"}) {
      Result<> written = writeNewFile(dir.file(name), "new contents", temporary);
      ASSERT_FALSE(written.ok()) << name;
      EXPECT_EQ(written.refusal().error, EEXIST) << name;
      EXPECT_NE(written.refusal().message.find(name), std::string::npos) << written.refusal().message;
    }
    EXPECT_EQ(readFile(dir.file("file.kml")), "old contents");
    EXPECT_EQ(entries(dir.path()), before) << "the link's target is not created, no temporary is left";
  }
}

TEST(NewFile, PreflightNamesWhatWouldFail) {
  TempDir dir;
  writeFile(dir.file("taken.kml"), "x");
  struct Row {
    std::string path;
    int error;  // 0: the file can be created
  };
  const Row ROWS[] = {
      {dir.file("free.kml"), 0},
      {dir.file("taken.kml"), EEXIST},
      {dir.file("missing/free.kml"), ENOENT},
      {dir.file("taken.kml/free.kml"), ENOTDIR},
      {dir.file(std::string(300, 'n') + ".kml"), ENAMETOOLONG},
      {dir.path() + "/", EINVAL},
      {dir.file(".."), EINVAL},
  };
  for (const Row& row : ROWS) {
    Result<> checked = checkNewFile(row.path);
    EXPECT_EQ(checked.ok() ? 0 : checked.refusal().error, row.error)
        << row.path << (checked.ok() ? "" : ": " + checked.refusal().message);
  }
  EXPECT_EQ(entries(dir.path()), std::set<std::string>{"taken.kml"}) << "the check writes nothing";
}

// The errno of `step`, run as the unprivileged user "nobody" when the
// tests run as root (who may write into any directory).
template <typename Step>
int errorAsUser(Step step) {
  if (::geteuid() != 0) return step();
  pid_t child = ::fork();
  if (child == 0) {
    if (::setgid(65534) != 0 || ::setuid(65534) != 0) ::_exit(255);
    ::_exit(step());
  }
  int status = 0;
  if (::waitpid(child, &status, 0) != child || !WIFEXITED(status)) return -1;
  return WEXITSTATUS(status);
}

TEST(NewFile, UnwritableDirectoryIsRefusedBeforeWriting) {
  TempDir dir;
  ASSERT_EQ(::chmod(dir.path().c_str(), 0755), 0);
  ASSERT_EQ(::mkdir(dir.file("locked").c_str(), 0555), 0);
  const std::string path = dir.file("locked/live.kml");
  EXPECT_EQ(errorAsUser([&] {
              Result<> checked = checkNewFile(path);
              return checked.ok() ? 0 : checked.refusal().error;
            }),
            EACCES);
  EXPECT_EQ(errorAsUser([&] {
              Result<> written = writeNewFile(path, "x");
              return written.ok() ? 0 : written.refusal().error;
            }),
            EACCES);
  EXPECT_TRUE(entries(dir.file("locked")).empty());
}

bool hasUnnamedFiles(const std::string& directory) {
  int fd = ::open(directory.c_str(), O_TMPFILE | O_WRONLY, 0600);
  if (fd < 0) return false;
  ::close(fd);
  return true;
}

// Writes `bytes` as `path` in a child process, reporting on `ready` just
// before; exits 0 when done.
pid_t startWriter(const std::string& path, const std::string& bytes, int ready) {
  pid_t child = ::fork();
  if (child == 0) {
    char go = 'g';
    if (::write(ready, &go, 1) != 1) ::_exit(3);
    ::_exit(writeNewFile(path, bytes).ok() ? 0 : 1);
  }
  return child;
}

TEST(NewFile, AKilledWriterLeavesTheWholeFileOrNothing) {
  TempDir dir;
  if (!hasUnnamedFiles(dir.path())) {
    GTEST_SKIP() << "the file system has no unnamed temporary files";
  }
  const std::string bytes(16 << 20, 'k');

  // One undisturbed run tells how long a write takes here; the kills then
  // fall anywhere within that time.
  auto start = std::chrono::steady_clock::now();
  ASSERT_TRUE(writeNewFile(dir.file("timing.kml"), bytes).ok());
  const auto span = std::chrono::steady_clock::now() - start;
  std::filesystem::remove(dir.file("timing.kml"));

  std::mt19937 random(20240615);
  std::uniform_int_distribution<long long> delay(0,
                                                 std::chrono::duration_cast<std::chrono::microseconds>(span).count());
  int whole = 0;
  for (int run = 0; run < 25; ++run) {
    int pipe[2];
    ASSERT_EQ(::pipe(pipe), 0);
    pid_t child = startWriter(dir.file("live.kml"), bytes, pipe[1]);
    ASSERT_GT(child, 0);
    char go = 0;
    ASSERT_EQ(::read(pipe[0], &go, 1), 1);
    ::close(pipe[0]);
    ::close(pipe[1]);
    // A random moment inside the write, not a wait for anything.
    auto until = std::chrono::steady_clock::now() + std::chrono::microseconds(delay(random));
    while (std::chrono::steady_clock::now() < until) {
    }
    ::kill(child, SIGKILL);
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);

    const std::set<std::string> left = entries(dir.path());
    if (left.empty()) continue;
    ASSERT_EQ(left, std::set<std::string>{"live.kml"}) << "run " << run;
    ASSERT_EQ(readFile(dir.file("live.kml")).size(), bytes.size()) << "run " << run;
    ++whole;
    std::filesystem::remove(dir.file("live.kml"));
  }
  RecordProperty("whole", whole);
}

}  // namespace
}  // namespace tilekml::layers
