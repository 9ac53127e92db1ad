// The error report of a whole run as a user meets it: the console text,
// the catalogue's message line, the error log left behind.
#include <gtest/gtest.h>

#include <cerrno>
#include <iterator>
#include <string>

#include "e2e/e2e_support.h"
#include "errors/error_codes.h"
#include "errors/location_codes.h"
#include "errors/value_store.h"
#include "overlay/statement_lines.h"
#include "support/process_state.h"

namespace tilekml {
namespace {

using namespace testing;

const char* ERROR_KEY = "Software\\Tarnwell\\Q-RUN V6.3\\RUNTIME\\ERROR";
const char* ENV_KEY = "Software\\Tarnwell\\Q-RUN V6.3\\ENV";

// A run that stops because its output file exists: error 64 at the open of
// the output file, raised by the open (operation 0x20, site 8).
BinaryResult runIntoExistingFile(const TempDir& dir) {
  writeFile(dir.file("out.kml"), "earlier");
  return answer(dir, "35_40_30", "139_45_0", "out");
}

std::uint32_t number(const std::vector<StoredValue>& values, const char* name) {
  const StoredValue* value = findValue(values, name);
  EXPECT_TRUE(value && value->type == ValueType::U32) << name;
  return value && value->type == ValueType::U32 ? value->number : 0xDEADBEEF;
}

std::string text(const std::vector<StoredValue>& values, const char* name) {
  const StoredValue* value = findValue(values, name);
  EXPECT_TRUE(value && value->type == ValueType::TEXT) << name;
  return value && value->type == ValueType::TEXT ? value->text : "";
}

TEST(ErrorReport, WithoutACatalogueIsExactlyTwoLines) {
  TempDir dir;
  BinaryResult result = runIntoExistingFile(dir);
  EXPECT_TRUE(result.out.ends_with("img.png\r\n\r\n" + errorReport(lines::OPEN_OUTPUT_FILE, 64)));
}

TEST(ErrorReport, CatalogueMessageStandsBetweenTheTwoLines) {
  TempDir dir;
  auto env = isolatedEnvironment(dir);
  // Configured machine-wide, as an administrator would.
  ASSERT_TRUE(writeValues(env["XDG_CONFIG_DIRS"], ENV_KEY, {textValue("QRUN", TILEKML_CATALOGUE_DIR)}));
  BinaryResult result = runIntoExistingFile(dir);
  std::string head =
      "\r\nTILEKML [227\x8d\x73\x5d\x3a\x83\x47\x83\x89\x81\x5b\x5b"
      "64]\r\n";
  std::size_t at = result.out.rfind(head);
  ASSERT_NE(at, std::string::npos) << result.out.substr(result.out.size() - 200);
  std::string rest = result.out.substr(at + head.size());
  std::size_t messageEnd = rest.find(KEY_PROMPT);
  ASSERT_NE(messageEnd, std::string::npos);
  std::string message = rest.substr(0, messageEnd);
  EXPECT_FALSE(message.empty());
  EXPECT_EQ(message.find_first_of("\r\n"), std::string::npos) << "one line";
  EXPECT_EQ(rest.substr(messageEnd), KEY_PROMPT + "\r\n");
}

TEST(ErrorReport, LeavesItsRecordInTheErrorLog) {
  TempDir dir;
  auto env = isolatedEnvironment(dir);
  runIntoExistingFile(dir);
  auto values = readValues(env["XDG_CONFIG_HOME"], ERROR_KEY);
  EXPECT_EQ(text(values, "MODL"), "TILEKML");
  EXPECT_EQ(number(values, "LINE"), lines::OPEN_OUTPUT_FILE);
  EXPECT_EQ(number(values, "CODE"), 64u);
  EXPECT_EQ(number(values, "FUNC"), 0x20u);
  EXPECT_EQ(number(values, "INFO"), 0x08u);
  EXPECT_EQ(text(values, "MODE"), "\x93\xc6\x97\xa7\x8c\x5e");  // "独立型"
  EXPECT_EQ(text(values, "RTL"), "V6.30 L10 U002+1");
  EXPECT_EQ(text(values, "TIME").size(), std::string("2026/12/18 14:05:09").size());
  // The failed create left the platform's file-exists number.
  EXPECT_EQ(number(values, "APIERR"), static_cast<std::uint32_t>(EEXIST));
}

// Two runs that fail at the same moment with different errors, many times
// over: the log holds one whole record, all of it from one of the two.
TEST(ErrorReport, TwoRunsFailingAtOnceLeaveOneWholeRecord) {
  struct Failure {
    const char* latitude;
    std::uint16_t line;
    ErrorCode code;
    LocationCode location;
  };
  using namespace lines;
  // One "_" only: a middle part of negative length. Degrees beyond 16 bits:
  // the rounding to int16 overflows.
  const Failure failures[] = {
      {"35_40", after(READ_LATITUDE_DMS, DMS_READ_MINUTES), ERR_INVALID_ARGUMENT, LOC_MID_ARGUMENTS},
      {"40000_0_0", after(READ_LATITUDE_DMS, DMS_READ_DEGREES), ERR_OVERFLOW, LOC_ROUND_INT16},
  };
  const char* names[] = {"MODL", "LINE", "CODE", "FUNC", "INFO", "TIME", "MODE", "RTL"};
  for (int round = 0; round < 20; ++round) {
    SCOPED_TRACE("round " + std::to_string(round));
    TempDir dir;
    auto env = isolatedEnvironment(dir);
    ChildProcess first(BinaryRun{"", dir.path(), env, {}});
    ChildProcess second(BinaryRun{"", dir.path(), env, {}});
    // Both wait at the first question; then both get their answers at once.
    ASSERT_TRUE(waitUntilSleepingIn(first.pid(), waitingForInput(2)));
    ASSERT_TRUE(waitUntilSleepingIn(second.pid(), waitingForInput(2)));
    first.send(std::string(failures[0].latitude) + "\n139_45_0\nout\n");
    second.send(std::string(failures[1].latitude) + "\n139_45_0\nout\n");
    first.closeInput();
    second.closeInput();
    first.readAll();
    second.readAll();
    EXPECT_EQ(first.wait(), 1);
    EXPECT_EQ(second.wait(), 1);

    auto values = readValues(env["XDG_CONFIG_HOME"], ERROR_KEY);
    ASSERT_EQ(values.size(), std::size(names));
    for (std::size_t i = 0; i < std::size(names); ++i) EXPECT_EQ(values[i].name, names[i]);
    std::uint32_t line = number(values, "LINE");
    const Failure* from = nullptr;
    for (const Failure& failure : failures) {
      if (failure.line == line) from = &failure;
    }
    ASSERT_NE(from, nullptr) << line;
    EXPECT_EQ(number(values, "CODE"), from->code);
    EXPECT_EQ(number(values, "FUNC"), static_cast<std::uint32_t>(from->location >> 8));
    EXPECT_EQ(number(values, "INFO"), static_cast<std::uint32_t>(from->location & 0xFF));
    EXPECT_EQ(text(values, "MODL"), "TILEKML");
    EXPECT_EQ(text(values, "MODE"), "\x93\xc6\x97\xa7\x8c\x5e");  // "独立型"
    EXPECT_EQ(text(values, "RTL"), "V6.30 L10 U002+1");
  }
}

TEST(ErrorReport, InterruptionWritesNoRecord) {
  TempDir dir;
  auto env = isolatedEnvironment(dir);
  // Ctrl+C at the first question, then a key.
  BinaryResult result = runBinary(BinaryRun{"35\x03k", dir.path(), env, {}});
  EXPECT_EQ(result.status, 1);
  EXPECT_TRUE(result.out.ends_with("\r\n\x92\x86\x92\x66\x82\xb5\x82\xdc\x82\xb5\x82\xbd TILEKML[18\x8d\x73\x5d " +
                                   KEY_PROMPT + "\r\n"));
  EXPECT_TRUE(readValues(env["XDG_CONFIG_HOME"], ERROR_KEY).empty());
}

}  // namespace
}  // namespace tilekml
