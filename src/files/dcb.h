// The file control block: everything a channel knows of the file open on it.
#pragma once

#include <cstdint>
#include <string>

#include "files/channel_buffer.h"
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
inline constexpr char END_OF_FILE_BYTE = '\x1A';

// What other openers of the same file may do, as bits of FileAccess.
using ShareBits = std::uint8_t;

struct Dcb {
  Dcb() = default;
  Dcb(const Dcb&) = delete;
  Dcb& operator=(const Dcb&) = delete;
  ~Dcb();  // leaves the ring of its file

  FileKind kind = FileKind::SequentialInput;
  std::string path;  // full path in the tool's bytes, at most 259 of them
  PlatformHandle handle;
  std::uint16_t mode = 0;  // after the mode 0 substitution
  std::uint32_t size = 0;  // length as the channel sees it
  std::uint32_t position = 0;
  std::uint16_t column = 0;  // print column of the next byte, 0 = start of line
  std::uint16_t recordLength = DEFAULT_RECORD_LENGTH;
  ChannelBuffer buffer;

  // The platform has no sharing modes, so each open remembers its own
  // access and sharing, and the file's identity, to check later opens.
  FileAccess access = FileAccess::Read;
  ShareBits share = 0;
  std::uint64_t device = 0;
  std::uint64_t inode = 0;

  // The channels open on one file form a ring through this link, so that a
  // write reaches the others' buffers without a look at every channel; a
  // channel alone on its file links to itself.
  Dcb* nextOnFile = this;
};

// Two channels on one file, whatever names they were opened by.
inline bool isSameFile(const Dcb& a, const Dcb& b) { return a.device == b.device && a.inode == b.inode; }

inline bool isAloneOnFile(const Dcb& dcb) { return dcb.nextOnFile == &dcb; }

// Puts `joining`, alone so far, into the ring of `member`'s file.
void joinFileRing(Dcb& joining, Dcb& member);

}  // namespace tilekml
