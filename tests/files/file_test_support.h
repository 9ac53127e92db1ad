// A fresh temporary directory per test, entered as the current directory,
// with a channel table whose error log lives inside it.
#pragma once

#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <sstream>
#include <string>

#include "errors/error_signal.h"
#include "files/file_channels.h"

namespace tilekml {

class FileTest : public ::testing::Test {
 protected:
  void SetUp() override {
    std::string pattern = (std::filesystem::temp_directory_path() / "tilekml-files-XXXXXX").string();
    ASSERT_NE(mkdtemp(pattern.data()), nullptr);
    dir_ = pattern;
    char* cwd = getcwd(nullptr, 0);
    ASSERT_NE(cwd, nullptr);
    oldCwd_ = cwd;
    free(cwd);
    ASSERT_EQ(chdir(dir_.c_str()), 0);
    // The store lives beside the directory, so the files a test leaves are
    // only its own.
    roots_.userRoot = dir_ + ".store/user";
    roots_.machineRoot = dir_ + ".store/machine";
    table_.store = &roots_;
  }

  void TearDown() override {
    closeAllChannels(table_);
    EXPECT_EQ(chdir(oldCwd_.c_str()), 0);
    std::error_code ignored;
    std::filesystem::remove_all(dir_, ignored);
    std::filesystem::remove_all(dir_ + ".store", ignored);
  }

  std::string path(const std::string& name) const { return dir_ + "/" + name; }

  ChannelTable table_;
  StoreRoots roots_;
  std::string dir_;
  std::string oldCwd_;
};

inline std::string readBytes(const std::string& name) {
  std::ifstream in(name, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

inline void writeBytes(const std::string& name, const std::string& bytes) {
  std::ofstream out(name, std::ios::binary | std::ios::trunc);
  out << bytes;
}

// A text whose every byte tells its offset apart from its neighbours'.
inline std::string patternOf(std::size_t size) {
  std::string text(size, '\0');
  for (std::size_t i = 0; i < size; ++i) text[i] = static_cast<char>('!' + (i * 7 + i / 251) % 90);
  return text;
}

inline bool exists(const std::string& name) {
  std::error_code ignored;
  return std::filesystem::exists(std::filesystem::symlink_status(name, ignored));
}

// Passes when `run` raises exactly this code at this location.
template <typename Run>
::testing::AssertionResult raises(Run run, ErrorCode code, LocationCode location) {
  std::ostringstream expected;
  expected << "expected " << code << " at 0x" << std::hex << location;
  try {
    run();
  } catch (const ErrorSignal& signal) {
    if (signal.code == code && signal.location == location) return ::testing::AssertionSuccess();
    std::ostringstream raised;
    raised << "raised " << signal.code << " at 0x" << std::hex << signal.location << ", ";
    return ::testing::AssertionFailure() << raised.str() << expected.str();
  }
  return ::testing::AssertionFailure() << "raised nothing, " << expected.str();
}

}  // namespace tilekml
