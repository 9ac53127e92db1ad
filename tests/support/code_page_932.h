// Code page 932 text for the tests, through the C library's iconv. Where
// iconv lacks that code page, the tests that need it skip and say why:
// each starts with TILEKML_NEEDS_CP932().
#pragma once

#include <gtest/gtest.h>

#include <string>

namespace tilekml::testing {

// Whether iconv converts UTF-8 to code page 932 and back.
bool iconvHasCp932();

// UTF-8 text of the test as code page 932 bytes; throws where iconv has no
// code page 932 or the text has a character it lacks.
std::string cp932(const std::string& utf8);

}  // namespace tilekml::testing

#define TILEKML_NEEDS_CP932()               \
  if (!::tilekml::testing::iconvHasCp932()) \
  GTEST_SKIP() << "iconv has no CP932: the test converts between code page 932 and UTF-8"
