// The file control block: everything a channel knows of the file open on it.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>

#include "files/platform_file.h"

namespace tilekml {

// Fixed at open by the open mode; 5 is not used.
enum class FileKind : std::uint8_t {
  SequentialInput = 1,
  SequentialOutput = 2,
  Append = 3,
  Random = 4,
  BinaryRead = 6,
  BinaryWrite = 7,
  BinaryReadWrite = 8,
};

inline constexpr std::uint16_t DEFAULT_RECORD_LENGTH = 256;
inline constexpr std::uint16_t MAX_RECORD_LENGTH = 2048;
inline constexpr std::size_t READ_BUFFER_SIZE = 32768;
inline constexpr char END_OF_FILE_BYTE = '\x1A';

// What other openers of the same file may do, as bits of FileAccess.
using ShareBits = std::uint8_t;

struct Dcb {
  FileKind kind = FileKind::SequentialInput;
  std::string path;  // full path in the tool's bytes, at most 259 of them
  PlatformHandle handle;
  std::uint16_t mode = 0;  // after the mode 0 substitution
  std::uint32_t size = 0;  // length as the channel sees it
  std::uint32_t position = 0;
  std::uint16_t column = 0;  // print column of the next byte, 0 = start of line
  std::uint16_t width = 0;   // 0 = no line wrapping; never set otherwise here
  std::uint16_t recordLength = DEFAULT_RECORD_LENGTH;
  std::unique_ptr<std::byte[]> recordBuffer;  // kind 4 only
  // Byte reads are served from it: it holds `readHeld` bytes of the file
  // from offset `readStart`, as the last read that went to the platform
  // found them. Any write to the file through the tool empties it.
  std::unique_ptr<std::byte[]> readBuffer;
  std::uint32_t readStart = 0;
  std::uint32_t readHeld = 0;

  // The platform has no sharing modes, so each open remembers its own
  // access and sharing, and the file's identity, to check later opens.
  FileAccess access = FileAccess::Read;
  ShareBits share = 0;
  std::uint64_t device = 0;
  std::uint64_t inode = 0;
};

// Two channels on one file, whatever names they were opened by.
inline bool isSameFile(const Dcb& a, const Dcb& b) { return a.device == b.device && a.inode == b.inode; }

}  // namespace tilekml
