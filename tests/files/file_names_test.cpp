#include <gtest/gtest.h>

#include <string_view>

#include "files/file_names.h"

namespace tilekml {
namespace {

TEST(FileNames, DevicesAreTheColonFormsInAnyCase) {
  for (std::string_view name : {"KYBD:", "scrn:", "Lpt0:", "LPT3:", "com0:", "COM4:"}) {
    EXPECT_TRUE(isDeviceName(name)) << name;
  }
  for (std::string_view name : {"SCRN", "LPT4:", "COM5:", "LPT1:x", "CON", "PRN:"}) {
    EXPECT_FALSE(isDeviceName(name)) << name;
  }
}

TEST(FileNames, OnlyPrintersOneToThreeAndSerialPortsTakeOptions) {
  for (std::string_view name : {"LPT1:", "lpt3:(x)", "COM0:", "com4:(9600)"}) {
    EXPECT_TRUE(startsWithOptionDevice(name)) << name;
  }
  for (std::string_view name : {"LPT0:", "LPT4:", "COM5:", "KYBD:", "SCRN:", "LPT1", "COM"}) {
    EXPECT_FALSE(startsWithOptionDevice(name)) << name;
  }
}

TEST(FileNames, DrivePrefixes) {
  for (std::string_view name : {"plain", "c:x", "Z:x", "0:x", "9:x", "25:x", "1x:y", "c:a:b"}) {
    EXPECT_TRUE(hasAcceptableDrivePrefix(name)) << name;
  }
  for (std::string_view name : {":x", "AB:x", "26:x", "99:x", "-:x", "\x82\xa0:x"}) {
    EXPECT_FALSE(hasAcceptableDrivePrefix(name)) << name;
  }
}

TEST(FileNames, CaseIsIgnoredOnlyForSingleByteLetters) {
  EXPECT_TRUE(sameNameIgnoringCase("/tmp/Watch.KM", "/TMP/watch.km"));
  EXPECT_FALSE(sameNameIgnoringCase("watch.km", "watch.kml"));
  EXPECT_FALSE(sameNameIgnoringCase("a[", "A{"));
  // "ア" is 0x83 0x41, "チ" is 0x83 0x60 ... and 0x83 0x61 is "ヂ": the second
  // bytes look like "A" and "a" but are no letters.
  EXPECT_FALSE(sameNameIgnoringCase("\x83\x41", "\x83\x61"));
  EXPECT_TRUE(
      sameNameIgnoringCase("\x83\x41"
                           "a",
                           "\x83\x41"
                           "A"));
}

}  // namespace
}  // namespace tilekml
