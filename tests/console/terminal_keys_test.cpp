#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "console/terminal_keys.h"

namespace tilekml {
namespace {

// Keys as "k<code>", text bytes as themselves, for readable expectations.
std::string decode(const std::string& bytes, bool expire = false) {
  KeyDecoder decoder;
  std::vector<DecodedInput> out;
  for (char b : bytes) decoder.feed(static_cast<std::uint8_t>(b), out);
  if (expire) decoder.expire(out);
  std::string shown;
  for (const DecodedInput& d : out) {
    if (d.kind == DecodedInput::Kind::Key) {
      shown += "k" + std::to_string(d.byte) + " ";
    } else {
      shown += static_cast<char>(d.byte);
    }
  }
  return shown;
}

TEST(KeyDecoder, MapsTerminalSequencesToKeyCodes) {
  struct Case {
    const char* bytes;
    const char* keys;
  };
  const Case cases[] = {
      {"\x7f", "k8 "},
      {"\x08", "k8 "},
      {"\r", "k13 "},
      {"\n", "k13 "},
      {"\x1b[3~", "k4 "},
      {"\x1b[H", "k11 "},
      {"\x1b[1~", "k11 "},
      {"\x1b[7~", "k11 "},
      {"\x1bOH", "k11 "},
      {"\x1b[F", "k21 "},
      {"\x1b[4~", "k21 "},
      {"\x1b[8~", "k21 "},
      {"\x1bOF", "k21 "},
      {"\x1b[2~", "k18 "},
      {"\x1b[C", "k28 "},
      {"\x1b[D", "k29 "},
      {"\x1b[A", "k30 "},
      {"\x1b[B", "k31 "},
      {"\x1bOC", "k28 "},
      {"\x1bOD", "k29 "},
      {"\x1bOA", "k30 "},
      {"\x1bOB", "k31 "},
      {"\x1b[5~", "k19 "},
      {"\x1b[6~", "k20 "},
      {"\x1b[1;2H", "k12 "},
      {"\x01", "k1 "},
      {"\x03", "k3 "},
      {"\x05", "k5 "},
      {"\x18", "k24 "},
      {"\x1a", "k26 "},
      {"\t", "k9 "},
      // Function keys, modified cursor keys and stray control bytes: nothing.
      {"\x1bOP", ""},
      {"\x1b[15~", ""},
      {"\x1b[24~", ""},
      {"\x1b[[A", ""},
      {"\x1b[1;5C", ""},
      {"\x1b[200~", ""},
      {"\x1c\x1d\x1e\x1f", ""},
      // Text passes as bytes, around and between keys.
      {"a\x1b[Db", "ak29 b"},
      {"\xe3\x81\x82", "\xe3\x81\x82"},
      // ESC before a byte that starts no sequence is the Esc key.
      {"\x1bx", "k27 x"},
      {"\x1b\x1b[D", "k27 k29 "},
  };
  for (const Case& c : cases) EXPECT_EQ(decode(c.bytes), c.keys) << testing::PrintToString(std::string(c.bytes));
}

TEST(KeyDecoder, LoneEscapeIsTheEscKeyOnceTimeIsUp) {
  KeyDecoder decoder;
  std::vector<DecodedInput> out;
  decoder.feed(0x1b, out);
  EXPECT_TRUE(out.empty());
  EXPECT_TRUE(decoder.pending());
  EXPECT_EQ(decode("\x1b", true), "k27 ");
  // A sequence cut short is dropped, and what follows decodes afresh.
  EXPECT_EQ(decode("\x1b[1", true), "");
  decoder.expire(out);
  decoder.feed('a', out);
  ASSERT_EQ(out.size(), 2u);
  EXPECT_EQ(out[1].kind, DecodedInput::Kind::Text);
}

}  // namespace
}  // namespace tilekml
