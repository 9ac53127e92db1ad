// The file that holds one key of the value store: its text format and its
// atomic replacement. Everything here works on caller-owned buffers,
// allocates nothing and makes only async-signal-safe system calls, so the
// fault report can use it from inside its signal handler.
//
// A key's values live in the file ".values" in the key's directory:
//
//   tilekml-values 1
//   MODL text TILEKML\x00
//   LINE u32 227
//
// The first line names the format. Then one value per line, every line
// ending in LF: the name, one blank, the type ("text" or "u32"), one blank,
// the value. In a text value "\\" stands for a backslash and "\xHH" for any
// byte; every other byte but LF stands for itself. The writer escapes the
// backslash, control bytes and every byte above 0x7E, so the file stays
// plain ASCII, and stores a text with its terminating NUL ("\x00"); a
// reader also takes a text without it, as one written by hand. A name is
// escaped the same way, blanks included. A u32 value is decimal,
// 0..4294967295. Empty lines and lines that start with "#" are skipped.
// Anything else (a missing header, an unknown type, a bad escape, a last
// line without its LF, a file above STORE_FILE_MAX bytes) makes the file
// damaged, and a damaged file holds no values.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace tilekml {

inline constexpr std::string_view STORE_HEADER = "tilekml-values 1";
inline constexpr std::string_view STORE_FILE_NAME = ".values";
inline constexpr std::string_view TEXT_TYPE = "text";
inline constexpr std::string_view U32_TYPE = "u32";

// Bounds of one store file and of the paths that lead to it.
inline constexpr std::size_t STORE_FILE_MAX = 64 * 1024;
inline constexpr std::size_t STORE_PATH_MAX = 4096;
// Room a key directory leaves for "/.values.<pid>.tmp" and its NUL.
inline constexpr std::size_t STORE_NAME_ROOM = 40;

// One value line with its name and value still escaped.
struct StoreLine {
  std::string_view name;
  std::string_view type;
  std::string_view value;
};

// Splits and checks one line (without its LF); false when it is damaged.
bool splitStoreLine(std::string_view line, StoreLine& fields) noexcept;

// Decodes a field that splitStoreLine accepted into `out`; returns its
// length, or SIZE_MAX when it needs more than `capacity` bytes.
std::size_t unescapeField(std::string_view escaped, char* out, std::size_t capacity) noexcept;

// Decimal 0..4294967295, digits only.
bool parseU32(std::string_view digits, std::uint32_t& number) noexcept;

// Calls onLine(line, fields) for every value line of a whole file, in
// order; false when the file is damaged (lines before the damage have been
// handed over by then).
template <class OnLine>
bool forEachStoreLine(std::string_view file, OnLine&& onLine) {
  if (file.size() > STORE_FILE_MAX) return false;
  std::size_t end = file.find('\n');
  if (end == std::string_view::npos || file.substr(0, end) != STORE_HEADER) return false;
  file.remove_prefix(end + 1);
  while (!file.empty()) {
    end = file.find('\n');
    if (end == std::string_view::npos) return false;  // cut off
    std::string_view line = file.substr(0, end);
    file.remove_prefix(end + 1);
    if (line.empty() || line.front() == '#') continue;
    StoreLine fields;
    if (!splitStoreLine(line, fields)) return false;
    onLine(line, fields);
  }
  return true;
}

// Where a file is built: a bounded buffer that remembers an overflow, or a
// growing string.
struct FixedSink {
  char* data;
  std::size_t capacity;
  std::size_t length = 0;
  bool overflow = false;
  void put(char c) noexcept {
    if (length < capacity) {
      data[length++] = c;
    } else {
      overflow = true;
    }
  }
  void put(std::string_view bytes) noexcept {
    for (char c : bytes) put(c);
  }
};

struct StringSink {
  std::string& text;
  void put(char c) { text.push_back(c); }
  void put(std::string_view bytes) { text.append(bytes); }
};

template <class Sink>
void putEscaped(Sink& sink, std::string_view bytes, bool isName) {
  constexpr char HEX[] = "0123456789ABCDEF";
  for (char c : bytes) {
    auto byte = static_cast<unsigned char>(c);
    if (byte == '\\') {
      sink.put("\\\\");
    } else if (byte < 0x20 || byte > 0x7E || (isName && byte == ' ')) {
      sink.put('\\');
      sink.put('x');
      sink.put(HEX[byte >> 4]);
      sink.put(HEX[byte & 0xF]);
    } else {
      sink.put(c);
    }
  }
}

template <class Sink>
void putHeader(Sink& sink) {
  sink.put(STORE_HEADER);
  sink.put('\n');
}

template <class Sink>
void putTextLine(Sink& sink, std::string_view name, std::string_view text) {
  putEscaped(sink, name, true);
  sink.put(' ');
  sink.put(TEXT_TYPE);
  sink.put(' ');
  putEscaped(sink, text, false);
  sink.put("\\x00\n");
}

template <class Sink>
void putDecimal(Sink& sink, std::uint32_t number) {
  char digits[10];  // 4294967295 has ten
  std::size_t count = 0;
  do {
    digits[count++] = static_cast<char>('0' + number % 10);
    number /= 10;
  } while (number != 0);
  while (count > 0) sink.put(digits[--count]);
}

template <class Sink>
void putNumberLine(Sink& sink, std::string_view name, std::uint32_t number) {
  putEscaped(sink, name, true);
  sink.put(' ');
  sink.put(U32_TYPE);
  sink.put(' ');
  putDecimal(sink, number);
  sink.put('\n');
}

// Reads the whole file at `path` into `buffer`: its length, or -1 when it
// is missing, unreadable or longer than `capacity`.
long readStoreFile(const char* path, char* buffer, std::size_t capacity) noexcept;

// mkdir -p of the NUL-terminated `path`, which is written to while it
// works and restored afterwards; new directories get mode 0700.
bool makeDirectories(char* path) noexcept;

// Replaces `directory`/.values by `data` so that a reader sees the old file
// or the new one, never a mix: a temporary file in the same directory
// (mode 0600), fsync, rename over the old file, fsync of the directory.
bool replaceStoreFile(const char* directory, const char* data, std::size_t length) noexcept;

// `directory` + "/" + `name` into `out`; false when it does not fit.
bool joinStorePath(char* out, std::size_t capacity, const char* directory, std::string_view name) noexcept;

}  // namespace tilekml
