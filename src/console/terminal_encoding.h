// The console's character encoding and the conversion between it and the
// tool's code page 932 bytes.
#pragma once

#include <iconv.h>

#include <string>
#include <string_view>

#include "values/result.h"

namespace tilekml {

inline constexpr std::string_view CODE_PAGE_932 = "CP932";
inline constexpr const char* CONSOLE_ENCODING_VARIABLE = "TILEKML_CONSOLE_ENCODING";

// The locale's codeset; an ASCII-only locale counts as UTF-8, since a
// terminal that shows only ASCII shows nothing of the tool's Japanese text
// anyway.
std::string localeEncodingName();

// TILEKML_CONSOLE_ENCODING when set, otherwise the locale's codeset.
std::string consoleEncodingName();

// Passes when iconv converts between code page 932 and `encoding` both
// ways; the refusal says which way it cannot.
Result<> checkConsoleEncoding(const std::string& encoding);

// CP932 (in any letter case) means the console takes the bytes as they are.
bool isCodePage932(std::string_view encoding);

// One direction of the conversion, with what is left of a character kept
// for the next call: a lead byte at the end of one piece and its trail byte
// at the start of the next still form one character.
class TextConverter {
 public:
  TextConverter() = default;  // passes bytes through unchanged
  TextConverter(const TextConverter&) = delete;
  TextConverter& operator=(const TextConverter&) = delete;
  ~TextConverter();

  // False with `error` filled when iconv knows no such conversion. Bytes
  // pass unchanged when both sides are code page 932.
  bool open(const std::string& from, const std::string& to, std::string& error);

  struct Result {
    std::string bytes;
    int refused = 0;  // characters the target encoding cannot hold
  };

  // Converts what is complete. A character the target cannot hold is left
  // out and counted, or replaced by one '?' per source byte when
  // `replaceRefused` is set (so that output keeps its cell count).
  Result convert(std::string_view bytes, bool replaceRefused);

  // The bytes that put a stateful target encoding back in its initial
  // state (ISO-2022-JP's return to ASCII), so that what follows on the
  // device, written by the tool or by anyone else, reads as it should. Empty
  // for the stateless encodings. A begun character stays held.
  std::string shiftToInitialState();

  // A character is begun and not yet complete.
  bool holding() const { return !pending_.empty(); }

  // Drops the begun character (counted as refused) and starts afresh.
  int reset();

 private:
  iconv_t cd_ = reinterpret_cast<iconv_t>(-1);
  bool fromUtf8_ = false;
  bool fromCodePage932_ = false;
  std::string pending_;
};

}  // namespace tilekml
