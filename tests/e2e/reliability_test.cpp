// Faults and interruptions from outside: a full disk, a directory that
// cannot be written, hang-ups, kills at random moments and a second run in
// the same directory. No file may be lost or damaged.
#include <gtest/gtest.h>

#include <signal.h>
#include <sys/inotify.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <random>
#include <thread>

#include "e2e/e2e_support.h"
#include "errors/location_codes.h"
#include "errors/value_store.h"
#include "overlay/statement_lines.h"

namespace tilekml {
namespace {

using namespace testing;

const std::string ANSWERS = "35_40_30\n139_45_0\nout\n";

// A tmpfs of `bytes` mounted on a fresh directory, for as long as it lives.
class SmallDisk {
 public:
  explicit SmallDisk(std::size_t bytes) {
    path_ = dir_.path() + "/disk";
    std::filesystem::create_directory(path_);
    std::string options = "size=" + std::to_string(bytes);
    mounted_ = getuid() == 0 && mount("tmpfs", path_.c_str(), "tmpfs", 0, options.c_str()) == 0;
  }
  ~SmallDisk() {
    if (mounted_) umount2(path_.c_str(), MNT_DETACH);
  }
  bool mounted() const { return mounted_; }
  const std::string& path() const { return path_; }
  std::string file(const std::string& name) const { return path_ + "/" + name; }
  // The store lives off the small disk, so the error log can be written.
  std::map<std::string, std::string> env() const { return isolatedEnvironment(dir_); }

