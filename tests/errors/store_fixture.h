// A fresh temporary directory per test, holding the per-user and the
// machine-wide store roots, so no test meets the real home or /etc.
#pragma once

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <string_view>

#include "errors/value_store.h"

namespace tilekml {

inline constexpr std::string_view ERROR_KEY = "Software\\Tarnwell\\Q-RUN V6.3\\RUNTIME\\ERROR";
inline constexpr std::string_view ENV_KEY = "Software\\Tarnwell\\Q-RUN V6.3\\ENV";
// Where the error key's values live below a root.
inline constexpr std::string_view ERROR_KEY_FILE = "/Software/Tarnwell/Q-RUN V6.3/RUNTIME/ERROR/.values";

// "独立型"
inline constexpr std::string_view MODE_TEXT = "\x93\xc6\x97\xa7\x8c\x5e";
inline constexpr std::string_view RTL_TEXT = "V6.30 L10 U002+1";

class StoreFixture : public ::testing::Test {
 protected:
  void SetUp() override {
    std::string pattern = (std::filesystem::temp_directory_path() / "tilekml-store-XXXXXX").string();
    ASSERT_NE(::mkdtemp(pattern.data()), nullptr);
    base = pattern;
    roots.userRoot = base + "/user";
    roots.machineRoot = base + "/machine";
  }
  void TearDown() override { std::filesystem::remove_all(base); }

  static std::string readFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
  }
  static void writeFile(const std::string& path, std::string_view bytes) {
    std::filesystem::create_directories(std::filesystem::path(path).parent_path());
    std::ofstream(path, std::ios::binary).write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
  }

  std::string base;
  StoreRoots roots;
};

}  // namespace tilekml
