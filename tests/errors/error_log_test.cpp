#include <gtest/gtest.h>

#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <string>
#include <vector>

#include "errors/error_log.h"
#include "store_fixture.h"

namespace tilekml {
namespace {

class ErrorLog : public StoreFixture {
 protected:
  std::vector<StoredValue> errorKey() const { return readValues(roots.userRoot, ERROR_KEY); }
};

// "dddd/dd/dd dd:dd:dd"
bool hasTimeStampForm(std::string_view text) {
  constexpr std::string_view FORM = "dddd/dd/dd dd:dd:dd";
  if (text.size() != FORM.size()) return false;
  for (std::size_t i = 0; i < FORM.size(); ++i) {
    bool digit = text[i] >= '0' && text[i] <= '9';
    if (FORM[i] == 'd' ? !digit : text[i] != FORM[i]) return false;
  }
  return true;
}

// Seconds since the epoch of a "%d/%02d/%02d %02d:%02d:%02d" local time.
std::time_t parseLocalTime(const std::string& text) {
  std::tm local{};
  local.tm_isdst = -1;
  std::sscanf(text.c_str(), "%d/%d/%d %d:%d:%d", &local.tm_year, &local.tm_mon, &local.tm_mday, &local.tm_hour,
              &local.tm_min, &local.tm_sec);
  local.tm_year -= 1900;
  local.tm_mon -= 1;
  return std::mktime(&local);
}

TEST_F(ErrorLog, RecordHoldsTheEightValuesInOrder) {
  // Far from UTC, so that a time stamp in UTC shows.
  ::setenv("TZ", "JST-9", 1);
  ::tzset();
  std::time_t before = std::time(nullptr);
  writeErrorRecord(roots, "TILEKML", 227, ERR_FILE_EXISTS, LOC_GET_NOT_OPEN);
  std::time_t after = std::time(nullptr);

  std::vector<StoredValue> values = errorKey();
  ASSERT_EQ(values.size(), 8u);
  const StoredValue expected[] = {
      textValue("MODL", "TILEKML"), numberValue("LINE", 227),
      numberValue("CODE", 64),      numberValue("FUNC", 0x18),  // LOC_GET_NOT_OPEN is 0x1802
      numberValue("INFO", 0x02),    textValue("TIME", values[5].text),
      textValue("MODE", MODE_TEXT), textValue("RTL", RTL_TEXT),
  };
  for (std::size_t i = 0; i < 8; ++i) EXPECT_EQ(values[i], expected[i]) << i;

  const std::string& time = values[5].text;
  EXPECT_TRUE(hasTimeStampForm(time)) << time;
  std::time_t stamped = parseLocalTime(time);
  EXPECT_GE(stamped, before);
  EXPECT_LE(stamped, after);
  ::unsetenv("TZ");
  ::tzset();
}

TEST_F(ErrorLog, SystemErrorStoresItsNumberAndMapsIt) {
  struct Case {
    int platformError;
    ErrorCode code;
  };
  const Case cases[] = {{EEXIST, ERR_FILE_EXISTS}, {ENOENT, ERR_FILE_NOT_FOUND}, {9999, ERR_INTERNAL}};
  writeErrorRecord(roots, "TILEKML", 177, ERR_FILE_EXISTS, LOC_GET_NOT_OPEN);
  for (const Case& c : cases) {
    EXPECT_EQ(recordSystemError(roots, c.platformError), c.code) << c.platformError;
    std::vector<StoredValue> values = errorKey();
    const StoredValue* apiError = findValue(values, "APIERR");
    ASSERT_NE(apiError, nullptr);
    EXPECT_EQ(*apiError, numberValue("APIERR", static_cast<std::uint32_t>(c.platformError)));
    // The error record stays beside it.
    ASSERT_NE(findValue(values, "LINE"), nullptr);
    EXPECT_EQ(findValue(values, "LINE")->number, 177u);
  }
  // And a later record leaves "APIERR" alone.
  writeErrorRecord(roots, "TILEKML", 200, ERR_DISK_FULL, LOC_GET_NOT_OPEN);
  std::vector<StoredValue> values = errorKey();
  ASSERT_NE(findValue(values, "APIERR"), nullptr);
  EXPECT_EQ(findValue(values, "APIERR")->number, 9999u);
  EXPECT_EQ(findValue(values, "LINE")->number, 200u);
}

// Two processes write the error key at the same moment, again and again:
// one its error records, the other its system errors. A writer that merged
// into a file read before the other's rename would drop the other's last
// value; so each, before every write, finds its own last value still there,
// and at the end the key holds the last of both beside one whole record.
TEST_F(ErrorLog, WritersInTwoProcessesNeverDropEachOthersValues) {
  constexpr std::uint32_t WRITES = 100;
  int start[2];
  ASSERT_EQ(::pipe(start), 0);
  auto startWriter = [&](bool records) {
    pid_t child = ::fork();
    if (child != 0) return child;
    ::close(start[1]);
    char ignored;
    // The end of the pipe: both writers have been started.
    if (::read(start[0], &ignored, 1) != 0) ::_exit(2);
    for (std::uint32_t i = 1; i <= WRITES; ++i) {
      std::vector<StoredValue> values = readValues(roots.userRoot, ERROR_KEY);
      const StoredValue* own = findValue(values, records ? "LINE" : "APIERR");
      if (i > 1 && (own == nullptr || own->number != i - 1)) ::_exit(1);
      if (records) {
        writeErrorRecord(roots, "TILEKML", static_cast<std::uint16_t>(i), ERR_FILE_EXISTS, LOC_OPEN_FILE);
      } else {
        recordSystemError(roots, static_cast<int>(i));
      }
    }
    ::_exit(0);
  };
  pid_t records = startWriter(true);
  pid_t systemErrors = startWriter(false);
  ::close(start[0]);
  ::close(start[1]);
  for (pid_t child : {records, systemErrors}) {
    ASSERT_GT(child, 0);
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0)
        << (child == records ? "the records" : "the system errors") << " lost a value: " << status;
  }

  std::vector<StoredValue> values = errorKey();
  EXPECT_EQ(values.size(), 9u);
  const StoredValue expected[] = {
      textValue("MODL", "TILEKML"), numberValue("LINE", WRITES),   numberValue("CODE", ERR_FILE_EXISTS),
      numberValue("FUNC", 0x20),    numberValue("INFO", 0x08),     textValue("MODE", MODE_TEXT),
      textValue("RTL", RTL_TEXT),   numberValue("APIERR", WRITES),
  };
  for (const StoredValue& value : expected) {
    const StoredValue* held = findValue(values, value.name);
    ASSERT_NE(held, nullptr) << value.name;
    EXPECT_EQ(*held, value);
  }
}

TEST_F(ErrorLog, NoUsableStoreWritesNothing) {
  StoreRoots none{"", roots.machineRoot};
  writeErrorRecord(none, "TILEKML", 1, ERR_FILE_EXISTS, LOC_NONE);
  EXPECT_EQ(recordSystemError(none, EEXIST), ERR_FILE_EXISTS);
  EXPECT_TRUE(std::filesystem::is_empty(base));

  // A root that is a file: nothing can be created below it.
  writeFile(roots.userRoot, "a file");
  writeErrorRecord(roots, "TILEKML", 1, ERR_FILE_EXISTS, LOC_NONE);
  EXPECT_EQ(recordSystemError(roots, EEXIST), ERR_FILE_EXISTS);
  EXPECT_EQ(readFile(roots.userRoot), "a file");
}

}  // namespace
}  // namespace tilekml