 private:
  TempDir dir_;
  std::string path_;
  bool mounted_ = false;
};

// The document of the worked centre, as a run in a roomy directory writes it.
std::string referenceDocument() {
  static const std::string document = [] {
    TempDir dir;
    answer(dir, "35_40_30", "139_45_0", "out");
    return readFile(dir.file("out.kml"));
  }();
  return document;
}

// The line and code of the last report in a console transcript, or -1s.
std::pair<int, int> reportedError(const std::string& console) {
  const std::string opening = "TILEKML [";
  const std::string middle = "\x8d\x73\x5d\x3a\x83\x47\x83\x89\x81\x5b\x5b";  // "行]:エラー["
  std::size_t at = console.rfind(opening);
  if (at == std::string::npos) return {-1, -1};
  std::size_t lineEnd = console.find(middle, at);
  if (lineEnd == std::string::npos) return {-1, -1};
  int line = std::stoi(console.substr(at + opening.size(), lineEnd - at - opening.size()));
  int code = std::stoi(console.substr(lineEnd + middle.size()));
  return {line, code};
}

// Waits until `name` appears in `dir`, then stops the process at once.
bool stopWhenCreated(ChildProcess& child, const std::string& dir, const std::string& name) {
  int watch = inotify_init1(IN_CLOEXEC);
  inotify_add_watch(watch, dir.c_str(), IN_CREATE);
  child.send(ANSWERS);
  bool seen = false;
  alignas(inotify_event) char buffer[4096];
  while (!seen) {
    ssize_t n = read(watch, buffer, sizeof buffer);
    if (n <= 0) break;
    for (char* at = buffer; at < buffer + n;) {
      auto* event = reinterpret_cast<inotify_event*>(at);
      if (event->len > 0 && name == event->name) seen = true;
      at += sizeof(inotify_event) + event->len;
    }
  }
  child.signal(SIGSTOP);
  close(watch);
  return seen;
}

TEST(Reliability, DiskFullWhileTheDocumentIsWritten) {
  // Disks of a few sizes, so the disk fills inside different pieces.
  for (std::size_t pages = 16; pages < 24; ++pages) {
    SCOPED_TRACE(std::to_string(pages) + " pages");
    SmallDisk disk(pages * 4096);
    if (!disk.mounted()) GTEST_SKIP() << "needs root to mount a small tmpfs";
    BinaryResult result = runBinary(BinaryRun{ANSWERS + "k\n", disk.path(), disk.env(), ""});
    EXPECT_EQ(result.status, 1);
    auto [line, code] = reportedError(result.out);
    EXPECT_EQ(code, 67);
    EXPECT_GE(line, lines::WRITE_XML_VERSION);
    EXPECT_LE(line, lines::WRITE_KML_CLOSE);
    EXPECT_TRUE(result.out.ends_with(errorReport(line, 67)));
    // The site is the failing item's own: a coordinate is a number item (an
    // expression's for the north edge), everything else a string item.
    auto record = readValues(disk.env()["XDG_CONFIG_HOME"], "Software\\Tarnwell\\Q-RUN V6.3\\RUNTIME\\ERROR");
    const StoredValue* func = findValue(record, "FUNC");
    const StoredValue* info = findValue(record, "INFO");
    ASSERT_TRUE(func && info);
    std::uint32_t site = func->number << 8 | info->number;
    if (line == lines::WRITE_NORTH) {
      EXPECT_EQ(site, LOC_PRINT_EXPRESSION_WRITE);
    } else if (line == lines::WRITE_SOUTH || line == lines::WRITE_EAST || line == lines::WRITE_WEST) {
      EXPECT_EQ(site, LOC_PRINT_VARIABLE_WRITE);
    } else {
      EXPECT_EQ(site, LOC_PRINT_STRING_WRITE);
    }
    EXPECT_FALSE(fileExists(disk.file("out.kml")));
    // The pieces written whole, then the end-of-file byte where there was
    // room for it (a piece the disk took only in part is cut away, which
    // makes that room); never the byte inside a torn piece.
    std::string work = readFile(disk.file("watch.km"));
    if (work.ends_with("\x1a")) work.pop_back();
    EXPECT_GT(work.size(), 0u);
    EXPECT_EQ(work.find('\x1a'), std::string::npos);
    EXPECT_TRUE(referenceDocument().starts_with(work));
  }
}

TEST(Reliability, DiskFullDuringTheCopyKeepsTheTemporaryFile) {
  const std::size_t documentSize = referenceDocument().size() + 1;
  const std::size_t page = 4096;
  SmallDisk disk((documentSize + page - 1) / page * page + 16 * page);
  if (!disk.mounted()) GTEST_SKIP() << "needs root to mount a small tmpfs";
  BinaryResult result = runBinary(BinaryRun{ANSWERS + "k\n", disk.path(), disk.env(), ""});
  EXPECT_EQ(result.status, 1);
  EXPECT_TRUE(result.out.ends_with(errorReport(lines::COPY_PUT_BYTE, 67)));
  EXPECT_EQ(readFile(disk.file("watch.km")), referenceDocument() + "\x1a");
}

TEST(Reliability, DirectoryThatCannotBeWritten) {
  if (getuid() != 0) GTEST_SKIP() << "needs root to run the tool as another user";
  TempDir dir;
  chmod(dir.path().c_str(), 0755);
  std::string locked = dir.path() + "/locked";
  mkdir(locked.c_str(), 0555);
  BinaryResult result = runBinary(BinaryRun{ANSWERS + "k\n", locked, isolatedEnvironment(dir), "", true});
  EXPECT_EQ(result.status, 1);
  EXPECT_TRUE(result.out.ends_with(errorReport(lines::OPEN_WATCH_FILE, 75)));
  EXPECT_TRUE(std::filesystem::is_empty(locked));
}

TEST(Reliability, HangUpDuringTheTileListEndsQuietly) {
  TempDir dir;
  // A one-page pipe that nobody reads: the tool blocks in its tile list.
  ChildProcess child(BinaryRun{"", dir.path(), isolatedEnvironment(dir), ""}, 4096);
  child.send(ANSWERS);
  std::this_thread::sleep_for(std::chrono::milliseconds(200));
  child.signal(SIGHUP);
  std::string console = child.readAll();
  EXPECT_EQ(child.wait(), 1);
  EXPECT_NE(console.find("img.png\r\n"), std::string::npos);
  EXPECT_EQ(reportedError(console).first, -1) << "no report after a hang-up";
  EXPECT_FALSE(fileExists(dir.file("watch.km")));
  EXPECT_FALSE(fileExists(dir.file("out.kml")));
}

TEST(Reliability, HangUpWhileTheDocumentIsWrittenClosesIt) {
  TempDir dir;
  ChildProcess child(BinaryRun{"", dir.path(), isolatedEnvironment(dir), ""});
  ASSERT_TRUE(stopWhenCreated(child, dir.path(), "watch.km"));
  child.signal(SIGHUP);
  child.signal(SIGCONT);
  child.readAll();
  EXPECT_EQ(child.wait(), 1);
  std::string work = readFile(dir.file("watch.km"));
  ASSERT_FALSE(work.empty());
  // What was written so far, then the end-of-file byte.
  EXPECT_TRUE(work.ends_with("\x1a")) << work.size();
  EXPECT_TRUE(referenceDocument().starts_with(work.substr(0, work.size() - 1)));
  EXPECT_FALSE(fileExists(dir.file("out.kml")));
}

TEST(Reliability, KillsAtRandomMomentsNeverChangeAnExistingOutputFile) {
  TempDir dir;
  const std::string existing = "<kml>an earlier map</kml>\r\n";
  writeFile(dir.file("out.kml"), existing);
  std::mt19937 random(20261218);
  for (int run = 0; run < 25; ++run) {
    std::filesystem::remove(dir.file("watch.km"));
    ChildProcess child(BinaryRun{"", dir.path(), isolatedEnvironment(dir), ""});
    child.send(ANSWERS + "k\n");
    std::this_thread::sleep_for(std::chrono::microseconds(random() % 40000));
    child.signal(SIGKILL);
    child.readAll();
    child.wait();
    ASSERT_EQ(readFile(dir.file("out.kml")), existing) << "run " << run;
  }
}

TEST(Reliability, SecondRunInTheSameDirectoryStopsAtItsFirstOpen) {
  TempDir dir;
  ChildProcess first(BinaryRun{"", dir.path(), isolatedEnvironment(dir), ""});
  ASSERT_TRUE(stopWhenCreated(first, dir.path(), "watch.km"));
  BinaryResult second = answer(dir, "35_40_30", "139_45_0", "other");
  first.signal(SIGCONT);
  first.closeInput();
  first.readAll();
  EXPECT_EQ(first.wait(), 0);
  EXPECT_EQ(second.status, 1);
  EXPECT_TRUE(second.out.ends_with(errorReport(lines::OPEN_WATCH_FILE, 64)));
  EXPECT_EQ(readFile(dir.file("out.kml")), referenceDocument());
  EXPECT_FALSE(fileExists(dir.file("other.kml")));
  EXPECT_FALSE(fileExists(dir.file("watch.km")));
}

}  // namespace
}  // namespace tilekml
