#include <gtest/gtest.h>

#include <cstdlib>

#include "console/terminal_encoding.h"
#include "support/code_page_932.h"

namespace tilekml {
namespace {

// "中心" in code page 932 and in UTF-8.
const std::string CENTRE_CP932 = "\x92\x86\x90\x53";
const std::string CENTRE_UTF8 = "\xe4\xb8\xad\xe5\xbf\x83";

TEST(TextConverter, KeepsACharacterSplitBetweenCalls) {
  TILEKML_NEEDS_CP932();
  TextConverter out;
  std::string error;
  ASSERT_TRUE(out.open("CP932", "UTF-8", error)) << error;
  std::string shown;
  // Lead byte at the end of one write, trail byte at the start of the next.
  shown += out.convert(CENTRE_CP932.substr(0, 3), true).bytes;
  EXPECT_TRUE(out.holding());
  shown += out.convert(CENTRE_CP932.substr(3), true).bytes;
  EXPECT_EQ(shown, CENTRE_UTF8);
  EXPECT_FALSE(out.holding());
}

TEST(TextConverter, TypedTextBecomesCodePage932ByteByByte) {
  TILEKML_NEEDS_CP932();
  TextConverter in;
  std::string error;
  ASSERT_TRUE(in.open("UTF-8", "CP932", error)) << error;
  std::string bytes;
  for (char b : CENTRE_UTF8 + "\\") bytes += in.convert(std::string(1, b), false).bytes;
  EXPECT_EQ(bytes, CENTRE_CP932 + "\\");
}

TEST(TextConverter, RefusesWhatTheTargetCannotHold) {
  TILEKML_NEEDS_CP932();
  TextConverter in;
  std::string error;
  ASSERT_TRUE(in.open("UTF-8", "CP932", error)) << error;
  // "é" (U+00E9) and "😀" (U+1F600) are not in code page 932: each is one
  // refused character, and the text around them stays.
  TextConverter::Result r = in.convert(
      "a\xc3\xa9"
      "b\xf0\x9f\x98\x80"
      "c",
      false);
  EXPECT_EQ(r.bytes, "abc");
  EXPECT_EQ(r.refused, 2);

  // Output keeps its cell count: one '?' per byte it cannot show.
  TextConverter out;
  ASSERT_TRUE(out.open("CP932", "UTF-8", error)) << error;
  EXPECT_EQ(out.convert("a\x80"
                        "b",
                        true)
                .bytes,
            "a?b");
}

TEST(TextConverter, StatefulEncodingGoesBackToItsInitialState) {
  TILEKML_NEEDS_CP932();
  TextConverter out;
  std::string error;
  ASSERT_TRUE(out.open("CP932", "ISO-2022-JP", error)) << error;
  // "中心" is JIS X 0208 0x4366 0x3F34, after ESC $ B; ESC ( B goes back
  // to ASCII. A character split between calls stays one.
  std::string shown = out.convert(CENTRE_CP932.substr(0, 3), true).bytes;
  shown += out.convert(CENTRE_CP932.substr(3), true).bytes;
  EXPECT_EQ(shown, "\x1b$BCf?4");
  EXPECT_EQ(out.shiftToInitialState(), "\x1b(B");
  EXPECT_EQ(out.shiftToInitialState(), "");
  // Back in ASCII: the next character shifts again.
  EXPECT_EQ(out.convert(CENTRE_CP932.substr(0, 2), true).bytes, "\x1b$BCf");

  TextConverter stateless;
  ASSERT_TRUE(stateless.open("CP932", "UTF-8", error)) << error;
  EXPECT_EQ(stateless.convert(CENTRE_CP932, true).bytes, CENTRE_UTF8);
  EXPECT_EQ(stateless.shiftToInitialState(), "");
}

TEST(TextConverter, CodePage932PassesBytesUnchanged) {
  TextConverter raw;
  std::string error;
  ASSERT_TRUE(raw.open("cp932", "CP932", error));
  EXPECT_EQ(raw.convert("\x82", true).bytes, "\x82");
  EXPECT_FALSE(raw.holding());
}

TEST(TextConverter, UnknownEncodingIsAnError) {
  TextConverter c;
  std::string error;
  EXPECT_FALSE(c.open("CP932", "NO-SUCH-ENCODING", error));
  EXPECT_FALSE(error.empty());
}

TEST(ConsoleEncoding, IsCheckedBothWays) {
  // Code page 932 itself needs no converter at all.
  EXPECT_TRUE(checkConsoleEncoding("cp932").ok());
  Result<> unknown = checkConsoleEncoding("NO-SUCH-ENCODING");
  ASSERT_FALSE(unknown.ok());
  EXPECT_NE(unknown.refusal().message.find("NO-SUCH-ENCODING"), std::string::npos) << unknown.refusal().message;
  TILEKML_NEEDS_CP932();
  Result<> utf8 = checkConsoleEncoding("UTF-8");
  EXPECT_TRUE(utf8.ok()) << utf8.refusal().message;
}

TEST(ConsoleEncoding, VariableOverridesAndAsciiCountsAsUtf8) {
  const char* saved = std::getenv(CONSOLE_ENCODING_VARIABLE);
  std::string savedValue = saved != nullptr ? saved : "";
  const char* savedAll = std::getenv("LC_ALL");
  std::string savedAllValue = savedAll != nullptr ? savedAll : "";

  ::setenv(CONSOLE_ENCODING_VARIABLE, "EUC-JP", 1);
  EXPECT_EQ(consoleEncodingName(), "EUC-JP");
  ::unsetenv(CONSOLE_ENCODING_VARIABLE);
  ::setenv("LC_ALL", "C", 1);
  EXPECT_EQ(consoleEncodingName(), "UTF-8");
  ::setenv("LC_ALL", "C.UTF-8", 1);
  EXPECT_EQ(consoleEncodingName(), "UTF-8");

  if (saved != nullptr) ::setenv(CONSOLE_ENCODING_VARIABLE, savedValue.c_str(), 1);
  if (savedAll != nullptr) {
    ::setenv("LC_ALL", savedAllValue.c_str(), 1);
  } else {
    ::unsetenv("LC_ALL");
  }
}

}  // namespace
}  // namespace tilekml
