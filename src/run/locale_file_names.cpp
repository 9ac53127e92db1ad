#include "run/locale_file_names.h"

#include <algorithm>

namespace tilekml {
namespace {

const std::string CODE_PAGE_932_NAME(CODE_PAGE_932);

bool isAscii(std::string_view bytes) {
  return std::all_of(bytes.begin(), bytes.end(), [](char c) { return static_cast<unsigned char>(c) < 0x80; });
}

}  // namespace

LocaleFileNames::LocaleFileNames(const std::string& encoding) {
  std::string ignored;
  converts_ =
      toLocale_.open(CODE_PAGE_932_NAME, encoding, ignored) && fromLocale_.open(encoding, CODE_PAGE_932_NAME, ignored);
}

bool LocaleFileNames::toFileSystem(std::string_view toolBytes, std::string& out) {
  if (isAscii(toolBytes)) {
    out = toolBytes;
    return true;
  }
  if (!converts_) return false;
  TextConverter::Result result = toLocale_.convert(toolBytes, false);
  // A lead byte at the very end is half a character.
  bool whole = result.refused == 0 && !toLocale_.holding();
  toLocale_.reset();
  if (!whole) return false;
  out = std::move(result.bytes);
  return true;
}

std::string LocaleFileNames::toToolBytes(std::string_view fileSystemBytes) {
  if (isAscii(fileSystemBytes)) return std::string(fileSystemBytes);
  if (!converts_) return std::string(fileSystemBytes.size(), '?');
  std::string bytes = fromLocale_.convert(fileSystemBytes, true).bytes;
  if (fromLocale_.reset() != 0) bytes += '?';
  return bytes;
}

std::unique_ptr<FileNameEncoding> fileNameEncodingFor(std::string_view consoleEncoding) {
  if (isCodePage932(consoleEncoding)) return nullptr;
  return std::make_unique<LocaleFileNames>(localeEncodingName());
}

}  // namespace tilekml
